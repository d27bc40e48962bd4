#!/usr/bin/env python3
"""Verify benchmark: `quorvane-db verify` against `jackcess-check check --system` on one created
file with 30 000 ads and 100 000 rooms, as whole processes.

Usage: bench/verify.py BUILD_DIR [--jackcess PATH] [--runs N] [--out FILE]

Both read every row of every table, system tables too, and walk every index; jackcess-check
also opens the file through Jackcess's own checks. The runs are interleaved so that a noisy
machine hurts both alike; the medians and their ratio go to bench/results/verify.md (or --out).
"""

import argparse
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

from results_file import write_results
from table_read import create, max_rss_kib, wall_times

GOAL = 20.0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--jackcess", default=os.path.join(
        here, "..", "..", "shared", "tools", "jackcess-check", "jackcess-check"))
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--out", default=os.path.join(here, "results", "verify.md"))
    args = parser.parse_args()

    build = os.path.abspath(args.build_dir)
    tool = os.path.join(build, "bin", "quorvane-db")
    for needed, what in ((tool, "quorvane-db (build it first)"), (args.jackcess, "jackcess-check")):
        if not os.path.exists(needed):
            sys.exit(f"verify: no {what} at {needed}")
    # The checker's classes compiled once, beside the build, before anything is timed.
    env = dict(os.environ, JACKCESS_CHECK_CACHE=os.path.join(build, "jackcess-check"))
    subprocess.run([args.jackcess], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)

    with tempfile.TemporaryDirectory(prefix="quorvane-bench-") as folder:
        print("creating the file ...", file=sys.stderr)
        big = create(tool, folder, "big", 30000, 100000)
        ours = [tool, "verify", big]
        theirs = ["env", "JACKCESS_CHECK_CACHE=" + env["JACKCESS_CHECK_CACHE"], args.jackcess,
                  "check", big, "--system"]
        verdicts = {}
        for name, argv in (("ours", ours), ("theirs", theirs)):
            run = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 text=True)
            # The file's temporary folder is no part of the verdict.
            verdict = run.stdout.strip().splitlines()[-1].replace(folder + os.sep, "")
            verdicts[name] = (run.returncode, verdict)
        print(f"timing, {args.runs} runs each ...", file=sys.stderr)
        medians = wall_times({"quorvane-db verify": ours, "jackcess-check check --system": theirs},
                             args.runs)
        rss = {"quorvane-db verify": max_rss_kib(ours),
               "jackcess-check check --system": max_rss_kib(theirs)}
        size = os.path.getsize(big)

    ratio = medians["jackcess-check check --system"][0] / medians["quorvane-db verify"][0]
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            cpu = next(l.split(":", 1)[1].strip() for l in f if l.startswith("model name"))
    except (OSError, StopIteration):
        pass
    java = subprocess.run(["java", "-version"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True).stdout.splitlines()[0]
    lines = [
        "# Verify: `quorvane-db verify` against jackcess-check",
        "",
        f"Made by `bench/verify.py` on {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}.",
        f"Machine: {cpu}, {os.cpu_count()} CPUs, {platform.system()} {platform.release()}; "
        f"{java}. Load average when done: {', '.join(f'{x:.1f}' for x in os.getloadavg())}.",
        "",
        f"File: created by `quorvane-db create`, 30 000 ads and 100 000 rooms, "
        f"{size / 1048576:.1f} MiB. Whole processes, output to /dev/null, median of "
        f"{args.runs} interleaved runs. Both read every table (system tables too) and walk "
        "every index.",
        "",
        f"Verdicts: quorvane-db exit {verdicts['ours'][0]} (`{verdicts['ours'][1]}`), "
        f"jackcess-check exit {verdicts['theirs'][0]} (`{verdicts['theirs'][1]}`).",
        "",
        "| checker | median wall time | user CPU | system CPU | max RSS |",
        "|---|---:|---:|---:|---:|",
    ]
    for name, (wall, user, system) in medians.items():
        lines.append(f"| {name} | {wall * 1000:.1f} ms | {user * 1000:.1f} ms | "
                     f"{system * 1000:.1f} ms | {rss[name]:,} KiB |")
    lines += [
        "",
        f"quorvane-db verify is faster by {ratio:.1f}x; goal at least {GOAL:.0f}x: "
        f"{'met' if ratio >= GOAL else 'NOT met'}.",
        "",
    ]
    write_results(args.out, "\n".join(lines))


if __name__ == "__main__":
    main()
