#!/usr/bin/env python3
"""measure.py - times TREVANIK against as31 on generated programs

Usage: measure.py TREVANIK_BINARY WORKDIR NAME[:LINES] ... [--runs N] [--json FILE]

For each program WORKDIR/trevanik/NAME.H51 and WORKDIR/as31/NAME.asm (made by
generate.py; each assembler in a directory of its own, since TREVANIK matches
file names ignoring case and would take as31's NAME.hex for its NAME.HEX),
runs TREVANIK (HEX and listing file), as31 -l (HEX and listing file) and as31
(HEX only) in rotating order, N rounds each, after one warm-up round. Wall
time comes from a monotonic clock around each run. The peak resident set
comes from one more run of each under /usr/bin/time (its "Maximum resident
set size"), kept apart from the timed runs. Prints one markdown table with
the medians, the ratios and the peaks.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time


def trevanik_mode(binary, workdir, name):
    """Batch use (-C DIR NAME) when the binary has it, else the typed name."""
    for path in (os.path.join(workdir, name + ".HEX"), os.path.join(workdir, name + ".PRN")):
        if os.path.exists(path):
            os.remove(path)
    probe = subprocess.run([binary, "-C", workdir, name], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if probe.returncode == 0 and os.path.exists(os.path.join(workdir, name + ".HEX")):
        return [binary, "-C", workdir, name], None
    return [binary], (name + "\n").encode()


def run_once(argv, cwd, stdin_data):
    """Runs one command; answers (wall seconds, exit status)."""
    start = time.perf_counter()
    child = subprocess.run(argv, cwd=cwd, input=stdin_data,
                           stdin=None if stdin_data else subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, child.returncode


def peak_rss(argv, cwd, stdin_data):
    """The maximum resident set size in KiB, as /usr/bin/time reports it."""
    child = subprocess.run(["/usr/bin/time", "-f", "RSS=%M"] + argv, cwd=cwd, input=stdin_data,
                           stdin=None if stdin_data else subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    lines = [l for l in child.stderr.decode(errors="replace").splitlines() if l.startswith("RSS=")]
    return int(lines[-1][4:])


def measure(binary, workdir, name, runs):
    t_dir = os.path.abspath(os.path.join(workdir, "trevanik"))
    a_dir = os.path.abspath(os.path.join(workdir, "as31"))
    t_argv, t_stdin = trevanik_mode(binary, t_dir, name)
    tools = {
        "trevanik": (t_argv, t_dir, t_stdin),
        "as31 -l": (["as31", "-l", name + ".asm"], a_dir, None),
        "as31": (["as31", name + ".asm"], a_dir, None),
    }
    order = list(tools)
    samples = {tool: [] for tool in tools}
    for round_number in range(runs + 1):
        # Rotate the order so no tool always runs first or after the same one.
        shift = round_number % len(order)
        for tool in order[shift:] + order[:shift]:
            argv, cwd, stdin_data = tools[tool]
            wall, status = run_once(argv, cwd, stdin_data)
            if status != 0:
                sys.exit("measure.py: %s on %s ended with status %d" % (tool, name, status))
            if round_number > 0:        # round 0 warms the caches
                samples[tool].append(wall)
    result = {}
    for tool, values in samples.items():
        argv, cwd, stdin_data = tools[tool]
        result[tool] = {
            "median_s": statistics.median(values),
            "min_s": min(values),
            "max_s": max(values),
            "peak_rss_kib": peak_rss(argv, cwd, stdin_data),
            "runs": len(values),
        }
    result["trevanik"]["mode"] = "batch" if t_stdin is None else "typed name"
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
    rows = []
    for entry in args.programs:
        name, _, lines = entry.partition(":")
        with open(os.path.join(args.workdir, "trevanik", name + ".H51"), "rb") as f:
            counted = f.read().count(b"\r\n")
        result = measure(binary, args.workdir, name, args.runs)
        result["name"], result["lines"] = name, int(lines) if lines else counted
        rows.append(result)
        print("measured %s (%d lines)" % (name, result["lines"]), file=sys.stderr)

    print()
    print("| lines | TREVANIK median | as31 -l median | TREVANIK / as31 -l | as31 median (no listing) "
          "| TREVANIK / as31 | TREVANIK peak RSS | as31 -l peak RSS |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        t, l, a = r["trevanik"], r["as31 -l"], r["as31"]
        print("| %d | %.1f ms | %.1f ms | %.2f | %.1f ms | %.2f | %.1f MiB | %.1f MiB |" % (
            r["lines"], 1000 * t["median_s"], 1000 * l["median_s"], t["median_s"] / l["median_s"],
            1000 * a["median_s"], t["median_s"] / a["median_s"],
            t["peak_rss_kib"] / 1024, l["peak_rss_kib"] / 1024))
    if len(rows) >= 2:
        first, last = rows[0], rows[-1]
        growth = last["trevanik"]["median_s"] / first["trevanik"]["median_s"]
        print()
        print("TREVANIK: %d lines cost %.1f times %d lines (as31 -l: %.1f times); "
              "%d runs per tool and size, mode: %s."
              % (last["lines"], growth, first["lines"],
                 last["as31 -l"]["median_s"] / first["as31 -l"]["median_s"],
                 args.runs, first["trevanik"]["mode"]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(rows, f, indent=2)


if __name__ == "__main__":
    main()
