#!/usr/bin/env python3
"""Start-up benchmark of the program against bare Qt programs, as whole processes.

Usage (on a display with a window manager; run.sh provides one):
  bench/startup/startup_bench.py BUILD_DIR [--runs N] [--out FILE] [--before BUILD]

1. Exec to the first window painted: the program (agreement window) against bench_bare_widgets
   (a maximized QWidget with a QPlainTextEdit and two buttons at the same places, the same
   text). Both are timed by the same outside watcher, bench_paint_watch: from just before the
   exec to the first screen grab from which the screen stays at its final picture.
2. Click to the first ad page requested and loaded: from the click on I AGREE to the local HTTP
   server receiving the request for the first ad page, and to the page reporting its load
   event (every page the server sends asks for /loaded<its path> once loaded), against
   bench_bare_webview, whose button (at I AGREE's place) creates a QWebEngineView and loads the
   same page. The click is xdotool's, the time is taken just before it is sent; the server's
   times are on the same clock.
   Both wait READING_S (the user reading the agreement) between the window's appearance and
   the click. Just before the click, the PSS of the program's whole process tree.
3. I DISAGREE to the program's end (its exit, and the last process it started gone), clicked
   while the web engine warms up (WARMING_S after the window appears) and once it is warm.
4. The GUI thread's longest stall from the agreement window's first paint until the web engine
   is warm (bench_gui_stalls: the program itself with a 2 ms timer; a late tick is a stall).
With --before BUILD, the program of another build (the one before a change) joins the runs of
2 and 3. The runs of the programs alternate, so that a noisy machine hurts them alike.
"""

import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

GOAL_PAINT = 1.15
GOAL_FIRST_AD_REQUESTED = 0.5
GOAL_STALL_MS = 50
READING_S = 2.0
WARMING_S = 0.12
AGREEMENT = ("Benchmark agreement.\r\nBy using this program you agree to the terms below.\r\n"
             + "\r\n".join(f"{i}. A term of the agreement that takes one line." for i in
                           range(1, 31)))
FIRST_AD = "http://ads.quorvane.test/first-ad.html"


def description():
    return {
        "agreement": AGREEMENT,
        "accepted": False,
        "ads": [{"url": FIRST_AD, "seconds": 30},
                {"url": "http://ads.quorvane.test/second-ad.html", "seconds": 30}],
        "rooms": [{"name": "Lobby", "url": "http://rooms.quorvane.test/lobby.html"}],
    }


def paint_time(watch, command, env):
    out = subprocess.run([watch, "--", *command], env=env, capture_output=True, text=True,
                         timeout=120)
    m = re.search(r"painted_ms=([0-9.]+)", out.stdout)
    if out.returncode != 0 or not m:
        raise RuntimeError(f"{command[0]}: {out.stderr.strip()}")
    return float(m.group(1))


def click_to_first_ad(command, window_title, env, server, path):
    """(ms to the page's request, ms to its load) after the click, and the (PSS, private)
    memory (KiB) of the process tree just before it."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        window = harness.find_window(window_title, process)
        if window is None:
            raise RuntimeError(f"{command[0]}: no window '{window_title}'")
        appeared = time.monotonic()
        # The user reads the agreement, then moves the mouse to the button.
        time.sleep(READING_S - 0.3)
        subprocess.run(["xdotool", "mousemove", "--window", window, str(harness.AGREE_X),
                        str(harness.AGREE_Y)], check=True)
        memory = harness.memory_kib(process.pid)
        time.sleep(max(0.0, appeared + READING_S - time.monotonic()))
        clicked = time.monotonic()
        subprocess.run(["xdotool", "click", "1"], check=True)
        request = server.wait_for(lambda r: r[0] >= clicked and r[2] == path, 60)
        if request is None:
            raise RuntimeError(f"{command[0]}: {path} was not requested")
        loaded = server.wait_for(lambda r: r[0] >= clicked and r[2] == "/loaded" + path, 60)
        if loaded is None:
            raise RuntimeError(f"{command[0]}: {path} did not report its load")
        time.sleep(0.5)
        return (request[0] - clicked) * 1e3, (loaded[0] - clicked) * 1e3, memory
    finally:
        harness.end_process_tree(process)
        time.sleep(0.3)


def disagree_to_end(command, env, wait_s):
    """(ms to the program's exit, ms until every process it started is gone, web engine
    processes at the click) for I DISAGREE clicked wait_s after the window appears."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        window = harness.find_window("Quorvane - Version 1\\.0 - User Agreement", process)
        if window is None:
            raise RuntimeError(f"{command[0]}: no agreement window")
        appeared = time.monotonic()
        subprocess.run(["xdotool", "mousemove", "--window", window, str(harness.DISAGREE_X),
                        str(harness.DISAGREE_Y)], check=True)
        time.sleep(max(0.0, appeared + wait_s - time.monotonic()))
        family = harness.descendants(process.pid)
        engine = harness.web_engine_processes(process.pid)
        clicked = time.monotonic()
        # Not waited for: xdotool itself takes about 100 ms to return after the click.
        clicker = subprocess.Popen(["xdotool", "click", "1"])
        process.wait(60)
        exited = time.monotonic()
        deadline = exited + 60
        while any(harness._alive(p) for p in family):
            if time.monotonic() > deadline:
                raise RuntimeError(f"{command[0]}: processes left after I DISAGREE")
            time.sleep(0.002)
        gone = time.monotonic()
        clicker.wait(60)
        return (exited - clicked) * 1e3, (gone - clicked) * 1e3, engine
    finally:
        harness.end_process_tree(process)
        time.sleep(0.3)


