#!/usr/bin/env bash
# tools/run-tests always tests: it configures the tests on in a build
# directory that had them off, and CTest fails a run that finds no test.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "run_tests_test: $*" >&2; exit 1; }

# The script's own steps, with cmake and ctest standing in that record
# their arguments.
mkdir "$scratch/bin"
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "$*" >> "%s/%s.log"\n' "$scratch" "$tool" > "$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done
for variant in "" --sanitize; do
  rm -f "$scratch"/*.log
  PATH="$scratch/bin:$PATH" "$root/tools/run-tests" $variant
  configure=$(head -1 "$scratch/cmake.log")
  [[ " $configure " == *" -DTREVANIK_TESTS=ON "* ]] || fail "configured without the tests on: $configure"
  [[ $(cat "$scratch/ctest.log") == *"--no-tests=error"* ]] || fail "ctest may pass without tests: $(cat "$scratch/ctest.log")"
done

# The real CTest on a build directory configured as the quick start does
# it (tests off) fails with that option, where it would pass without it.
cmake -S "$root" -B "$scratch/quick" -DTREVANIK_TESTS=OFF > /dev/null
ctest --test-dir "$scratch/quick" > /dev/null 2>&1 || fail "plain ctest fails on no tests (the check below proves nothing)"
if ctest --test-dir "$scratch/quick" --no-tests=error > /dev/null 2>&1; then
  fail "ctest --no-tests=error passed a build directory without tests"
fi
echo "run_tests_test: passed"
