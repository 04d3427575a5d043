#!/usr/bin/env python3
"""memory.py - checks TREVANIK's peak memory against the size of its source

Usage: memory.py TREVANIK_BINARY WORKDIR NAME ... --line-record BYTES

The rule: at every size, the peak resident set stays within 2 MiB of the
process's size on an empty source, apart from the symbol table and the
per-line record that TREVANIK keeps between passes (BYTES per line, and
the line's object bytes).

For each program WORKDIR/trevanik/NAME.H51, already assembled once (its
NAME.PRN and NAME.HEX are there), this writes into WORKDIR/memory a twin
that defines as many symbols as the listing's symbol reference table shows
and holds nothing else (one EQU line per symbol, then END), and an empty
source (END alone). The symbol table's cost is what the twin costs beyond
the empty source, less the twin's own line records. So

    rest = peak(NAME) - peak(twin) - BYTES * (lines - twin lines) - object bytes

is what the program costs beyond the empty source, its symbol table and its
line records; it must stay at 2 MiB or below. Each peak is the larger of the
two runs, HEX only (NAME.00Z) and HEX with listing (NAME), measured under
/usr/bin/time. Exits 1 when a program breaks the rule.
"""

import argparse
import os
import re
import subprocess
import sys

LIMIT_KIB = 2048


def peak_rss(binary, directory, typed):
    child = subprocess.run(["/usr/bin/time", "-f", "RSS=%M", binary, "-C", directory, typed],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    lines = [l for l in child.stderr.decode(errors="replace").splitlines() if l.startswith("RSS=")]
    return int(lines[-1][4:])


def peak(binary, directory, name):
    """The larger peak of the two runs of NAME, in KiB."""
    return max(peak_rss(binary, directory, name + ".00Z"), peak_rss(binary, directory, name))


def symbols_listed(listing):
    with open(listing, "rb") as f:
        found = re.search(rb"TOTAL SYMBOLS DEFINED = (\d+)", f.read())
    if not found:
        sys.exit("memory.py: %s shows no symbol total" % listing)
    return int(found.group(1))


def object_bytes(hex_file):
    count = 0
    with open(hex_file, "rb") as f:
        for record in f.read().split(b"\x1a", 1)[0].split():
            if record[7:9] == b"00":
                count += int(record[1:3], 16)
    return count


def write_source(path, lines):
    with open(path, "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("workdir")
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--line-record", type=int, required=True, help="bytes kept per line")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    source_dir = os.path.abspath(os.path.join(args.workdir, "trevanik"))
    twin_dir = os.path.abspath(os.path.join(args.workdir, "memory"))
    os.makedirs(twin_dir, exist_ok=True)

    write_source(os.path.join(twin_dir, "EMPTY.H51"), [b" END"])
    empty = peak(binary, twin_dir, "EMPTY")
    print("| program | lines | symbols | object bytes | peak RSS | above the empty source | "
          "symbols-only twin | line records | rest | within 2 MiB |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---|")
    failed = False
    for name in args.programs:
        with open(os.path.join(source_dir, name + ".H51"), "rb") as f:
            lines = f.read().count(b"\r\n")
        symbols = symbols_listed(os.path.join(source_dir, name + ".PRN"))
        code = object_bytes(os.path.join(source_dir, name + ".HEX"))
        twin = "Q" + name[:7]
        write_source(os.path.join(twin_dir, twin + ".H51"),
                     [b"S%07d EQU %d" % (i, i % 256) for i in range(symbols)] + [b" END"])
        program_peak = peak(binary, source_dir, name)
        twin_peak = peak(binary, twin_dir, twin)
        records_kib = (args.line_record * (lines - (symbols + 1)) + code) / 1024
        rest = program_peak - twin_peak - records_kib
        ok = rest <= LIMIT_KIB
        failed = failed or not ok
        print("| %s | %d | %d | %d | %.1f MiB | %.2f MiB | %.1f MiB | %.2f MiB | %.2f MiB | %s |" % (
            name, lines, symbols, code, program_peak / 1024, (program_peak - empty) / 1024, twin_peak / 1024,
            records_kib / 1024, rest / 1024, "yes" if ok else "NO"))
    print()
    print("Empty source: %.1f MiB peak. Line record: %d bytes per line and its object bytes."
          % (empty / 1024, args.line_record))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
