#!/usr/bin/env python3
"""Timer accuracy of the ad rotation: the built program's real Qt timer over 100 ads, with every
CPU kept busy by other processes, against the same rotation in a bare Qt program.

Usage (on a display with a window manager; run.sh provides one):
  bench/timer/timer_bench.py BUILD_DIR [--loads busy[,idle]] [--programs quorvane[,bare]]
                             [--ads N] [--out FILE]

The database holds 100 ads of 1 to 3 seconds, in runs of equal intervals (so that some advances
restart the timer and some do not), each ad at its own address. Every page is served by a local
HTTP server (the web engine's proxy) that logs each request's time.monotonic(); each address
handed to a web view is logged with the same clock by libbench_navigate_log.so (LD_PRELOAD, a
wrapper of QWebEngineView::setUrl). The program is started, I AGREE is clicked, and the run
lasts until the second round's second ad is requested.

An ad's measured display time is the time from its address to the next ad's, at either point;
its expected time is its interval. An advance that changes the interval restarts the timer (a
full period from the moment it is enabled again), so a restarted ad may be longer by the
latency of the tick that restarted it; the wrap always restarts (the interval field passes
through the empty text). Measured: ads 2..100 of round 1 and ad 1 of round 2 (one full round,
each ad once; the first showing of ad 1 starts with the web engine's start-up); the drift is
that round's length minus the sum of the intervals.

bench_bare_rotation runs the same rotation in a bare Qt program (a precise QTimer, a
QWebEngineView, the same restart rule, no database): its figures are the share of Qt, the web
engine and the machine; the difference is the program's own.
"""

import argparse
import datetime
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "startup"))
import harness  # noqa: E402

ADS = 100
GOAL_WORST_MS = 20.0


def intervals():
    """1..3 s in runs of 1 to 3 equal intervals; first and last differ."""
    rng = random.Random(5)
    out = []
    while len(out) < ADS:
        value = rng.choice([v for v in (1, 2, 3) if not out or v != out[-1]])
        out.extend([value] * rng.randint(1, 3))
    out = out[:ADS]
    if out[-1] == out[0]:
        out[-1] = 1 + out[0] % 3
    return out


def ad_path(i):
    return f"/ad-{i:03d}.html"


def description(seconds):
    return {
        "agreement": "Timer benchmark agreement.",
        "accepted": False,
        "ads": [{"url": f"http://ads.quorvane.test{ad_path(i)}", "seconds": s}
                for i, s in enumerate(seconds)],
        "rooms": [{"name": "Lobby", "url": "http://rooms.quorvane.test/lobby.html"}],
    }


def start_load():
    """One busy loop per CPU (`yes` into /dev/null), ended later by PID."""
    return [subprocess.Popen(["yes"], stdout=subprocess.DEVNULL)
            for _ in range(len(os.sched_getaffinity(0)))]


def end_load(load):
    for p in load:
        p.send_signal(signal.SIGTERM)
    for p in load:
        p.wait()


def ad_requests(requests):
    """(time, ad index) of the ad pages, consecutive requests for the same page as one (a wrap
    asks for the first ad twice, which the banner hands to the engine once)."""
    out = []
    for t, _host, path in requests:
        m = re.fullmatch(r"/ad-(\d{3})\.html", path)
        if not m:
            continue
        i = int(m.group(1))
        if out and out[-1][1] == i:
            continue
        out.append((t, i))
    return out


