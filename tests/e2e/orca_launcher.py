"""Starts Debian's Orca (/usr/bin/orca, unchanged) on this session bus only.

Orca refuses to start while any other process of the same user is named "orca", whatever
session bus it serves, and names itself "orca". Tests of other work trees may run their own
Orca on their own private buses at the same time, under the same user: this launcher runs
Orca's own start-up with two changes. Orca refuses to start only if another Orca serves this
session bus (DBUS_SESSION_BUS_ADDRESS), and it names its process "orca-e2e", so that it is
never taken for another user's or test's Orca, and never ends or blocks one.
    orca_launcher.py ORCA_ARGUMENTS...
"""
import os
import sys

ORCA = "/usr/bin/orca"
PROCESS_NAME = "orca-e2e"


def orcas_on_this_bus():
    bus = os.environ.get("DBUS_SESSION_BUS_ADDRESS", "")
    entry = ("DBUS_SESSION_BUS_ADDRESS=" + bus).encode()
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            with open(f"/proc/{pid}/comm", encoding="utf-8") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if name in ("orca", PROCESS_NAME) and entry in environment:
            found.append(int(pid))
    return found


def name_process(name):
    import ctypes
    sys.argv[0] = name
    buffer = ctypes.create_string_buffer(name.encode())
    ctypes.CDLL("libc.so.6").prctl(15, buffer, 0, 0, 0)  # PR_SET_NAME
    return True


def main():
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("orca_launcher.py: no DBUS_SESSION_BUS_ADDRESS", file=sys.stderr)
        return 1
    if "--replace" in sys.argv or "-r" in sys.argv:
        print("orca_launcher.py: --replace would end other Orcas", file=sys.stderr)
        return 2
    with open(ORCA, encoding="utf-8") as f:
        source = f.read()
    namespace = {"__name__": "orca_launcher", "__file__": ORCA}
    exec(compile(source, ORCA, "exec"), namespace)
    namespace["otherOrcas"] = orcas_on_this_bus
    namespace["setProcessName"] = lambda _name: name_process(PROCESS_NAME)
    return namespace["main"]()


if __name__ == "__main__":
    sys.exit(main())
