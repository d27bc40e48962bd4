#!/usr/bin/env python3
"""Table-read benchmark: `quorvane-db dump` against mdb-json (mdbtools) and the jet-oracle
(mdb-reader) on one created file with 30 000 ads and 100 000 rooms, as whole processes.

Usage: bench/table_read.py BUILD_DIR [--oracle PATH] [--runs N] [--out FILE]

It measures, in one run:
  - wall time of `dump FILE ROOMS` for the three readers, the median of N runs each, the runs
    interleaved so that a noisy machine hurts all three alike;
  - instructions (valgrind callgrind, total Ir) for quorvane-db and mdb-json on 10 000 and on
    100 000 rooms; the difference over 90 000 rows is the cost of a row without the process's
    start-up;
  - peak memory (max RSS from /usr/bin/time) for the same two files.
and writes the results to bench/results/table_read.md (or --out).
"""

import argparse
import json
import os
import platform
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from results_file import write_results

GOAL_VS_MDB_JSON = 8.0
GOAL_VS_ORACLE = 30.0
GOAL_INSTRUCTIONS_PER_ROW = 2000


def description(ads, rooms):
    return {
        "agreement": "Benchmark agreement.\r\nIt only has to be there.",
        "accepted": False,
        "ads": [{"url": f"http://ads.example/banner/{i:05d}.html", "seconds": 5 + i % 20}
                for i in range(ads)],
        "rooms": [{"name": f"Room {i:06d}", "url": f"http://chat.example/rooms/{i:06d}"}
                  for i in range(rooms)],
    }


def create(tool, folder, name, ads, rooms):
    json_path = os.path.join(folder, name + ".json")
    mdb_path = os.path.join(folder, name + ".mdb")
    with open(json_path, "w", encoding="utf-8") as f:
        json.dump(description(ads, rooms), f)
    subprocess.run([tool, "create", json_path, mdb_path], check=True)
    return mdb_path


def wall_times(commands, runs):
    """Median (wall, user CPU, system CPU) seconds of each command (a dict name -> argv), the
    runs interleaved."""
    times = {name: ([], [], []) for name in commands}
    for _ in range(runs):
        for name, argv in commands.items():
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            subprocess.run(argv, stdout=subprocess.DEVNULL, check=True)
            wall = time.perf_counter() - start
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            times[name][0].append(wall)
            times[name][1].append(after.ru_utime - before.ru_utime)
            times[name][2].append(after.ru_stime - before.ru_stime)
    return {name: tuple(statistics.median(x) for x in t) for name, t in times.items()}