def measure(build, seconds, load_kind, program):
    """Runs one rotation; returns {"view": ..., "server": ...}, each (rows, drift_ms)."""
    bin_dir = os.path.join(build, "bin")
    folder = tempfile.mkdtemp(prefix="quorvane-bench-timer.")
    server = harness.RequestLog()
    load = []
    process = None
    navigate_log = os.path.join(folder, "navigate.log")
    try:
        env = harness.web_environment(folder, server.port)
        harness.create_database(os.path.join(bin_dir, "quorvane-db"), folder,
                                description(seconds))
        program_env = dict(env)
        program_env["LD_PRELOAD"] = os.path.join(bin_dir, "libbench_navigate_log.so")
        program_env["QUORVANE_BENCH_NAVIGATE_LOG"] = navigate_log
        if load_kind == "busy":
            load = start_load()
            time.sleep(1)
        if program == "bare":
            command = [os.path.join(bin_dir, "bench_bare_rotation"),
                       "http://ads.quorvane.test/ad-%1.html", ",".join(map(str, seconds))]
        else:
            command = [os.path.join(bin_dir, "quorvane")]
        process = subprocess.Popen(command, env=program_env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        if program != "bare":
            window = harness.find_window("Quorvane - Version 1\\.0 - User Agreement", process,
                                         60)
            if window is None:
                raise RuntimeError("the agreement window did not appear")
            time.sleep(1)
            subprocess.run(["xdotool", "mousemove", "--window", window, str(harness.AGREE_X),
                            str(harness.AGREE_Y), "click", "1"], check=True)
        # The run ends with the second round's second ad.
        deadline = time.monotonic() + sum(seconds) + seconds[0] + 60
        while time.monotonic() < deadline:
            if [i for _, i in ad_requests(server.snapshot())].count(1) >= 2:
                break
            if process.poll() is not None:
                raise RuntimeError(f"the program ended with status {process.returncode}")
            time.sleep(0.5)
        else:
            raise RuntimeError("the second round did not come")
        time.sleep(0.5)
    finally:
        if process is not None:
            harness.end_process_tree(process)
        end_load(load)
        server.stop()
        handed = []
        if os.path.exists(navigate_log):
            with open(navigate_log, encoding="utf-8") as f:
                for line in f:
                    ns, _, url = line.strip().partition(" ")
                    path = "/" + url.split("://", 1)[-1].partition("/")[2]
                    handed.append((int(ns) / 1e9, "", path))
        shutil.rmtree(folder, ignore_errors=True)
    if not handed:
        raise RuntimeError("the navigation log is empty (LD_PRELOAD of the logger failed?)")
    return {"view": one_round(ad_requests(handed), seconds),
            "server": one_round(ad_requests(server.snapshot()), seconds)}


def one_round(seen, seconds):
    """Rows and drift of the round from the first round's second ad to the second round's."""
    start = next(k for k, (_, i) in enumerate(seen) if i == 1)
    round_ = seen[start:start + ADS + 1]
    order = [i for _, i in round_]
    if order != list(range(1, ADS)) + [0, 1]:
        raise RuntimeError(f"ads out of order: {order}")
    rows = []
    for k in range(ADS):
        (t0, i), (t1, _) = round_[k], round_[k + 1]
        restarted = i == 0 or seconds[i] != seconds[i - 1]
        rows.append({"ad": i + 1, "interval": seconds[i], "restarted": restarted,
                     "measured": t1 - t0, "error_ms": (t1 - t0 - seconds[i]) * 1e3})
    drift_ms = ((round_[-1][0] - round_[0][0]) - sum(seconds)) * 1e3
    return rows, drift_ms


def stats(rows):
    errors = [r["error_ms"] for r in rows]
    if not errors:
        return None
    return {
        "n": len(errors),
        "mean": statistics.fmean(errors),
        "mean_abs": statistics.fmean(abs(e) for e in errors),
        "worst": max(errors, key=abs),
        "stdev": statistics.stdev(errors) if len(errors) > 1 else 0.0,
    }


def stats_row(name, s):
    if s is None:
        return f"| {name} | 0 | | | | |"
    return (f"| {name} | {s['n']} | {s['mean']:+.2f} | {s['mean_abs']:.2f} | {s['worst']:+.2f} "
            f"| {s['stdev']:.2f} |")


def main():
    global ADS
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--loads", default="busy")
    parser.add_argument("--programs", default="quorvane,bare")
    parser.add_argument("--ads", type=int, default=ADS, help="fewer for a quick try")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..",
                                                      "results", "timer.md"))
    args = parser.parse_args()
    ADS = args.ads
    build = os.path.abspath(args.build)
    seconds = intervals()
    restarts = sum(1 for i in range(ADS) if i == 0 or seconds[i] != seconds[i - 1])
    names = {"quorvane": "quorvane", "bare": "bench_bare_rotation"}
    points = {"view": "web view (address handed over)", "server": "HTTP server (request)"}
    summary_rows, sections, verdicts = [], [], []
    for kind in args.loads.split(","):
        for program in args.programs.split(","):
            print(f"{kind}, {program}: {sum(seconds) + seconds[0]} s of rotation", flush=True)
            results = measure(build, seconds, kind, program)
            name = names[program]
            for point, (rows, drift) in results.items():
                s_all = stats(rows)
                s_restart = stats([r for r in rows if r["restarted"]])
                s_kept = stats([r for r in rows if not r["restarted"]])
                worst = abs(s_all["worst"])
                summary_rows.append(
                    f"| {name} | {kind} | {points[point]} | {s_all['mean']:+.2f} "
                    f"| {s_all['mean_abs']:.2f} | {s_all['worst']:+.2f} | {drift:+.1f} "
                    f"| {drift / restarts:+.2f} | {s_kept['mean']:+.2f} |")
                if point == "view":
                    verdicts.append(
                        f"{name}, {kind}, at the web view: worst {worst:.1f} ms "
                        f"({'met' if worst <= GOAL_WORST_MS else 'NOT met'}), "
                        f"drift {drift:+.1f} ms ({drift / restarts:+.2f} ms a restart)")
                table = "\n".join(
                    f"| {r['ad']} | {r['interval']} | {'yes' if r['restarted'] else 'no'} "
                    f"| {r['measured']:.4f} | {r['error_ms']:+.2f} |" for r in rows)
                sections.append(f"""### {name}, {kind} machine, at the {points[point]}

| ads | n | mean | mean of abs | worst | stdev |
|---|---|---|---|---|---|
{stats_row("all", s_all)}
{stats_row("timer restarted at their start", s_restart)}
{stats_row("timer not restarted", s_kept)}

Drift after the round: {drift:+.2f} ms over {restarts} restarts.

<details><summary>Every ad</summary>

| ad | interval (s) | restart | measured (s) | error (ms) |
|---|---|---|---|---|
{table}

</details>

""")
    load_text = (f"{len(os.sched_getaffinity(0))} `yes >/dev/null` processes, one per CPU, "
                 "started before the program and running throughout")
    text = f"""# Timer benchmark (ad rotation on the real timer)

Date: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M UTC}. Machine: {harness.machine()}.
Display: Xvfb 1280x1024x24 at 96 dpi with openbox (tests/qt/with_display.sh),
QT_QUICK_BACKEND=software{", QTWEBENGINE_DISABLE_SANDBOX=1 (root)" if os.geteuid() == 0 else ""}.
Build: `{harness.shown_path(build)}`. Produced by `bench/timer/run.sh BUILD_DIR`. Busy machine: {load_text}.

## Method

A database of {ADS} ads, intervals 1 to 3 s in runs of equal values ({sum(seconds)} s in all;
{restarts} of the {ADS} advances change the interval and so restart the timer, the wrap
included, as the interval field passes through the empty text), each ad at its own address.
Every page comes from a local HTTP server (the web engine's proxy; `Cache-Control: no-store`)
that logs each request's `time.monotonic()`. Each address handed to a web view is also logged,
with the same clock, by `libbench_navigate_log.so`, preloaded into the program (LD_PRELOAD;
it wraps `QWebEngineView::setUrl`): that is the rotation's own timing, without the web engine's
way from the view to the network, which the server's times include at both ends of each ad.

An ad's display time is the time from its address to the next ad's; the expected time is its
interval. A restart counts a full period from the moment the timer is enabled again, so an ad
whose start restarted the timer may be longer by the latency of the tick that restarted it;
the drift after the round (its length minus the sum of the intervals) may grow by that much a
restart, and no more. One full round is measured, each ad once: ads 2 to 100 of the first
round and ad 1 of the second (the first showing of ad 1 starts with the web engine's start-up
and is left out). `bench_bare_rotation` runs the same rotation in a bare Qt program (a precise
1000 ms QTimer, one QWebEngineView, the same restart rule, no database) under the same load:
its figures are the share of Qt, the web engine and the machine.

## Result

{chr(10).join("- " + v for v in verdicts)}

Goal: worst error at most {GOAL_WORST_MS:.0f} ms; no drift beyond the restarts' latency.

| program | load | measured at | mean error (ms) | mean of abs | worst | drift (ms) | drift a restart | mean error without restart |
|---|---|---|---|---|---|---|---|---|
{chr(10).join(summary_rows)}

## Details

{"".join(sections)}"""
    harness.write_results(args.out, text)


if __name__ == "__main__":
    main()
