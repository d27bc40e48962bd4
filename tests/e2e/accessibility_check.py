"""What a screen reader finds in the running program, read and driven through AT-SPI.

Run by accessibility_e2e.sh once the agreement window is on screen:
    accessibility_check.py PROGRAM_PID DESCRIPTION_JSON REQUEST_LOG INSTRUCTIONS_HOST

1. The agreement window: the agreement text is named and described and reads back through the
   Text interface; both buttons are named and can be pressed by their action; every other
   control is neither showing nor focusable and has no parts (the covered navigation bar).
2. I AGREE by its action opens the main window.
3. The main window: the banner, the chat view and the room list are named and described, the
   list also by its label; the hidden controls are neither showing nor focusable, and nothing
   that is not on screen announced a text change while the window loaded; both pages
   show their headings, and the chat page its link and input; the focus starts on the
   banner, and Shift+Tab from there reaches the room list.
4. Rooms chosen through AT-SPI load, each time, as a click in the open list does: by selecting
   the entry in the closed list, by the entry's action, and by the action in the open list.

Every wait is bounded; a failure names what was missing. Prints PASS lines as it goes.
"""
import json
import subprocess
import sys

import pyatspi

from atspi_support import (CheckFailed, action_names, check, children, descendants, do_action,
                           pump, wait_for, window)

AGREEMENT_CAPTION = "Quorvane - Version 1.0 - User Agreement"
MAIN_CAPTION = "Quorvane - Version 1.0"
# Roles of what a user operates or reads as a control (outside the pages, whose content is the
# pages' own business).
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "text", "entry",
    "password text", "combo box", "list", "list item", "scroll bar", "slider", "spin button",
    "label", "link", "menu item", "page tab",
}


def states(acc):
    s = acc.getState()
    return {
        "showing": s.contains(pyatspi.STATE_SHOWING),
        "focusable": s.contains(pyatspi.STATE_FOCUSABLE),
    }


def focused(acc):
    return acc.getState().contains(pyatspi.STATE_FOCUSED)


def describe(acc):
    return f"{acc.getRoleName()} {acc.name!r}"


def only_child(parent, role, name=None):
    found = [c for c in children(parent)
             if c.getRoleName() == role and (name is None or c.name == name)]
    check(len(found) == 1,
          f"{describe(parent)} has {len(found)} {role} children named {name!r}, "
          f"not one: {[describe(c) for c in children(parent)]}")
    return found[0]


def no_showing_unnamed_control(win):
    unnamed = [describe(a) for a in descendants(win, into_documents=False)
               if a.getRoleName() in CONTROL_ROLES and not a.name and states(a)["showing"]]
    check(not unnamed, f"showing controls without a name in {win.name!r}: {unnamed}")


def unseen_apart_from(win, seen):
    """Every child of the window but those named in `seen` is neither showing nor focusable and
    has no parts a screen reader could walk into."""
    for c in children(win):
        # The chat view's announcement of a page loaded is for the screen reader alone.
        if c.name in seen or c.getRoleName() == "notification":
            continue
        s = states(c)
        check(not s["showing"] and not s["focusable"] and c.childCount == 0,
              f"{describe(c)} in {win.name!r} is showing={s['showing']} "
              f"focusable={s['focusable']} with {c.childCount} parts")


def named_with_description(parent, role, name):
    acc = only_child(parent, role, name)
    check(acc.description, f"{describe(acc)} has no description")
    check(states(acc)["showing"], f"{describe(acc)} is not showing")
    return acc


def page_has_heading(view, heading):
    doc = only_child(view, "document web")
    names = [a.name for a in descendants(doc) if a.getRoleName() == "heading"]
    check(heading in names, f"{view.name!r} has headings {names}, not {heading!r}")
    return doc


def requests(log, line):
    with open(log, encoding="utf-8") as f:
        return sum(1 for entry in f if entry.rstrip("\n") == line)