def instructions(argv, folder, profile=None):
    """Total instructions (callgrind Ir) of one run of argv; with `profile` (a list), the
    functions that cost most are appended to it as (Ir, name)."""
    out_file = os.path.join(folder, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file] + argv,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    total = None
    with open(out_file, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
    if profile is not None and shutil.which("callgrind_annotate"):
        annotated = subprocess.run(["callgrind_annotate", out_file], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True).stdout
        for line in annotated.splitlines():
            m = re.match(r"\s*([\d,]+) \([\s\d.]+%\)\s+(.*)", line)
            if m and "PROGRAM TOTALS" not in line and len(profile) < 10:
                # "file:function [binary]" -> "function (file)", without argument lists.
                where, _, function = m.group(2).partition(":")
                function = re.sub(r"\s*\[[^\]]*\]$", "", function).split("(")[0]
                function = function.replace(
                    "std::__cxx11::basic_string<char, std::char_traits<char>, "
                    "std::allocator<char> >", "std::string")
                profile.append((int(m.group(1).replace(",", "")),
                                f"{function} ({os.path.basename(where)})"))
    os.remove(out_file)
    if total is None:
        raise RuntimeError("no totals in callgrind output for " + " ".join(argv))
    return total


def max_rss_kib(argv):
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    return int(result.stderr.strip().splitlines()[-1])


def output_of(argv):
    return subprocess.run(argv, stdout=subprocess.PIPE, check=True).stdout


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    # Where ./test.sh installs the jet-oracle.
    parser.add_argument("--oracle", default=os.environ.get(
        "QUORVANE_JET_ORACLE", os.path.join(os.path.dirname(here), "build", "jet-oracle",
                                            "jet-oracle.mjs")))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--out", default=os.path.join(here, "results", "table_read.md"))
    args = parser.parse_args()

    tool = os.path.join(os.path.abspath(args.build_dir), "bin", "quorvane-db")
    for needed, what in ((tool, "quorvane-db (build it first)"), (args.oracle, "the jet-oracle")):
        if not os.path.exists(needed):
            sys.exit(f"table_read: no {what} at {needed}")
    for program in ("mdb-json", "node", "valgrind"):
        if shutil.which(program) is None:
            sys.exit(f"table_read: {program} is not installed")

    with tempfile.TemporaryDirectory(prefix="quorvane-bench-") as folder:
        print("creating the files ...", file=sys.stderr)
        big = create(tool, folder, "big", 30000, 100000)
        small = create(tool, folder, "small", 30000, 10000)
        readers = {
            "quorvane-db dump": lambda f: [tool, "dump", f, "ROOMS"],
            "mdb-json": lambda f: ["mdb-json", f, "ROOMS"],
            "jet-oracle (mdb-reader)": lambda f: ["node", args.oracle, f, "ROOMS"],
        }
        same_as_oracle = output_of(readers["quorvane-db dump"](big)) == output_of(
            readers["jet-oracle (mdb-reader)"](big))

        print(f"timing, {args.runs} runs each ...", file=sys.stderr)
        for argv in (r(big) for r in readers.values()):  # warm the page cache and node
            subprocess.run(argv, stdout=subprocess.DEVNULL, check=True)
        medians = wall_times({name: r(big) for name, r in readers.items()}, args.runs)

        print("counting instructions and memory ...", file=sys.stderr)
        counted = {}
        profile = []
        for name in ("quorvane-db dump", "mdb-json"):
            ir_small = instructions(readers[name](small), folder)
            ir_big = instructions(readers[name](big), folder,
                                  profile if name == "quorvane-db dump" else None)
            rss_small = max_rss_kib(readers[name](small))
            rss_big = max_rss_kib(readers[name](big))
            counted[name] = (ir_small, ir_big, rss_small, rss_big)
        rss_oracle = (max_rss_kib(readers["jet-oracle (mdb-reader)"](small)),
                      max_rss_kib(readers["jet-oracle (mdb-reader)"](big)))
        file_size = os.path.getsize(big)
        file_growth_per_row = (file_size - os.path.getsize(small)) / 90000

    cpu_times = {name: (m[1], m[2]) for name, m in medians.items()}
    medians = {name: m[0] for name, m in medians.items()}
    ours = medians["quorvane-db dump"]
    vs_mdb_json = medians["mdb-json"] / ours
    vs_oracle = medians["jet-oracle (mdb-reader)"] / ours
    ir = counted["quorvane-db dump"]
    per_row_marginal = (ir[1] - ir[0]) / 90000
    per_row_total = ir[1] / 100000
    mem_per_row = (ir[3] - ir[2]) * 1024 / 90000

    def verdict(ok):
        return "met" if ok else "NOT met"

    cpu = "unknown"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            cpu = next(l.split(":", 1)[1].strip() for l in f if l.startswith("model name"))
    except (OSError, StopIteration):
        pass
    mdbtools_version = subprocess.run(["mdb-json", "--version"], stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, text=True).stdout.strip()
    node_version = subprocess.run(["node", "--version"], stdout=subprocess.PIPE,
                                  text=True).stdout.strip()

    lines = [
        "# Table read: `quorvane-db dump` against mdb-json and mdb-reader",
        "",
        f"Made by `bench/table_read.py` on {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}.",
        f"Machine: {cpu}, {os.cpu_count()} CPUs, {platform.system()} {platform.release()}; "
        f"{mdbtools_version}; node {node_version}. Load average when done: "
        f"{', '.join(f'{x:.1f}' for x in os.getloadavg())} (wall times on a loaded machine are "
        "noisy; the instruction counts are not).",
        "",
        f"File: created by `quorvane-db create`, 30 000 ads and 100 000 rooms, "
        f"{file_size / 1048576:.1f} MiB. Command: `READER FILE ROOMS > /dev/null`, whole "
        f"processes, median of {args.runs} interleaved runs after one warm-up run each.",
        f"`quorvane-db dump` and the jet-oracle print the same bytes: "
        f"{'yes' if same_as_oracle else 'NO'}.",
        "",
        "| reader | median wall time | user CPU | system CPU | quorvane-db is faster by "
        "| goal |",
        "|---|---:|---:|---:|---:|---|",
    ]

    def cpu(name):
        user, system = cpu_times[name]
        return f"{user * 1000:.1f} ms | {system * 1000:.1f} ms"

    lines += [
        f"| quorvane-db dump | {ours * 1000:.1f} ms | {cpu('quorvane-db dump')} | | |",
        f"| mdb-json (mdbtools) | {medians['mdb-json'] * 1000:.1f} ms | {cpu('mdb-json')} | "
        f"{vs_mdb_json:.1f}x | at least {GOAL_VS_MDB_JSON:.0f}x: "
        f"{verdict(vs_mdb_json >= GOAL_VS_MDB_JSON)} |",
        f"| jet-oracle (mdb-reader) | {medians['jet-oracle (mdb-reader)'] * 1000:.1f} ms | "
        f"{cpu('jet-oracle (mdb-reader)')} | {vs_oracle:.1f}x | at least {GOAL_VS_ORACLE:.0f}x: "
        f"{verdict(vs_oracle >= GOAL_VS_ORACLE)} |",
        "",
        "Instructions (callgrind, total Ir of the whole process) and peak memory (max RSS):",
        "",
        "| reader | Ir, 10 000 rooms | Ir, 100 000 rooms | Ir per row (difference / 90 000) "
        "| max RSS, 10 000 | max RSS, 100 000 | bytes per row (difference / 90 000) |",
        "|---|---:|---:|---:|---:|---:|---:|",
    ]
    for name, (ir_s, ir_b, rss_s, rss_b) in counted.items():
        lines.append(f"| {name} | {ir_s:,} | {ir_b:,} | {(ir_b - ir_s) / 90000:,.0f} | "
                     f"{rss_s:,} KiB | {rss_b:,} KiB | {(rss_b - rss_s) * 1024 / 90000:,.0f} |")
    lines += [
        f"| jet-oracle (mdb-reader) | | | | {rss_oracle[0]:,} KiB | {rss_oracle[1]:,} KiB | "
        f"{(rss_oracle[1] - rss_oracle[0]) * 1024 / 90000:,.0f} |",
        "",
        f"quorvane-db: {per_row_marginal:,.0f} instructions per row beyond start-up "
        f"({per_row_total:,.0f} per row with start-up and the 30 000-ad file's catalog counted "
        f"in); goal at most {GOAL_INSTRUCTIONS_PER_ROW}: "
        f"{verdict(per_row_marginal <= GOAL_INSTRUCTIONS_PER_ROW)}.",
        "",
        f"Memory grows by {mem_per_row:,.0f} bytes per row: the dump's output, about 51 bytes "
        "a row, held in blocks (2 MiB huge pages after the first 256 KiB) until the table has "
        "been read, so that a failing read prints nothing. Rows are decoded one at a time into "
        "reused cells, and the file is read in 64 KiB chunks into a few reused buffers "
        f"(this file grows by {file_growth_per_row:,.0f} bytes a row).",
        "",
    ]
    if profile:
        lines += [
            "Where quorvane-db's instructions go (callgrind, 100 000 rooms, most costly "
            "functions by their own cost, without what they call):",
            "",
            "| Ir | share | function |",
            "|---:|---:|---|",
        ]
        for count, function in profile:
            lines.append(f"| {count:,} | {100 * count / ir[1]:.1f} % | `{function}` |")
        lines.append("")
    write_results(args.out, "\n".join(lines))


if __name__ == "__main__":
    main()
