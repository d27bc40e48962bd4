"""Desktop notifications from the chat view, read and driven through AT-SPI and the fake
notification service's record. Run by notifications_e2e.sh once the agreement window is on
screen, once for each run of the program:
    notifications_check.py run1|run2 PROGRAM_PID REQUEST_LOG NOTIFY_LOG PAGES_DIR SERVICE_PID

The pages report what they see as requests "HOST /report?WHAT" (notification_pages/); a room
makes a notification when say.txt appears in PAGES_DIR. Every wait is bounded; a failure names
what was missing. Prints PASS lines as it goes.
"""
import json
import os
import signal
import subprocess
import sys
import time

import pyatspi

from atspi_support import (CheckFailed, application, check, children, descendants, do_action,
                           pump, showing, wait_for, window)

MAIN_CAPTION = "Quorvane - Version 1.0"
LOBBY = "lobby.localhost"
HARBOUR = "harbour.localhost"
AD = "ad.localhost"


def move_pointer(x, y):
    """Moves the pointer to (x, y) and waits until it is there. xdotool's --sync waits for a
    move, which never comes when the pointer is there already (it gives up after 15 s)."""
    out = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True,
                         text=True, check=True, timeout=10).stdout
    at = dict(line.split("=", 1) for line in out.split() if "=" in line)
    if (int(at["X"]), int(at["Y"])) != (x, y):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True, timeout=20)


def showing_buttons(win, name):
    """The showing push buttons named `name` outside the pages."""
    found = []
    stack = list(children(win))
    while stack:
        node = stack.pop()
        if node.getRoleName() == "document web":
            continue
        if node.getRoleName() == "push button" and node.name == name and showing(node):
            found.append(node)
        stack.extend(children(node))
    return found


def page_button(win, name):
    for node in descendants(win):
        if node.getRoleName() == "push button" and node.name == name and showing(node):
            return node
    raise LookupError(f"no button {name!r} in a page")


def reports(log, host):
    """What the pages of `host` reported, in order."""
    try:
        with open(log, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    prefix = f"{host} /report?"
    return [line[len(prefix):] for line in lines if line.startswith(prefix)]


def notify_calls(log):
    try:
        with open(log, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def xprop(window_id, prop):
    return subprocess.run(["xprop", "-id", window_id, prop], capture_output=True, text=True,
                          timeout=10).stdout


def demands_attention(window_id):
    return ("_NET_WM_STATE_DEMANDS_ATTENTION" in xprop(window_id, "_NET_WM_STATE")
            or "urgency" in xprop(window_id, "WM_HINTS").lower())


def active_window():
    return subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True,
                          timeout=10).stdout.strip()


def x_window(name):
    # The window's accessible object comes before the window manager has shown it.
    return wait_for(f"the window {name!r} on the display", 30,
                    lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                            f"^{name}$"], capture_output=True, text=True,
                                           timeout=10).stdout.split())[0]


def activate(window_id):
    subprocess.run(["xdotool", "windowactivate", "--sync", window_id], check=True, timeout=20)