def gui_stalls(stalls, database, env):
    """(longest GUI-thread stall in ms, stalls over GOAL_STALL_MS, ms from paint to warm)."""
    out = subprocess.run([stalls, database], env=env, capture_output=True, text=True,
                         timeout=120)
    values = dict(re.findall(r"(\w+)=([0-9.\-]+)", out.stdout))
    if out.returncode != 0 or "longest_ms" not in values:
        raise RuntimeError(f"{stalls}: {out.stderr.strip()}")
    return float(values["longest_ms"]), int(values["over_50ms"]), float(values["warm_ms"])


def row(name, s):
    return (f"| {name} | {s['median']:.1f} | {s['mean']:.1f} | {s['min']:.1f} | {s['p10']:.1f} "
            f"| {s['p90']:.1f} | {s['max']:.1f} | {s['stdev']:.1f} |")


def ratio_line(name, value, goal=None, better="at most"):
    verdict = ""
    if goal is not None:
        verdict = f" (goal {better} {goal}: {'met' if value <= goal else 'NOT met'})"
    return f"{name}: **{value:.3f}**{verdict}."


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--before", help="a build of the program before a change, to compare")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..",
                                                      "results", "startup.md"))
    args = parser.parse_args()
    bin_dir = os.path.join(os.path.abspath(args.build), "bin")
    quorvane = os.path.join(bin_dir, "quorvane")
    tool = os.path.join(bin_dir, "quorvane-db")
    watch = os.path.join(bin_dir, "bench_paint_watch")
    bare_widgets = os.path.join(bin_dir, "bench_bare_widgets")
    bare_webview = os.path.join(bin_dir, "bench_bare_webview")
    stalls = os.path.join(bin_dir, "bench_gui_stalls")
    before = (os.path.join(os.path.abspath(args.before), "bin", "quorvane") if args.before
              else None)
    started = datetime.datetime.now(datetime.timezone.utc)

    folder = tempfile.mkdtemp(prefix="quorvane-bench-startup.")
    server = harness.RequestLog()
    agreement_title = "Quorvane - Version 1\\.0 - User Agreement"
    programs = {"quorvane": ([quorvane], agreement_title),
                "bare": ([bare_webview, FIRST_AD], "Bare QWebEngineView - Button")}
    if before:
        programs["before"] = ([before], agreement_title)
    ending = {"quorvane warming": ([quorvane], WARMING_S), "quorvane warm": ([quorvane], READING_S)}
    if before:
        ending["before, early"] = ([before], WARMING_S)
        ending["before, late"] = ([before], READING_S)
    paint = {"quorvane": [], "bare": []}
    first_ad = {k: [] for k in programs}
    first_ad_loaded = {k: [] for k in programs}
    pss = {k: [] for k in programs}
    private = {k: [] for k in programs}
    exit_ms = {k: [] for k in ending}
    gone_ms = {k: [] for k in ending}
    engine_at_click = {k: [] for k in ending}
    stall = {"longest": [], "over": [], "warm": []}
    try:
        env = harness.web_environment(folder, server.port)
        # One unmeasured run each, so that all start from warm file caches.
        harness.create_database(tool, folder, description())
        paint_time(watch, [quorvane], env)
        paint_time(watch, [bare_widgets, AGREEMENT.replace("\r\n", "\n")], env)
        for i in range(args.runs):
            harness.create_database(tool, folder, description())
            paint["quorvane"].append(paint_time(watch, [quorvane], env))
            paint["bare"].append(paint_time(watch, [bare_widgets, AGREEMENT.replace("\r\n", "\n")],
                                            env))
            print(f"paint {i + 1}/{args.runs}: quorvane {paint['quorvane'][-1]:.1f} ms, "
                  f"bare {paint['bare'][-1]:.1f} ms", flush=True)
        for command, title in programs.values():
            harness.create_database(tool, folder, description())
            click_to_first_ad(command, title, env, server, "/first-ad.html")
        for i in range(args.runs):
            for name, (command, title) in programs.items():
                harness.create_database(tool, folder, description())
                requested, loaded, (kib, private_kib) = click_to_first_ad(
                    command, title, env, server, "/first-ad.html")
                first_ad[name].append(requested)
                first_ad_loaded[name].append(loaded)
                pss[name].append(kib / 1024)
                private[name].append(private_kib / 1024)
            print(f"first ad {i + 1}/{args.runs}: " + ", ".join(
                f"{k} {first_ad[k][-1]:.1f} / {first_ad_loaded[k][-1]:.1f} ms "
                f"{pss[k][-1]:.0f} / {private[k][-1]:.0f} MiB" for k in programs) +
                " (requested / loaded, PSS / private)",
                flush=True)
        for i in range(args.runs):
            for name, (command, wait_s) in ending.items():
                harness.create_database(tool, folder, description())
                exited, gone, engine = disagree_to_end(command, env, wait_s)
                exit_ms[name].append(exited)
                gone_ms[name].append(gone)
                engine_at_click[name].append(engine)
            print(f"I DISAGREE {i + 1}/{args.runs}: " + ", ".join(
                f"{k} {exit_ms[k][-1]:.1f} / {gone_ms[k][-1]:.1f} ms" for k in ending) +
                " (exit / all gone)", flush=True)
        database = harness.create_database(tool, folder, description())
        for i in range(args.runs):
            longest, over, warm = gui_stalls(stalls, database, env)
            stall["longest"].append(longest)
            stall["over"].append(over)
            stall["warm"].append(warm)
            print(f"stalls {i + 1}/{args.runs}: longest {longest:.1f} ms, warm at {warm:.1f} ms",
                  flush=True)
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)

    p = {k: harness.summary(v) for k, v in paint.items()}
    a = {k: harness.summary(v) for k, v in first_ad.items()}
    loaded = {k: harness.summary(v) for k, v in first_ad_loaded.items()}
    memory = {k: harness.summary(v) for k, v in pss.items()}
    private_memory = {k: harness.summary(v) for k, v in private.items()}
    ex = {k: harness.summary(v) for k, v in exit_ms.items()}
    gone = {k: harness.summary(v) for k, v in gone_ms.items()}
    longest = harness.summary(stall["longest"])
    warm = harness.summary(stall["warm"])
    paint_ratio = p["quorvane"]["median"] / p["bare"]["median"]
    ad_ratio = a["quorvane"]["median"] / a["bare"]["median"]
    loaded_ratio = loaded["quorvane"]["median"] / loaded["bare"]["median"]
    header = ("| program | median | mean | min | p10 | p90 | max | stdev |\n"
              "|---|---|---|---|---|---|---|---|")
    names = {"quorvane": "quorvane (I AGREE)", "bare": "bare QWebEngineView",
             "before": "quorvane before (I AGREE)"}
    before_note = f" Before: `{harness.shown_path(args.before)}`." if before else ""

    def rows(table, label):
        return "\n".join(row(label[k], v) for k, v in table.items())

    def before_ratio(table, what):
        if "before" not in table:
            return ""
        r = table["quorvane"]["median"] / table["before"]["median"]
        return f"\nAgainst the build before, {what}: **{r:.3f}**.\n"

    memory_names = {"quorvane": "quorvane", "bare": "bare QWebEngineView (button only)",
                    "before": "quorvane before"}
    memory_note = ""
    if "before" in memory:
        cost = memory["quorvane"]["median"] - memory["before"]["median"]
        private_cost = private_memory["quorvane"]["median"] - private_memory["before"]["median"]
        memory_note = (f"\nThe warm web engine costs {cost:.1f} MiB of PSS and {private_cost:.1f} "
                       "MiB of private memory (differences of the medians) while the agreement "
                       "shows.\n")
    stalled_runs = sum(1 for o in stall["over"] if o > 0)
    warming = engine_at_click["quorvane warming"]
    warming_count = f"{sum(1 for e in warming if e > 0)} of {len(warming)}"
    text = f"""# Start-up benchmark

Date: {started:%Y-%m-%d %H:%M} UTC. Machine: {harness.machine()}.
Display: Xvfb 1280x1024x24 at 96 dpi with openbox (tests/qt/with_display.sh),
QT_QUICK_BACKEND=software{", QTWEBENGINE_DISABLE_SANDBOX=1 (root)" if os.geteuid() == 0 else ""}.
Build: `{harness.shown_path(args.build)}`.{before_note} {args.runs} runs of each, alternating; one
unmeasured run of each first. Produced by `bench/startup/run.sh BUILD_DIR`.

## 1. Exec to the first window painted (ms)

The same outside watcher (`bench_paint_watch`) starts each program and grabs the whole screen
(MIT-SHM) every 4 ms; "painted" is the first grab from which the screen stays at its final
picture (at most 0.2 % of a 4-pixel grid differing, which lets the caret blink), the final
picture being the one that held for 1.5 s. Neither program knows it is being timed. Baseline:
`bench_bare_widgets`, a maximized QWidget with a QPlainTextEdit and two QPushButtons at the
agreement window's places, showing the same agreement text.

{header}
{row("quorvane (agreement window)", p["quorvane"])}
{row("bare Qt Widgets window", p["bare"])}

{ratio_line("Ratio of medians", paint_ratio, GOAL_PAINT)}

## 2. I AGREE to the first ad page requested, and loaded (ms)

From the xdotool click on I AGREE (the time taken just before the click is sent) to the local
HTTP server (the web engine's proxy) receiving the request for the first ad page, and to the
page's load event (every page it sends asks for `/loaded<its path>` once loaded). Baseline:
`bench_bare_webview`, a maximized window with one button at I AGREE's place whose click hides
it, opens a maximized window with a QWebEngineView of the banner's size and loads the same page.
Each run starts a new process; the click comes {READING_S:.0f} s after its window appears (the
user reading the agreement); the programs alternate.

Requested:

{header}
{rows(a, names)}

{ratio_line("Ratio of medians to the bare program", ad_ratio, GOAL_FIRST_AD_REQUESTED)}
{before_ratio(a, "requested")}
Loaded:

{header}
{rows(loaded, names)}

{ratio_line("Ratio of medians to the bare program", loaded_ratio)}
{before_ratio(loaded, "loaded")}
## 3. Memory while the agreement window shows (MiB)

PSS of the program's whole process tree (the program and every web engine process it started;
each shared page counted in shares among all the processes that map it), read just before the
click of part 2, while the agreement window has been shown for about {READING_S - 0.3:.1f} s. The
bare program at that moment shows its button only and has not touched the web engine. A
shared library's pages are shared with every other program on the machine that maps it, so
PSS moves with what else runs (on a busy machine, other programs with Qt and Qt WebEngine).

{header}
{rows(memory, memory_names)}

Private memory of the same trees (pages that one process alone maps; unlike PSS, it does not
move with what else runs on the machine):

{header}
{rows(private_memory, memory_names)}
{memory_note}
## 4. I DISAGREE to the end of the program (ms)

From the click on I DISAGREE to the program's exit, and to the last process it started gone
(the web engine's included). Clicked {WARMING_S * 1e3:.0f} ms after the agreement window appears
(the engine warming up; its processes had started at the click in {warming_count}
runs) and {READING_S:.0f} s after it (the engine warm).

To the exit:

{header}
{rows(ex, {k: k for k in ex})}

To the last process gone:

{header}
{rows(gone, {k: k for k in gone})}

## 5. The GUI thread while the engine warms up (ms)

`bench_gui_stalls`: the program itself (its platform, its core, its web module) on the same
database, with a 2 ms precise timer from the agreement window's first paint until the warm-up is
over and 0.5 s more. The longest gap between two ticks is the longest that a key press or a
scroll would have waited.

{header}
{row("longest stall", longest)}
{row("first paint to warm", warm)}

Runs with a stall over {GOAL_STALL_MS} ms: {stalled_runs} of {len(stall["over"])} (goal: none).
"""
    harness.write_results(args.out, text)


if __name__ == "__main__":
    main()
