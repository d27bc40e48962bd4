#!/usr/bin/env python3
"""Timer accuracy of the ad rotation: the built program's real Qt timer over 100 ads, with every
CPU kept busy by other processes.

Usage (on a display with a window manager; run.sh provides one):
  bench/timer/timer_bench.py BUILD_DIR [--loads busy[,idle]] [--programs quorvane[,bare]]
                             [--out FILE]

The database holds 100 ads of 1 to 3 seconds, in runs of equal intervals (so that some advances
restart the timer and some do not), each ad at its own address. Every page is served by a local
HTTP server (the web engine's proxy) that logs each request's time.monotonic(). The program is
started, I AGREE is clicked, and the run lasts until the second round's second ad is requested.

An ad's measured display time is the time between the request for its page and the request
for the next ad's page; its expected time is its interval. An advance that changes the interval
restarts the timer (a full period from the moment it is enabled again), so a restarted ad may be
longer by the latency of the handler that restarted it; the wrap always restarts (the interval
field passes through the empty text). The first ad of the first round is left out: its start is
the web engine's start-up. Measured: ads 2..100 of round 1 and ad 1 of round 2 (one full round,
each ad once); the drift is that round's length minus the sum of the intervals.

The same is measured for bench_bare_rotation, the same rotation in a bare Qt program (a precise
QTimer, a QWebEngineView, the same restart rule, no database): what it shows is the share of Qt,
the web engine and the machine, and the difference is the program's own.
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
    """(time, ad index) of the ad pages, consecutive requests for the same page as one (the wrap
    hands the first ad to the banner twice)."""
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
    bin_dir = os.path.join(build, "bin")
    folder = tempfile.mkdtemp(prefix="quorvane-bench-timer.")
    server = harness.RequestLog()
    load = []
    process = None
    try:
        env = harness.web_environment(folder, server.port)
        harness.create_database(os.path.join(bin_dir, "quorvane-db"), folder,
                                description(seconds))
        if load_kind == "busy":
            load = start_load()
            time.sleep(1)
        if program == "bare":
            command = [os.path.join(bin_dir, "bench_bare_rotation"),
                       "http://ads.quorvane.test/ad-%1.html", ",".join(map(str, seconds))]
        else:
            command = [os.path.join(bin_dir, "quorvane")]
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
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
        expected_length = sum(seconds) + seconds[0]
        deadline = time.monotonic() + expected_length + 60
        while time.monotonic() < deadline:
            seen = ad_requests(server.snapshot())
            firsts = [k for k, (_, i) in enumerate(seen) if i == 1]
            if len(firsts) >= 2:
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
        shutil.rmtree(folder, ignore_errors=True)

    seen = ad_requests(server.snapshot())
    start = next(k for k, (_, i) in enumerate(seen) if i == 1)
    round_ = seen[start:start + ADS + 1]
    order = [i for _, i in round_]
    wanted = list(range(1, ADS)) + [0, 1]
    if order != wanted:
        raise RuntimeError(f"ads requested out of order: {order}")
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
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--loads", default="busy")
    parser.add_argument("--programs", default="quorvane,bare")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..",
                                                      "results", "timer.md"))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    seconds = intervals()
    restarts = sum(1 for i in range(ADS) if i == 0 or seconds[i] != seconds[i - 1])
    sections = []
    verdicts = []
    runs = [(kind, program) for kind in args.loads.split(",")
            for program in args.programs.split(",")]
    for kind, program in runs:
        print(f"{kind}, {program}: {sum(seconds) + seconds[0]} s of rotation", flush=True)
        rows, drift = measure(build, seconds, kind, program)
        name = "quorvane" if program == "quorvane" else "bench_bare_rotation"
        all_stats = stats(rows)
        restarted = stats([r for r in rows if r["restarted"]])
        kept = stats([r for r in rows if not r["restarted"]])
        worst = abs(all_stats["worst"])
        verdicts.append(f"{name}, {kind}: worst {worst:.1f} ms, drift {drift:+.1f} ms "
                        f"({'met' if worst <= GOAL_WORST_MS else 'NOT met'})")
        load_text = (f"{len(os.sched_getaffinity(0))} `yes >/dev/null` processes (one per CPU) "
                     "running throughout" if kind == "busy" else "no other load")
        table = "\n".join(
            f"| {r['ad']} | {r['interval']} | {'yes' if r['restarted'] else 'no'} "
            f"| {r['measured']:.4f} | {r['error_ms']:+.2f} |" for r in rows)
        sections.append(f"""## {name}, {kind} machine: {load_text}

Error per ad (measured display time minus interval, ms):

| ads | n | mean | mean of abs | worst | stdev |
|---|---|---|---|---|---|
{stats_row("all", all_stats)}
{stats_row("timer restarted at their start", restarted)}
{stats_row("timer not restarted", kept)}

Worst error {worst:.2f} ms (goal at most {GOAL_WORST_MS:.0f} ms: {"met" if worst <= GOAL_WORST_MS else "NOT met"}).
Drift after the round (actual total minus the sum of the intervals, {sum(seconds)} s):
**{drift:+.2f} ms** over {restarts} restarts ({drift / restarts:+.3f} ms a restart).

<details><summary>Every ad</summary>

| ad | interval (s) | restart | measured (s) | error (ms) |
|---|---|---|---|---|
{table}

</details>
""")
    text = f"""# Timer benchmark (ad rotation on the real timer)

Date: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M UTC}. Machine: {harness.machine()}.
Display: Xvfb 1280x1024x24 at 96 dpi with openbox (tests/qt/with_display.sh),
QT_QUICK_BACKEND=software{", QTWEBENGINE_DISABLE_SANDBOX=1 (root)" if os.geteuid() == 0 else ""}.
Build: `{build}`. Produced by `bench/timer/run.sh BUILD_DIR`.

Method: a database of {ADS} ads (intervals 1 to 3 s in runs of equal values, {sum(seconds)} s in
all; {restarts} of the {ADS} advances change the interval and so restart the timer, the wrap
included), each ad at its own address on a local HTTP server (the web engine's proxy, pages
sent with `Cache-Control: no-store`) that logs each request's `time.monotonic()`. After I AGREE,
an ad's display time is the time between the request for its page and the request for the
next ad's page. One full round is measured, each ad once: ads 2 to 100 of the first round and
ad 1 of the second (the first ad's first showing starts with the web engine's start-up and is
left out). Expected display time: the ad's interval; a restart adds the latency of the handler
that restarted the timer, which the restarted/not restarted split shows. The measured times
include the web engine's own delay from `Navigate` to the request, at both ends of each ad.

Result: {"; ".join(verdicts)}.

{"".join(sections)}"""
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)
    print(text)


if __name__ == "__main__":
    main()
