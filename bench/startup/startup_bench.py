#!/usr/bin/env python3
"""Start-up benchmark of the program against bare Qt programs, as whole processes.

Usage (on a display with a window manager; run.sh provides one):
  bench/startup/startup_bench.py BUILD_DIR [--runs N] [--out FILE]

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
The runs of the two programs alternate, so that a noisy machine hurts both alike.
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
GOAL_FIRST_AD = 1.10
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
    """(ms to the page's request, ms to its load) after the click."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        window = harness.find_window(window_title, process)
        if window is None:
            raise RuntimeError(f"{command[0]}: no window '{window_title}'")
        # Let the start-up finish (caret, focus, idle event loop) before the click.
        time.sleep(1.0)
        subprocess.run(["xdotool", "mousemove", "--window", window, str(harness.AGREE_X),
                        str(harness.AGREE_Y)], check=True)
        time.sleep(0.3)
        clicked = time.monotonic()
        subprocess.run(["xdotool", "click", "1"], check=True)
        request = server.wait_for(lambda r: r[0] >= clicked and r[2] == path, 60)
        if request is None:
            raise RuntimeError(f"{command[0]}: {path} was not requested")
        loaded = server.wait_for(lambda r: r[0] >= clicked and r[2] == "/loaded" + path, 60)
        if loaded is None:
            raise RuntimeError(f"{command[0]}: {path} did not report its load")
        time.sleep(0.5)
        return (request[0] - clicked) * 1e3, (loaded[0] - clicked) * 1e3
    finally:
        harness.end_process_tree(process)
        time.sleep(0.3)


def row(name, s):
    return (f"| {name} | {s['median']:.1f} | {s['mean']:.1f} | {s['min']:.1f} | {s['p10']:.1f} "
            f"| {s['p90']:.1f} | {s['max']:.1f} | {s['stdev']:.1f} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..",
                                                      "results", "startup.md"))
    args = parser.parse_args()
    bin_dir = os.path.join(os.path.abspath(args.build), "bin")
    quorvane = os.path.join(bin_dir, "quorvane")
    tool = os.path.join(bin_dir, "quorvane-db")
    watch = os.path.join(bin_dir, "bench_paint_watch")
    bare_widgets = os.path.join(bin_dir, "bench_bare_widgets")
    bare_webview = os.path.join(bin_dir, "bench_bare_webview")

    folder = tempfile.mkdtemp(prefix="quorvane-bench-startup.")
    server = harness.RequestLog()
    try:
        env = harness.web_environment(folder, server.port)
        paint = {"quorvane": [], "bare": []}
        first_ad = {"quorvane": [], "bare": []}
        first_ad_loaded = {"quorvane": [], "bare": []}
        # One unmeasured run each, so that both start from warm file caches.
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
        programs = {
            "quorvane": ([quorvane], "Quorvane - Version 1\\.0 - User Agreement"),
            "bare": ([bare_webview, FIRST_AD], "Bare QWebEngineView - Button"),
        }
        for command, title in programs.values():
            harness.create_database(tool, folder, description())
            click_to_first_ad(command, title, env, server, "/first-ad.html")
        for i in range(args.runs):
            for name, (command, title) in programs.items():
                harness.create_database(tool, folder, description())
                requested, loaded = click_to_first_ad(command, title, env, server,
                                                      "/first-ad.html")
                first_ad[name].append(requested)
                first_ad_loaded[name].append(loaded)
            print(f"first ad {i + 1}/{args.runs}: quorvane {first_ad['quorvane'][-1]:.1f} / "
                  f"{first_ad_loaded['quorvane'][-1]:.1f} ms, bare {first_ad['bare'][-1]:.1f} / "
                  f"{first_ad_loaded['bare'][-1]:.1f} ms (requested / loaded)", flush=True)
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)

    p = {k: harness.summary(v) for k, v in paint.items()}
    a = {k: harness.summary(v) for k, v in first_ad.items()}
    loaded = {k: harness.summary(v) for k, v in first_ad_loaded.items()}
    paint_ratio = p["quorvane"]["median"] / p["bare"]["median"]
    ad_ratio = a["quorvane"]["median"] / a["bare"]["median"]
    loaded_ratio = loaded["quorvane"]["median"] / loaded["bare"]["median"]
    header = ("| program | median | mean | min | p10 | p90 | max | stdev |\n"
              "|---|---|---|---|---|---|---|---|")
    text = f"""# Start-up benchmark

Date: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M UTC}. Machine: {harness.machine()}.
Display: Xvfb 1280x1024x24 at 96 dpi with openbox (tests/qt/with_display.sh),
QT_QUICK_BACKEND=software{", QTWEBENGINE_DISABLE_SANDBOX=1 (root)" if os.geteuid() == 0 else ""}.
Build: `{os.path.abspath(args.build)}`. {args.runs} runs of each program, alternating; one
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

Ratio of medians: **{paint_ratio:.3f}** (goal at most {GOAL_PAINT}: {"met" if paint_ratio <= GOAL_PAINT else "NOT met"}).

## 2. I AGREE to the first ad page loaded (ms)

From the xdotool click on I AGREE (the time taken just before the click is sent) to the first
ad page's load event, as the local HTTP server (the web engine's proxy) sees it: every page it
sends asks for `/loaded<its path>` once loaded. Baseline: `bench_bare_webview`, a maximized
window with one button at I AGREE's place whose click hides it, opens a maximized window with a
QWebEngineView of the banner's size and loads the same page. Each run starts a new process and
waits 1 s after its window appears before the click; the two programs alternate.

{header}
{row("quorvane (I AGREE)", loaded["quorvane"])}
{row("bare QWebEngineView", loaded["bare"])}

Ratio of medians: **{loaded_ratio:.3f}** (goal at most {GOAL_FIRST_AD}: {"met" if loaded_ratio <= GOAL_FIRST_AD else "NOT met"}).

The same runs, to the server receiving the first ad page's request (the earlier, stricter
point; from request to load it is the web engine's work: the response, the renderer, the parse):

{header}
{row("quorvane (I AGREE)", a["quorvane"])}
{row("bare QWebEngineView", a["bare"])}

Ratio of medians: **{ad_ratio:.3f}**.
"""
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)
    print(text)


if __name__ == "__main__":
    main()
