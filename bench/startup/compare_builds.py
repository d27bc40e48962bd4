#!/usr/bin/env python3
"""Start-up of two builds of the program against each other, as whole processes.

Usage (on a display with a window manager; with_display.sh provides one):
  bench/startup/compare_builds.py BUILD_A BUILD_B [--runs N] [--out FILE] [--label-a TEXT]
                                  [--label-b TEXT] [--env-b NAME=VALUE ...]

The same two measurements as startup_bench.py (exec to the agreement window painted; the click
on I AGREE to the first ad page requested and loaded), taken of BUILD_A's and BUILD_B's
program in turn, run by run, so that a noisy machine hurts both alike. The outside watcher is
BUILD_B's bench_paint_watch for both. --env-b adds to B's environment only (BUILD_A and
BUILD_B may then be one build). Reports the medians and their ratio B / A.
"""

import argparse
import datetime
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import startup_bench  # noqa: E402

TITLE = "Quorvane - Version 1\\.0 - User Agreement"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_a")
    parser.add_argument("build_b")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..",
                                                      "results", "startup_compare.md"))
    parser.add_argument("--label-a", default="A")
    parser.add_argument("--label-b", default="B")
    parser.add_argument("--env-b", action="append", default=[])
    args = parser.parse_args()
    builds = {"a": os.path.abspath(args.build_a), "b": os.path.abspath(args.build_b)}
    program = {k: os.path.join(v, "bin", "quorvane") for k, v in builds.items()}
    tool = os.path.join(builds["b"], "bin", "quorvane-db")
    watch = os.path.join(builds["b"], "bin", "bench_paint_watch")

    folder = tempfile.mkdtemp(prefix="quorvane-bench-compare.")
    server = harness.RequestLog()
    paint = {"a": [], "b": []}
    requested = {"a": [], "b": []}
    loaded = {"a": [], "b": []}
    try:
        common = harness.web_environment(folder, server.port)
        env = {"a": common, "b": dict(common)}
        for assignment in args.env_b:
            name, _, value = assignment.partition("=")
            env["b"][name] = value
        # One unmeasured run of each, so that both start from warm file caches.
        for k in ("a", "b"):
            harness.create_database(tool, folder, startup_bench.description())
            startup_bench.paint_time(watch, [program[k]], env[k])
            harness.create_database(tool, folder, startup_bench.description())
            startup_bench.click_to_first_ad([program[k]], TITLE, env[k], server,
                                            "/first-ad.html")
        for i in range(args.runs):
            # The order within a run alternates too.
            for k in (("a", "b") if i % 2 == 0 else ("b", "a")):
                harness.create_database(tool, folder, startup_bench.description())
                paint[k].append(startup_bench.paint_time(watch, [program[k]], env[k]))
                harness.create_database(tool, folder, startup_bench.description())
                r, l, _ = startup_bench.click_to_first_ad([program[k]], TITLE, env[k], server,
                                                          "/first-ad.html")
                requested[k].append(r)
                loaded[k].append(l)
            print(f"run {i + 1}/{args.runs}: painted {paint['a'][-1]:.1f} / {paint['b'][-1]:.1f}"
                  f" ms, loaded {loaded['a'][-1]:.1f} / {loaded['b'][-1]:.1f} ms (A / B)",
                  flush=True)
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)

    header = ("| measurement | build | median | mean | min | p10 | p90 | max | stdev |\n"
              "|---|---|---|---|---|---|---|---|---|")
    lines = []
    ratios = []
    for title, values in (("exec to agreement window painted", paint),
                          ("I AGREE to first ad requested", requested),
                          ("I AGREE to first ad loaded", loaded)):
        s = {k: harness.summary(v) for k, v in values.items()}
        for k, label in (("a", args.label_a), ("b", args.label_b)):
            x = s[k]
            lines.append(f"| {title} | {label} | {x['median']:.1f} | {x['mean']:.1f} | "
                         f"{x['min']:.1f} | {x['p10']:.1f} | {x['p90']:.1f} | {x['max']:.1f} | "
                         f"{x['stdev']:.1f} |")
        ratios.append(f"| {title} | {s['b']['median'] / s['a']['median']:.3f} |")
    table = "\n".join(lines)
    ratio_table = "\n".join(ratios)
    text = f"""# Start-up of two builds

Date: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M UTC}. Machine: {harness.machine()}.
Display: Xvfb 1280x1024x24 at 96 dpi with openbox (tests/qt/with_display.sh),
QT_QUICK_BACKEND=software{", QTWEBENGINE_DISABLE_SANDBOX=1 (root)" if os.geteuid() == 0 else ""}.
A: {args.label_a} (`{harness.shown_path(builds["a"])}`). B: {args.label_b} (`{harness.shown_path(builds["b"])}`{", with " + ", ".join(args.env_b) if args.env_b else ""}).
{args.runs} runs of each, alternating (A first in odd runs, B first in even ones); one
unmeasured run of each first. Produced by `bench/startup/compare_builds.py`; the measurements
are those of `startup_bench.py` (bench/results/startup.md says how each is taken). Times in ms.

{header}
{table}

Ratio of medians, B / A:

| measurement | B / A |
|---|---|
{ratio_table}
"""
    harness.write_results(args.out, text)


if __name__ == "__main__":
    main()
