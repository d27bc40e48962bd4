"""A desktop notification service for the tests: org.freedesktop.Notifications on the session
bus, recording every call to it, one JSON object a line, in LOG_FILE. It says it reads markup
and has actions, as the common desktops' services do. A test clicks a notification as a user
would with `Click(id)` on its interface org.quorvane.test.FakeNotifications: the service then
sends ActionInvoked(id, "default") and closes it.
    fake_notifications.py LOG_FILE READY_FILE
READY_FILE is written once the name is owned.
"""
import json
import sys

from gi.repository import Gio, GLib

INTROSPECTION = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
  <interface name="org.quorvane.test.FakeNotifications">
    <method name="Click"><arg type="u" direction="in"/></method>
  </interface>
</node>
"""
PATH = "/org/freedesktop/Notifications"
INTERFACE = "org.freedesktop.Notifications"

log_file, ready_file = sys.argv[1], sys.argv[2]
node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
state = {"next_id": 1}


def record(entry):
    with open(log_file, "a", encoding="utf-8") as log:
        log.write(json.dumps(entry) + "\n")


def emit(connection, name, params):
    connection.emit_signal(None, PATH, INTERFACE, name, params)


def on_call(connection, sender, path, interface, method, params, invocation):
    args = params.unpack()
    if method == "GetCapabilities":
        record({"call": method})
        invocation.return_value(GLib.Variant("(as)", (["body", "body-markup", "actions"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("fake", "quorvane-tests", "1", "1.2")))
    elif method == "Notify":
        app_name, replaces_id, app_icon, summary, body, actions, hints, timeout = args
        notification_id = replaces_id or state["next_id"]
        if not replaces_id:
            state["next_id"] += 1
        record({"call": method, "id": notification_id, "app_name": app_name,
                "replaces_id": replaces_id, "app_icon": app_icon, "summary": summary,
                "body": body, "actions": actions, "hints": {k: str(v) for k, v in hints.items()},
                "timeout": timeout})
        invocation.return_value(GLib.Variant("(u)", (notification_id,)))
    elif method == "CloseNotification":
        record({"call": method, "id": args[0]})
        invocation.return_value(None)
        emit(connection, "NotificationClosed", GLib.Variant("(uu)", (args[0], 3)))
    elif method == "Click":
        record({"call": method, "id": args[0]})
        invocation.return_value(None)
        emit(connection, "ActionInvoked", GLib.Variant("(us)", (args[0], "default")))
        emit(connection, "NotificationClosed", GLib.Variant("(uu)", (args[0], 2)))


def on_bus(connection, name):
    for interface in node.interfaces:
        connection.register_object(PATH, interface, on_call, None, None)


def on_name(connection, name):
    with open(ready_file, "w", encoding="utf-8") as ready:
        ready.write("ready\n")


def on_lost(connection, name):
    sys.exit(f"fake_notifications.py: could not own {name}")


Gio.bus_own_name(Gio.BusType.SESSION, INTERFACE, Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                 on_lost)
GLib.MainLoop().run()
