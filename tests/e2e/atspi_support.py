"""What the end-to-end checks that drive the program through AT-SPI (pyatspi) share: checks
that fail with a message, waiting while the bus's events are delivered, and finding the
program's application, windows and their parts."""

import time

import pyatspi
from gi.repository import GLib


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def pump(seconds):
    """Delivers the AT-SPI events that have come, for `seconds`."""
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(what, timeout, probe):
    """Polls probe() until it returns something true, for at most timeout seconds. A probe
    that raises (LookupError, or a D-Bus error while the program is busy) is tried again."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        pump(0)
        try:
            value = probe()
            if value:
                return value
        except Exception as error:
            last_error = error
        pump(0.1)
    raise CheckFailed(f"{what} (after {timeout} s){': ' + str(last_error) if last_error else ''}")


def children(acc):
    return [c for c in (acc.getChildAtIndex(i) for i in range(acc.childCount)) if c is not None]


def descendants(acc, into_documents=True):
    stack = list(reversed(children(acc)))
    while stack:
        node = stack.pop()
        yield node
        if into_documents or node.getRoleName() != "document web":
            stack.extend(reversed(children(node)))


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def action_names(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def do_action(acc, name):
    names = action_names(acc)
    check(name in names, f"{acc.getRoleName()} {acc.name!r} has no action {name!r}: {names}")
    check(acc.queryAction().doAction(names.index(name)), f"action {name!r} on {acc.name!r} failed")


def application(pid):
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app.get_process_id() == pid:
            return app
    raise LookupError(f"no application of process {pid} on the accessibility bus")


def window(pid, caption):
    for w in children(application(pid)):
        if w.name == caption and showing(w):
            return w
    raise LookupError(f"no showing window {caption!r}")
