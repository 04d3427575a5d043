#!/usr/bin/env bash
# Benchmark: TREVANIK against as31 on generated programs of two kinds: the
# comment-heavy ones of 10,000, 50,000 and 200,000 lines, and the
# statement-dense ones (no comment-only or blank lines) of 10,000 and 30,000
# lines. Builds a Release binary into build-release, writes the programs
# into build-release/bench/{trevanik,as31} (apart, as TREVANIK matches names
# ignoring case and would write as31's NAME.hex), checks that both
# assemblers load the same memory image, then times them in rotating order
# (HEX file only, and HEX file with listing) and prints one table, and last
# checks the peak memory at every size, and times hostile inputs against
# ordinary ones (hostile.py).
#
#   bench/run.sh [RUNS]      (default 9 timed runs per command and program)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
build=build-release
work=$build/bench
# Bytes TREVANIK keeps per source line between passes (LineResult in
# src/driver/line_results.h), besides the line's object bytes; the memory
# check allows them.
line_record=6

command -v as31 >/dev/null || { echo "run.sh: as31 is not installed (apt-get install as31)" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTREVANIK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target trevanik >/dev/null
binary=$PWD/$build/trevanik

rm -rf "$work"
mkdir -p "$work/trevanik" "$work/as31"
programs=()
generate() {  # NAME LINES [--dense]
  python3 bench/generate.py "$2" "$work" --name "$1" "${@:3}"
  mv "$work/$1.H51" "$work/trevanik/"
  mv "$work/$1.asm" "$work/as31/"
  programs+=("$1:$2")
}
for lines in 10000 50000 200000; do generate "B$((lines / 1000))K" "$lines"; done
for lines in 10000 30000; do generate "D$((lines / 1000))K" "$lines" --dense; done

# One checked run of each assembler per program and output: the same memory
# image from TREVANIK's HEX file (with and without the listing) and as31's.
for program in "${programs[@]}"; do
  name=${program%%:*}
  (cd "$work/as31" && as31 -Fhex "$name.asm" >/dev/null 2>&1)
  "$binary" -C "$work/trevanik" "$name.00Z" >/dev/null
  echo -n "$name, HEX only: "
  python3 bench/heximage.py "$work/trevanik/$name.HEX" "$work/as31/$name.hex"
  "$binary" -C "$work/trevanik" "$name" >/dev/null
  echo -n "$name, with the listing: "
  python3 bench/heximage.py "$work/trevanik/$name.HEX" "$work/as31/$name.hex"
done

python3 bench/measure.py "$binary" "$work" "${programs[@]}" --runs "$runs" --json "$work/results.json"

echo
python3 bench/memory.py "$binary" "$work" "${programs[@]%%:*}" --line-record "$line_record"

# Inputs chosen to be slow: crafted symbol names and include names matched
# ignoring case, each within twice the time of its ordinary twin.
echo
python3 bench/hostile.py "$binary" "$work/hostile"
