#!/usr/bin/env python3
"""measure.py - times TREVANIK against as31 on generated programs

Usage: measure.py TREVANIK_BINARY WORKDIR NAME[:LINES] ... [--runs N] [--json FILE]

For each program WORKDIR/trevanik/NAME.H51 and WORKDIR/as31/NAME.asm (made by
generate.py; each assembler in a directory of its own, since TREVANIK matches
file names ignoring case and would take as31's NAME.hex for its NAME.HEX),
makes two comparisons, each against the matching as31 run:

  HEX file only:     TREVANIK NAME.00Z (no listing)   against  as31 -Fhex
  HEX and listing:   TREVANIK NAME (NAME.HEX, NAME.PRN)  against  as31 -l -Fhex

One warm-up round, then N rounds; every round runs every program, and in it
the four commands in an order that rotates from round to round, so that no
command always runs first or after the same one and a busy machine weighs
on all alike. Wall time comes from a monotonic clock around each run; the
table shows the medians and their ratios. The peak resident set comes from
one more run of each under /usr/bin/time (its "Maximum resident set size"),
kept apart from the timed runs.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

# The commands, in the order of the table: (key, heading).
COMMANDS = [
    ("trevanik hex", "TREVANIK .00Z"),
    ("as31 hex", "as31 -Fhex"),
    ("trevanik", "TREVANIK"),
    ("as31 -l", "as31 -l -Fhex"),
]


def commands(binary, workdir, name):
    """key -> (argv, cwd) for the four runs of one program."""
    t_dir = os.path.abspath(os.path.join(workdir, "trevanik"))
    a_dir = os.path.abspath(os.path.join(workdir, "as31"))
    return {
        "trevanik hex": ([binary, "-C", t_dir, name + ".00Z"], t_dir),
        "as31 hex": (["as31", "-Fhex", name + ".asm"], a_dir),
        "trevanik": ([binary, "-C", t_dir, name], t_dir),
        "as31 -l": (["as31", "-l", "-Fhex", name + ".asm"], a_dir),
    }


def run_once(argv, cwd):
    """Runs one command; answers (wall seconds, exit status)."""
    start = time.perf_counter()
    child = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, child.returncode


def peak_rss(argv, cwd):
    """The maximum resident set size in KiB, as /usr/bin/time reports it."""
    child = subprocess.run(["/usr/bin/time", "-f", "RSS=%M"] + argv, cwd=cwd, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    lines = [l for l in child.stderr.decode(errors="replace").splitlines() if l.startswith("RSS=")]
    return int(lines[-1][4:])


def measure(binary, workdir, names, runs):
    """name -> key -> {median_s, min_s, max_s, peak_rss_kib, runs}."""
    plans = {name: commands(binary, workdir, name) for name in names}
    keys = [key for key, _ in COMMANDS]
    samples = {name: {key: [] for key in keys} for name in names}
    for round_number in range(runs + 1):
        shift = round_number % len(keys)
        for name in names:
            for key in keys[shift:] + keys[:shift]:
                argv, cwd = plans[name][key]
                wall, status = run_once(argv, cwd)
                if status != 0:
                    sys.exit("measure.py: %s on %s ended with status %d" % (key, name, status))
                if round_number > 0:        # round 0 warms the caches
                    samples[name][key].append(wall)
        print("round %d of %d" % (round_number, runs), file=sys.stderr)
    result = {}
    for name in names:
        result[name] = {}
        for key in keys:
            values = samples[name][key]
            argv, cwd = plans[name][key]
            result[name][key] = {
                "median_s": statistics.median(values),
                "min_s": min(values),
                "max_s": max(values),
                "peak_rss_kib": peak_rss(argv, cwd),
                "runs": len(values),
            }
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("workdir")
    parser.add_argument("programs", nargs="+", help="NAME or NAME:LINES")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--json")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    names, lines = [], {}
    for entry in args.programs:
        name, _, count = entry.partition(":")
        if not count:
            with open(os.path.join(args.workdir, "trevanik", name + ".H51"), "rb") as f:
                count = f.read().count(b"\r\n")
        names.append(name)
        lines[name] = int(count)
    result = measure(binary, args.workdir, names, args.runs)

    print()
    print("| program | lines | " + " | ".join(
        "%s" % heading if i % 2 == 0 else "%s | ratio" % heading for i, (_, heading) in enumerate(COMMANDS))
          + " | TREVANIK peak RSS | as31 -l peak RSS |")
    print("|---|---:|" + "---:|" * 6 + "---:|---:|")
    for name in names:
        r = result[name]
        ms = {key: 1000 * r[key]["median_s"] for key, _ in COMMANDS}
        print("| %s | %d | %.1f ms | %.1f ms | %.2f | %.1f ms | %.1f ms | %.2f | %.1f MiB | %.1f MiB |" % (
            name, lines[name], ms["trevanik hex"], ms["as31 hex"], ms["trevanik hex"] / ms["as31 hex"],
            ms["trevanik"], ms["as31 -l"], ms["trevanik"] / ms["as31 -l"],
            max(r["trevanik"]["peak_rss_kib"], r["trevanik hex"]["peak_rss_kib"]) / 1024,
            r["as31 -l"]["peak_rss_kib"] / 1024))
    print()
    print("Medians of %d runs per command and program, in alternating order. TREVANIK per line "
          "(HEX only, HEX and listing): %s." % (args.runs, "; ".join(
              "%s %.2f, %.2f us" % (name, 1e6 * result[name]["trevanik hex"]["median_s"] / lines[name],
                                   1e6 * result[name]["trevanik"]["median_s"] / lines[name]) for name in names)))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"lines": lines, "results": result}, f, indent=2)


if __name__ == "__main__":
    main()