def main():
    pid = int(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        description = json.load(f)
    log = sys.argv[3]
    instructions_host = sys.argv[4]

    # 1.
    agreement = wait_for("the agreement window on the accessibility bus", 60,
                         lambda: window(pid, AGREEMENT_CAPTION))
    text = named_with_description(agreement, "text", "User agreement")
    shown = text.queryText().getText(0, -1)
    # The text box shows each line break of the stored text as a line break of its own.
    check(shown == description["agreement"].replace("\r\n", "\n"),
          f"the agreement text reads {shown!r}")
    agree = only_child(agreement, "push button", "I AGREE")
    disagree = only_child(agreement, "push button", "I DISAGREE")
    for button in (agree, disagree):
        check("Press" in action_names(button), f"{describe(button)} cannot be pressed")
    unseen_apart_from(agreement, {"User agreement", "I AGREE", "I DISAGREE"})
    no_showing_unnamed_control(agreement)
    print("PASS agreement window: named text, its content, named buttons, nothing unseen showing")

    # 2. Whatever changes its text while the main window loads must be something a user sees.
    text_changes = []
    pyatspi.Registry.registerEventListener(lambda event: text_changes.append(event.source),
                                           "object:text-changed")
    do_action(agree, "Press")
    main_window = wait_for("the main window after I AGREE by its action", 60,
                           lambda: window(pid, MAIN_CAPTION))
    print("PASS I AGREE by its action")

    # 3.
    ad = named_with_description(main_window, "filler", "Advertisement")
    chat = named_with_description(main_window, "filler", "Chat room")
    combo = only_child(main_window, "combo box")
    check(combo.description, "the room list has no description")
    labels = [target.name for relation in combo.getRelationSet()
              if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
              for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
    check(labels == ["Chat room list"], f"the room list is labelled by {labels}")
    edit = only_child(combo, "text")
    check(edit.name == "Chat room list", f"the room list's edit area is named {edit.name!r}")
    unseen_apart_from(main_window, {"Advertisement", "Chat room", combo.name, "Chat room list"})
    pump(1)
    unseen_changes = [describe(source) for source in text_changes
                      if not states(source)["showing"]]
    check(not unseen_changes, f"text changes in controls not on screen: {unseen_changes}")
    no_showing_unnamed_control(main_window)
    print("PASS main window: banner, chat view and room list named; hidden controls unseen")

    wait_for("the banner page's heading", 90,
             lambda: page_has_heading(ad, "Page ads.quorvane.test /ad.html"))
    chat_page = wait_for(
        "the instructions page's heading", 90,
        lambda: page_has_heading(chat, f"Page {instructions_host} /velmoth/TessalyInstruct.htm"))
    roles = {(a.getRoleName(), a.name) for a in descendants(chat_page)}
    check(("link", "A link") in roles, f"no link in the chat page: {sorted(roles)}")
    check(("entry", "Message") in roles or ("text", "Message") in roles,
          f"no input in the chat page: {sorted(roles)}")
    print("PASS both pages' headings, the chat page's link and input")

    # The keys from the start to the room list, as the README gives them: the focus starts on
    # the banner, and Shift+Tab goes back through the banner page's own links and fields to
    # the list, the last in the tab order.
    wait_for("the focus on the banner at the start", 20, lambda: focused(ad))
    presses = 0
    while not focused(edit):
        presses += 1
        check(presses <= 6, "Shift+Tab from the banner did not reach the room list")
        # To the main window, made active first (as a user's key would go).
        subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{MAIN_CAPTION}$",
                        "windowactivate", "--sync", "key", "--clearmodifiers", "shift+Tab"],
                       check=True, timeout=20)
        try:
            wait_for("", 3, lambda: focused(edit))
        except CheckFailed:
            pass
    print(f"PASS the room list reached from the banner by Shift+Tab, {presses} presses")

    # 4. Each way of choosing, then the request the chat view makes for the room.
    rooms = {room["name"]: room["url"].split("://", 1)[1].replace("/", " /", 1)
             for room in description["rooms"]}
    entries = only_child(combo, "list")
    names = [item.name for item in children(entries)]
    check(names == list(rooms), f"the room list's entries are {names}")

    def select_closed(index):
        entries.queryTable().addRowSelection(index)

    def entry_action(index):
        do_action(entries.getChildAtIndex(index), "Toggle")

    def action_in_open_list(index):
        do_action(combo, "Press")
        wait_for("the open list", 20, lambda: states(entries)["showing"])
        do_action(entries.getChildAtIndex(index), "Toggle")

    ways = [
        ("selecting the entry", select_closed, "Harbour"),
        ("the entry's action", entry_action, "Garden"),
        ("selecting the room on show again", select_closed, "Garden"),
        ("the entry's action in the open list", action_in_open_list, "Lobby"),
    ]
    for way, choose, room in ways:
        before = requests(log, rooms[room])
        choose(names.index(room))
        wait_for(f"{room} loaded after {way}", 30,
                 lambda room=room, before=before: requests(log, rooms[room]) == before + 1)
        wait_for(f"the edit area showing {room} after {way}", 10,
                 lambda room=room: edit.queryText().getText(0, -1) == room)
        wait_for(f"the list closed after {way}", 10, lambda: not states(entries)["showing"])
        print(f"PASS {room} chosen by {way}")


if __name__ == "__main__":
    try:
        main()
    except CheckFailed as error:
        print(f"FAIL {error}", file=sys.stderr)
        sys.exit(1)
