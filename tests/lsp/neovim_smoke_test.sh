#!/usr/bin/env bash
# neovim_smoke_test.sh - the Neovim plugin as installed: a source opened in headless Neovim gets the server
#
#   tests/lsp/neovim_smoke_test.sh BUILD_DIR
#
# Installs the build into a scratch prefix with cmake --install, puts that
# prefix's share/ on XDG_DATA_DIRS (so share/nvim/site is on Neovim's
# default runtime path), runs Neovim with no user configuration on two
# sources and checks (neovim_smoke.lua) that the file types are detected and
# that one trevanik --lsp client attached and initialized.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v nvim >/dev/null || { echo "neovim_smoke_test: nvim is missing (tools/install-deps installs neovim)" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trevanik-nvim-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
test -f "$scratch/prefix/share/nvim/site/ftdetect/trevanik.vim"

mkdir -p "$scratch/work" "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/state" "$scratch/cache"
printf '\tMOV\tA,#1\r\n\tEND\r\n' >"$scratch/work/prog.h51"
printf '\tNOP\n\tEND\n' >"$scratch/work/OTHER.ASM"
cd "$scratch/work"
status=0
env -i PATH=/usr/bin:/bin HOME="$scratch/home" TERM=dumb \
  XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_STATE_HOME="$scratch/state" \
  XDG_CACHE_HOME="$scratch/cache" XDG_DATA_DIRS="$scratch/prefix/share" \
  timeout 120 nvim --headless -n -i NONE prog.h51 -c "luafile $here/neovim_smoke.lua" \
  </dev/null >"$scratch/out.txt" 2>&1 || status=$?
cat "$scratch/out.txt"
if [ "$status" -ne 0 ]; then
  echo "neovim_smoke_test: nvim ended with status $status" >&2
  find "$scratch/state" "$scratch/cache" -name 'lsp.log' -exec tail -20 {} \; >&2 || true
  exit 1
fi
grep -q '^neovim_smoke: ok' "$scratch/out.txt"
