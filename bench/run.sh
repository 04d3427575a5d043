#!/usr/bin/env bash
# Benchmark: TREVANIK against as31 on generated programs of 10,000, 50,000
# and 200,000 lines. Builds a Release binary into build-release, writes the
# programs into build-release/bench/{trevanik,as31} (apart, as TREVANIK
# matches names ignoring case and would write as31's NAME.hex), checks that
# both assemblers load the same memory image, then times them in rotating
# order and prints one table.
#
#   bench/run.sh [RUNS]      (default 9 timed runs per tool and size)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
build=build-release
work=$build/bench

command -v as31 >/dev/null || { echo "run.sh: as31 is not installed (apt-get install as31)" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTREVANIK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target trevanik >/dev/null
binary=$PWD/$build/trevanik

rm -rf "$work"
mkdir -p "$work/trevanik" "$work/as31"
programs=()
for lines in 10000 50000 200000; do
  name=B$((lines / 1000))K
  python3 bench/generate.py "$lines" "$work" --name "$name"
  mv "$work/$name.H51" "$work/trevanik/"
  mv "$work/$name.asm" "$work/as31/"
  programs+=("$name:$lines")
done

# One checked run of each assembler per program: same memory image.
for program in "${programs[@]}"; do
  name=${program%%:*}
  "$binary" -C "$work/trevanik" "$name" >/dev/null
  (cd "$work/as31" && as31 "$name.asm" >/dev/null 2>&1)
  echo -n "$name: "
  python3 bench/heximage.py "$work/trevanik/$name.HEX" "$work/as31/$name.hex"
done

python3 bench/measure.py "$binary" "$work" "${programs[@]}" --runs "$runs" --json "$work/results.json"

# Memory beyond the symbol table: the 10,000-line program, and the same
# program with 190,000 comment lines put in before its END (same symbols).
python3 - "$work/trevanik/B10K.H51" "$work/trevanik/P200K.H51" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")[:-1]
padding = [b"; padding line %d of the same program" % i for i in range(200000 - len(lines))]
open(sys.argv[2], "wb").write(b"\r\n".join(lines[:-1] + padding + lines[-1:]) + b"\r\n")
PY
rss() { /usr/bin/time -f %M "$binary" -C "$work/trevanik" "$1" 2>&1 >/dev/null | tail -1; }
echo
echo "Peak RSS, same symbols: B10K (10,000 lines) $(rss B10K) KiB, P200K (200,000 lines) $(rss P200K) KiB"
