#!/usr/bin/env bash
# vscode_extension_test.sh - the VS Code extension in editors/vscode: its locked modules, grammar and package
#
#   tests/lsp/vscode_extension_test.sh modules|grammar|package SOURCE_DIR BUILD_DIR
#
#   modules  copies the extension into BUILD_DIR/vscode-extension and installs
#            the modules that package-lock.json locks (npm ci, no install
#            scripts)
#   grammar  runs the grammar tests in tests/ (vscode-tmgrammar-test)
#   package  packs the extension with @vscode/vsce and checks what the
#            package holds; status 77 (skipped) when this Node is older than
#            vsce needs
set -euo pipefail
step=$1
source_dir=$2
work=$3/vscode-extension

case "$step" in
  modules)
    command -v npm >/dev/null || { echo "vscode_extension_test: npm is missing (tools/install-deps installs it)" >&2; exit 1; }
    rm -rf "$work"
    mkdir -p "$work"
    tar -C "$source_dir/editors/vscode" --exclude=node_modules --exclude='*.vsix' -cf - . | tar -C "$work" -xf -
    cd "$work"
    npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
    ;;
  grammar)
    cd "$work"
    npx --no-install vscode-tmgrammar-test tests/*.h51
    ;;
  package)
    cd "$work"
    if ! node -e '
      const semver = require("semver");
      const wanted = require("@vscode/vsce/package.json").engines.node;
      process.exit(semver.satisfies(process.version, wanted) ? 0 : 1);'; then
      echo "vscode_extension_test: Node $(node --version) is older than @vscode/vsce needs: not packed"
      exit 77
    fi
    rm -f trevanik.vsix
    npx --no-install vsce package --skip-license --allow-missing-repository -o trevanik.vsix
    python3 - <<'PY'
import sys
import zipfile
names = set(zipfile.ZipFile("trevanik.vsix").namelist())
wanted = ["extension/package.json", "extension/extension.js", "extension/language-configuration.json",
          "extension/syntaxes/trevanik.tmLanguage.json", "extension/node_modules/vscode-languageclient/package.json"]
missing = [name for name in wanted if name not in names]
tests = [name for name in names if name.startswith("extension/tests/")]
if missing or tests:
    sys.exit(f"vscode_extension_test: the package lacks {missing} or holds the tests {tests}")
PY
    ;;
  *)
    echo "vscode_extension_test: no step $step" >&2
    exit 2
    ;;
esac
