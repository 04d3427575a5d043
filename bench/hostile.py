#!/usr/bin/env python3
"""hostile.py - inputs chosen to be slow, timed against ordinary ones

Usage: hostile.py TREVANIK_BINARY WORKDIR [--runs N]

Two pairs of programs, each pair of the same size, and each hostile one
must run within twice the ordinary one's median wall time:

  names     100,000 EQUs of 7-character names. The crafted names all fall
            into 4,096 of the 262,144 slots of the symbol index under the
            name hash without a seed (the hash of TREVANIK before it was
            seeded, computed here), so that with that hash every insert
            walks one long run of slots; the ordinary names are random.
  includes  10,000 include files in one directory, each included once,
            named in another letter case than on disk (so every name is
            matched ignoring case); the ordinary program names them
            exactly.

Each program runs once untimed, then N times (default 5) in alternating
order; the table shows the medians. Exits 1 when a hostile program takes
more than twice its ordinary twin's time.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import time

MASK = (1 << 64) - 1
INDEX_SLOTS = 1 << 18  # the index of 100,000 names and the 65 predefined ones, at most half full
CLUSTER = 4096
NAMES = 100000
INCLUDES = 10000
CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def unseeded_hash(name):
    """The name hash of TREVANIK before it was seeded, for names below 8 characters."""
    data = name.encode()
    h = (0x9E3779B97F4A7C15 * (len(data) + 1)) & MASK
    tail = int.from_bytes(data, "little")
    h = ((h ^ tail) * 0xC4CEB9FE1A85EC53) & MASK
    return h ^ (h >> 29)


def names(crafted, rng):
    chosen = set()
    while len(chosen) < NAMES:
        name = "Z" + "".join(rng.choice(CHARACTERS) for _ in range(6))
        if crafted and unseeded_hash(name) & (INDEX_SLOTS - 1) >= CLUSTER:
            continue
        chosen.add(name)
    return sorted(chosen, key=lambda _: rng.random())


def write(path, text):
    with open(path, "w", newline="") as f:
        f.write(text)


def make_programs(workdir):
    rng = random.Random(8051)
    programs = []
    for kind in ("ordinary", "crafted"):
        folder = os.path.join(workdir, "names-" + kind)
        os.makedirs(folder, exist_ok=True)
        text = "".join(f"{name}\tEQU\t{i & 0xFFFF}\r\n" for i, name in enumerate(names(kind == "crafted", rng)))
        write(os.path.join(folder, "NAMES.H51"), text + "\tEND\r\n")
        programs.append(("names", kind, folder, "NAMES.00Z"))
    for kind in ("ordinary", "crafted"):
        folder = os.path.join(workdir, "includes-" + kind)
        os.makedirs(os.path.join(folder, "inc"), exist_ok=True)
        lines = []
        for i in range(INCLUDES):
            name = f"part{i:05d}.inc"
            write(os.path.join(folder, "inc", name), f"\tDB\t{i & 0xFF}\r\n")
            lines.append(f"$INCLUDE(inc/{name if kind == 'ordinary' else name.upper()})\r\n")
        write(os.path.join(folder, "PARTS.H51"), "".join(lines) + "\tEND\r\n")
        programs.append(("includes", kind, folder, "PARTS.00Z"))
    return programs


def run(binary, folder, name):
    start = time.monotonic()
    subprocess.run([binary, "-C", folder, name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("workdir")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    programs = make_programs(args.workdir)

    crafted = [name for name in open(os.path.join(args.workdir, "names-crafted", "NAMES.H51")).read().split()[::3]
               if name != "END"]
    slots = {unseeded_hash(name) & (INDEX_SLOTS - 1) for name in crafted}
    print(f"crafted names: {len(crafted)}, in {len(slots)} of {INDEX_SLOTS} slots of the unseeded hash "
          f"(all below {CLUSTER})")

    times = {(case, kind): [] for case, kind, _, _ in programs}
    for case, kind, folder, name in programs:
        run(args.binary, folder, name)
    for round_number in range(args.runs):
        order = programs if round_number % 2 == 0 else list(reversed(programs))
        for case, kind, folder, name in order:
            times[(case, kind)].append(run(args.binary, folder, name))

    failed = False
    print("| case | ordinary | hostile | ratio |")
    print("|---|---:|---:|---:|")
    for case in ("names", "includes"):
        ordinary = statistics.median(times[(case, "ordinary")])
        hostile = statistics.median(times[(case, "crafted")])
        ratio = hostile / ordinary
        failed = failed or ratio > 2
        print(f"| {case} | {ordinary * 1000:.1f} ms | {hostile * 1000:.1f} ms | {ratio:.2f} |")
    if failed:
        print("hostile.py: a hostile program took more than twice its ordinary twin's time", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