class Run:
    def __init__(self, argv):
        self.pid = int(argv[2])
        self.log = argv[3]
        self.notify_log = argv[4]
        self.pages = argv[5]
        self.service_pid = int(argv[6])
        self.says = 0
        # No message of the run before is said again.
        if os.path.exists(os.path.join(self.pages, "say.txt")):
            os.remove(os.path.join(self.pages, "say.txt"))

    def main_window(self):
        agreement = wait_for("the agreement window", 60,
                             lambda: window(self.pid, MAIN_CAPTION + " - User Agreement"))
        agree = [b for b in descendants(agreement)
                 if b.getRoleName() == "push button" and b.name == "I AGREE"]
        check(agree, "no I AGREE button")
        do_action(agree[0], "Press")
        self.win = wait_for("the main window", 60, lambda: window(self.pid, MAIN_CAPTION))
        self.main_id = x_window(MAIN_CAPTION)
        combo = [c for c in children(self.win) if c.getRoleName() == "combo box"]
        check(len(combo) == 1, "no room list")
        self.entries = [c for c in children(combo[0]) if c.getRoleName() == "list"][0]

    def choose(self, index, host, expect_permission):
        before = len(reports(self.log, host))
        self.entries.queryTable().addRowSelection(index)
        seen = wait_for(f"{host}'s page loaded", 60,
                        lambda: reports(self.log, host)[before:])
        check(seen[0] == "permission=" + expect_permission,
              f"{host}'s page saw {seen[0]!r}, not permission={expect_permission}")
        print(f"PASS {host}: Notification.permission is {expect_permission!r} on load")

    def ask(self, host):
        before = len(reports(self.log, host))
        button = wait_for(f"{host}'s button that asks", 30,
                          lambda: page_button(self.win, "Turn on notifications"))
        # A click of the mouse, as a user's: the page asks on it.
        box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        move_pointer(box.x + box.width // 2, box.y + box.height // 2)
        subprocess.run(["xdotool", "click", "1"], check=True, timeout=20)
        return before

    def answer(self, host, before):
        return wait_for(f"{host}'s answer", 30,
                        lambda: [r for r in reports(self.log, host)[before:]
                                 if r.startswith("answer=")])[0]

    def say(self, title, body):
        self.says += 1
        path = os.path.join(self.pages, "say.txt")
        with open(path + ".new", "w", encoding="utf-8") as f:
            f.write(f"say:{title}\n{body}\n# {self.says}")
        os.replace(path + ".new", path)

    def no_bar(self, what):
        # The bar, if it came, would be on screen within this; nothing of it may show.
        pump(1.5)
        check(not showing_buttons(self.win, "Allow") and not showing_buttons(self.win, "Block"),
              f"a permission bar showed for {what}")

    def notifies(self):
        return [c for c in notify_calls(self.notify_log) if c["call"] == "Notify"]


def run1(run):
    run.main_window()
    # The ad asks as it loads: denied at once, no bar.
    answer = wait_for("the ad's answer", 60, lambda: reports(run.log, AD))
    check(answer[0] == "answer=denied", f"the ad was answered {answer[0]!r}")
    run.no_bar("the ad")
    print("PASS an ad that asks is denied with no bar")

    run.choose(0, LOBBY, "default")
    before = run.ask(LOBBY)
    allow = wait_for("the bar's Allow button", 30,
                     lambda: showing_buttons(run.win, "Allow"))
    check(len(showing_buttons(run.win, "Block")) == 1, "the bar has no Block button")
    bar_text = [n.name for n in descendants(run.win) if n.getRoleName() == "label"
                and "wants to show notifications" in (n.name or "") and showing(n)]
    check(bar_text == [f"http://{LOBBY}:{port_of(run)} wants to show notifications"],
          f"the bar says {bar_text}")
    check(not [r for r in reports(run.log, LOBBY)[before:] if r.startswith("answer=")],
          "the page was answered before the user answered")
    print(f"PASS the bar: {bar_text[0]!r}, Allow and Block named")
    if os.environ.get("QUORVANE_BAR_SCREENSHOT"):
        # The README's picture of the bar (the pointer off the page first).
        move_pointer(1270, 1010)
        pump(0.5)
        subprocess.run(["import", "-window", run.main_id, os.environ["QUORVANE_BAR_SCREENSHOT"]],
                       check=True, timeout=60)
    # From the page's button, which the click left focused, Tab goes on to Allow.
    subprocess.run(["xdotool", "key", "--clearmodifiers", "Tab"], check=True, timeout=20)
    wait_for("Allow focused after Tab from the page", 10,
             lambda: allow[0].getState().contains(pyatspi.STATE_FOCUSED))
    print("PASS Tab from the page reaches Allow")
    do_action(allow[0], "Press")
    check(run.answer(LOBBY, before) == "answer=granted", "Allow did not grant")
    wait_for("the bar gone after Allow", 10, lambda: not showing_buttons(run.win, "Allow"))
    print("PASS Allow by its name: the page is granted, the bar goes")

    # Another program's window in front, then a message in the room.
    wait_for("the main window active for the program", 10,
             lambda: run.win.getState().contains(pyatspi.STATE_ACTIVE))
    other = x_window("Another program")
    activate(other)
    wait_for("the other window active", 10, lambda: active_window() == other)
    # And the program has heard that its window is no longer the active one.
    wait_for("the main window inactive for the program", 10,
             lambda: not run.win.getState().contains(pyatspi.STATE_ACTIVE))
    check(not demands_attention(run.main_id), "the main window demands attention already")
    run.say("Mention from ada", "ada: <b>are you there?</b> & more")
    shown = wait_for("the notification at the service", 30, run.notifies)
    check(len(shown) == 1, f"{len(shown)} notifications for one message: {shown}")
    n = shown[0]
    expected = {"app_name": "Quorvane", "app_icon": "quorvane", "summary": "Mention from ada",
                # The service reads markup: the page's text is escaped, shown as it was written.
                "body": "ada: &lt;b&gt;are you there?&lt;/b&gt; &amp; more"}
    for key, value in expected.items():
        check(n[key] == value, f"the notification's {key} is {n[key]!r}, not {value!r}")
    check("default" in n["actions"], f"the notification has no default action: {n['actions']}")
    wait_for("the page told it is shown", 10, lambda: "shown" in reports(run.log, LOBBY))
    print(f"PASS the notification at the desktop's service: {n['summary']!r}, {n['body']!r}")
    wait_for("the main window demanding attention", 10, lambda: demands_attention(run.main_id))
    print("PASS the main window demands attention while another window is active")

    subprocess.run(["dbus-send", "--session", "--print-reply",
                    "--dest=org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                    "org.quorvane.test.FakeNotifications.Click", f"uint32:{n['id']}"],
                   check=True, capture_output=True, timeout=20)
    wait_for("the page told of the click", 10, lambda: "clicked" in reports(run.log, LOBBY))
    wait_for("the main window raised by the click", 10,
             lambda: active_window() == run.main_id)
    wait_for("the attention ended", 10, lambda: not demands_attention(run.main_id))
    print("PASS a click on the notification raises the main window; the attention ends")

    # Harbour asks: Block.
    run.choose(1, HARBOUR, "default")
    before = run.ask(HARBOUR)
    block = wait_for("the bar's Block button", 30, lambda: showing_buttons(run.win, "Block"))
    do_action(block[0], "Press")
    check(run.answer(HARBOUR, before) == "answer=denied", "Block did not deny")
    count = len(run.notifies())
    run.say("From the harbour", "should reach no one")
    wait_for("the blocked page's attempt", 10,
             lambda: "refused" in reports(run.log, HARBOUR) or "error" in reports(run.log, HARBOUR)
             or "made" in reports(run.log, HARBOUR))
    pump(1.5)
    check(len(run.notifies()) == count, "a blocked site's notification reached the service")
    print("PASS Block by its name: the page is denied, its notification reaches no one")
    check(not [c for c in run.notifies() if c["summary"] == "Ad title"],
          "the ad's notification reached the service")

    # Back in the lobby, a notification left on screen as the program ends (which it must end
    # cleanly with, as the run's end checks).
    run.choose(0, LOBBY, "granted")
    run.say("Still there", "left on screen")
    wait_for("the notification left on screen", 30,
             lambda: [c for c in run.notifies() if c["summary"] == "Still there"])
    print("PASS the allowed room notifies again after another room")


def run2(run):
    run.main_window()
    run.choose(0, LOBBY, "granted")
    before = run.ask(LOBBY)
    check(run.answer(LOBBY, before) == "answer=granted", "the Allow was not kept")
    run.no_bar(LOBBY)
    run.choose(1, HARBOUR, "denied")
    before = run.ask(HARBOUR)
    check(run.answer(HARBOUR, before) == "answer=denied", "the Block was not kept")
    run.no_bar(HARBOUR)
    print("PASS the answers kept between runs: granted and denied, no bar")

    # A service that takes the calls and never answers (stopped), then none at all: nothing
    # holds the program up, and no window of its own opens.
    def goes_on(what, title):
        run.choose(0, LOBBY, "granted")
        before = len(reports(run.log, LOBBY))
        started = time.monotonic()
        run.say(title, what)
        wait_for("the page's notification made", 10,
                 lambda: "made" in reports(run.log, LOBBY)[before:])
        run.choose(1, HARBOUR, "denied")
        took = time.monotonic() - started
        windows = [w.name for w in children(application(run.pid)) if showing(w)]
        check(windows == [MAIN_CAPTION], f"the program shows {windows}")
        print(f"PASS {what}: nothing holds up (the next room in {took:.1f} s), no window opens")

    os.kill(run.service_pid, signal.SIGSTOP)
    goes_on("a notification service that never answers", "Nobody answers")
    os.kill(run.service_pid, signal.SIGKILL)
    wait_for("the service gone", 10, lambda: not os.path.exists(f"/proc/{run.service_pid}")
             or open(f"/proc/{run.service_pid}/stat").read().split()[2] == "Z")
    calls_before = len(notify_calls(run.notify_log))
    goes_on("no notification service", "Nobody to show this")
    late = notify_calls(run.notify_log)[calls_before:]
    check(not late, f"calls reached the stopped service: {late}")


def port_of(run):
    return os.environ["QUORVANE_TEST_PORT"]


def main():
    run = Run(sys.argv)
    try:
        {"run1": run1, "run2": run2}[sys.argv[1]](run)
    except CheckFailed as error:
        print(f"FAIL {error}", file=sys.stderr)
        if os.environ.get("QUORVANE_TEST_SCREENSHOT"):
            subprocess.run(["import", "-window", "root", os.environ["QUORVANE_TEST_SCREENSHOT"]],
                           timeout=30)
        calls = notify_calls(run.notify_log)
        print(f"  calls at the notification service: {calls}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
