"""What Orca says to a blind user of the running program, read from the transcript that the
test's speech-dispatcher writes (one line per utterance), the keys pressed with xdotool as a
user presses them. Run by orca_e2e.sh once the program has started, for one part of what a
user does (each part on a program, an Orca and a display of its own, so the parts run side by
side):
    orca_transcript_check.py PART PROGRAM_PID TRANSCRIPT REQUEST_LOG

Every part starts with the agreement window: Tab reaches I AGREE and Enter presses it; then
the main window's focus on the banner is said with the view's name and the ad's title.
agreement
  1. The agreement window: its text is read and Say All reads it whole.
  2. The banner's page in browse mode after its ad has rotated away: the arrow keys read the
     new ad, and Shift+Tab goes on from there to the room list.
room
  3. The room list, reached from the banner by Shift+Tab as the README says; a room chosen
     with the arrow keys and Enter is asked for once and its load is said once.
  4. Browse mode in the room's page: Shift+Tab from the list into the page, H reads its first
     heading, Say All reads its messages in order; Ctrl+Home, the arrow keys, H, K and B and
     their Shift forms; Shift+Tab on to its field switches to focus mode, and what is typed
     there is sent by the page (the server sees it), the page's new load said, and browse mode
     goes on in the new page; out of focus mode there, the next ad's rotation is not said.
ads
  5. Six rotating ads while browse mode is in the chat view's page: nothing is said, and
     browse mode is still there after them.

Every wait is bounded; a failure names what was awaited and what was said. Prints PASS lines.
"""
import os
import re
import subprocess
import sys
import time

ROOM_REQUEST = "rooms.quorvane.test /garden.html"
AD_LINES = {
    "ad1.html": ["Spring sale", "Seeds at half price.", "See the seeds"],
    "ad2.html": ["Summer tours", "Boats every hour.", "Book a boat"],
}
AD_TITLES = "Spring sale|Summer tours"
# The chat view's first page, the instructions page (request_log_server.mjs's "document" page).
INSTRUCTIONS_PATH = re.escape("/velmoth/TessalyInstruct.htm")
# Keys of Orca's browse mode in the room's page, in turn, and what each makes Orca say.
BROWSE_KEYS = [
    ("ctrl+Home", r"^You are in a room of the sample chat\."),
    ("Down", r"^Reading Garden heading"),
    ("Down", r"^Welcome to the garden room\."),
    ("Up", r"^Reading Garden heading"),
    ("h", r"^Messages heading"),
    ("shift+h", r"^Reading Garden heading"),
    ("k", r"^Room rules link"),
    ("shift+k", r"^Room rules link"),
    ("b", r"^Send push button"),
    ("shift+b", r"^Send push button"),
]


class CheckFailed(Exception):
    pass


# Orca's echo of a key the checks press. speech-dispatcher hands the echo and the utterance
# that follows it to its output module as one text at times (when it is busy), so a line may
# start with an echo: it is taken as two lines.
KEY_ECHO = re.compile(r"^((?:left shift|left control|tab|return|escape|plus) )(\S.*)$")


class Transcript:
    def __init__(self, path):
        self.path = path

    def lines(self):
        lines = []
        with open(self.path, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                echo = KEY_ECHO.match(line)
                lines.extend(echo.groups() if echo else [line])
        return lines

    def mark(self):
        return len(self.lines())

    def since(self, mark):
        return self.lines()[mark:]

    def wait_for(self, pattern, since, timeout, what):
        """The index (from `since`) of the first line after `since` that matches `pattern`."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            said = self.since(since)
            for i, line in enumerate(said):
                if regex.search(line):
                    return i
            if time.monotonic() > deadline:
                raise CheckFailed(f"{what}: nothing said matched {pattern!r} in {timeout} s; "
                                  f"said: {said}")
            time.sleep(0.1)

    def quiet(self, seconds, timeout, what):
        """Waits until nothing new has been said for `seconds`."""
        deadline = time.monotonic() + timeout
        count, since = self.mark(), time.monotonic()
        while time.monotonic() - since < seconds:
            if time.monotonic() > deadline:
                raise CheckFailed(f"{what}: Orca did not fall silent in {timeout} s; "
                                  f"said: {self.lines()[-12:]}")
            time.sleep(0.1)
            now = self.mark()
            if now != count:
                count, since = now, time.monotonic()


def key(*names):
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True, timeout=20)
        time.sleep(0.3)


def press_until(transcript, name, pattern, presses, what):
    """Presses `name` until what is said after a press matches `pattern`, at most `presses`
    times; returns the number of presses. Each press waits for what it makes Orca say."""
    regex = re.compile(pattern)
    for press in range(1, presses + 1):
        mark = transcript.mark()
        key(name)
        deadline = time.monotonic() + 3
        quiet_since = None
        while time.monotonic() < deadline:
            said = transcript.since(mark)
            if any(regex.search(line) for line in said):
                return press
            if said and quiet_since is None:
                quiet_since = time.monotonic()
            if quiet_since is not None and time.monotonic() - quiet_since > 0.7:
                break
            time.sleep(0.1)
    raise CheckFailed(f"{what}: {presses} presses of {name} said nothing matching {pattern!r}; "
                      f"said: {transcript.lines()[-12:]}")


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=True, timeout=30)


def requests(log, line=None, prefix=None):
    with open(log, encoding="utf-8") as f:
        entries = [entry.rstrip("\n") for entry in f]
    if line is not None:
        return sum(1 for entry in entries if entry == line)
    return sum(1 for entry in entries if entry.startswith(prefix))


def wait_until(what, timeout, probe):
    deadline = time.monotonic() + timeout
    while not probe():
        if time.monotonic() > deadline:
            raise CheckFailed(f"{what} (after {timeout} s)")
        time.sleep(0.1)


def reads_in_order(said, wanted):
    """Whether each of `wanted` is in a line of `said`, in this order."""
    at = 0
    for text in wanted:
        found = next((i for i in range(at, len(said)) if text in said[i]), None)
        if found is None:
            return False
        at = found + 1
    return True


def in_order(said, wanted, what):
    """Each of `wanted` in a line of `said`, in this order."""
    at = 0
    for text in wanted:
        found = next((i for i in range(at, len(said)) if text in said[i]), None)
        if found is None:
            raise CheckFailed(f"{what}: {text!r} not said after {wanted[:wanted.index(text)]}; "
                              f"said: {said}")
        at = found + 1


def agree(transcript, say_all):
    """The agreement window read as the focus lands on it (with `say_all`, Say All reads it
    whole), then I AGREE reached by Tab and pressed with Enter; the main window's focus on the
    banner said. Returns the transcript's mark at Enter."""
    start = 0
    transcript.wait_for(r"User Agreement", start, 90, "the agreement window's title")
    transcript.wait_for(r"User agreement", start, 30, "the agreement text's name")
    if say_all:
        time.sleep(1)
        mark = transcript.mark()
        key("KP_Add")
        transcript.wait_for(r"The ads pay for them\.", mark, 30, "Say All in the agreement")
        in_order(transcript.since(mark), ["Be kind in the rooms.", "The ads pay for them."],
                 "Say All in the agreement")
        print("PASS the agreement read, and whole by Say All")
    mark = transcript.mark()
    key("Tab")
    transcript.wait_for(r"^I AGREE push button", mark, 20, "Tab to I AGREE")
    mark = transcript.mark()
    key("Return")
    print("PASS I AGREE reached by Tab and pressed with Enter")
    transcript.wait_for(r"^Quorvane - Version 1\.0\.?$", mark, 90, "the main window's title")
    transcript.wait_for(rf"^Advertisement, ({AD_TITLES})$", mark, 60,
                        "the focus on the banner at the start")
    print("PASS the main window's focus said: the banner's name and its ad's title")
    return mark


def banner_rotation(transcript, log):
    """Browse mode in the banner's page goes on after its ad has rotated away: the arrow keys
    read the new ad."""
    before = requests(log, prefix="ads.quorvane.test ")
    wait_until("the next ad", 20, lambda: requests(log, prefix="ads.quorvane.test ") > before)
    time.sleep(2)
    with open(log, encoding="utf-8") as f:
        shown = [entry.split("/")[-1] for entry in f.read().split("\n")
                 if entry.startswith("ads.quorvane.test ")][-1]
    mark = transcript.mark()
    key("Down")
    transcript.wait_for("|".join(re.escape(line) for line in AD_LINES[shown]), mark, 10,
                        f"Down in the banner after it rotated to {shown}")
    print(f"PASS browse mode goes on in the banner's new ad ({shown})")


def room(transcript, log):
    """The room list from the banner, a room chosen, browse and focus mode in its page."""
    # Shift+Tab goes back through the pages' links to the room list.
    presses = press_until(transcript, "shift+Tab", r"^Chat room list editable combo box", 6,
                          "Shift+Tab from the banner to the room list")
    print(f"PASS the room list reached from the banner by Shift+Tab, {presses} presses")
    mark = transcript.mark()
    key("Down")
    transcript.wait_for(r"^List with 2 items", mark, 10, "Down opening the room list")
    mark = transcript.mark()
    key("Down")
    transcript.wait_for(r"^Reading Garden\.?$", mark, 10, "Down to the second room")
    chosen = transcript.mark()
    key("Return")
    transcript.wait_for(r"Reading Garden chat loaded", chosen, 30, "the room's load")
    wait_until("the room's page asked for", 10, lambda: requests(log, ROOM_REQUEST) == 1)

    mark = transcript.mark()
    key("shift+Tab")
    transcript.wait_for(r"^Room rules link", mark, 10, "Shift+Tab from the list into the page")
    mark = transcript.mark()
    key("h")
    transcript.wait_for(r"^Reading Garden heading", mark, 10, "H to the first heading")
    print("PASS H reads the room's first heading")
    mark = transcript.mark()
    key("KP_Add")
    transcript.wait_for(r"Cleo: See you at noon\.", mark, 60, "Say All in the room")
    in_order(transcript.since(mark),
             ["Welcome to the garden room.", "Messages", "Ada: The roses are out.",
              "Ben: So are the tulips.", "Cleo: See you at noon."], "Say All in the room")
    # Say All reads on to the end of the page, its last link, before the next key.
    wait_until("Say All to the end of the room's page", 10,
               lambda: reads_in_order(transcript.since(mark), ["Cleo: See you at noon.", "Send",
                                                              "Room rules", "link"]))
    print("PASS Say All reads the room's messages in order")
    # The browse mode keys, one after the other from the top of the page.
    for keys, pattern in BROWSE_KEYS:
        mark = transcript.mark()
        key(keys)
        transcript.wait_for(pattern, mark, 10, f"{keys} in the room's page")
    print("PASS the browse mode keys: " + ", ".join(keys for keys, _ in BROWSE_KEYS))

    # Once all that was said, long after the choice: the room asked for once, its load said
    # once (a second request or load would have come by now).
    count = requests(log, ROOM_REQUEST)
    if count != 1:
        raise CheckFailed(f"the room's page was asked for {count} times, not once")
    said = [line for line in transcript.since(chosen) if "Reading Garden chat loaded" in line]
    if len(said) != 1:
        raise CheckFailed(f"the room's load was said {len(said)} times: {said}")
    print("PASS the room chosen with Enter: asked for once, its load said once")

    mark = transcript.mark()
    presses = press_until(transcript, "shift+Tab", r"^Focus mode", 5,
                          "Shift+Tab to the room's message field")
    if not any(line.startswith("Message") for line in transcript.since(mark)):
        raise CheckFailed(f"focus mode, but not in the message field: {transcript.since(mark)}")
    mark = transcript.mark()
    type_text("hello garden")
    key("Return")
    wait_until("the message sent by the page", 30,
               lambda: requests(log, ROOM_REQUEST + "?message=hello+garden") == 1)
    transcript.wait_for(r"Reading Garden chat loaded", mark, 30, "the load after the message")
    print(f"PASS Shift+Tab ({presses}) into the field, focus mode, the typed message sent")
    # The page loaded anew: out of focus mode, browse mode goes on in it.
    key("Escape")
    time.sleep(1)
    mark = transcript.mark()
    key("ctrl+Home")
    transcript.wait_for(r"^You are in a room", mark, 10, "Ctrl+Home in the page loaded anew")
    mark = transcript.mark()
    key("h")
    transcript.wait_for(r"^Reading Garden heading", mark, 10, "H in the page loaded anew")
    print("PASS browse mode in the page loaded anew after the message")
    # Out of focus mode, as a user leaving the field would, and the next ad is not said.
    key("Escape")
    transcript.quiet(1.5, 10, "after Escape in the page loaded anew")
    silent_from = transcript.mark()
    before = requests(log, prefix="ads.quorvane.test ")
    wait_until("the next ad", 20, lambda: requests(log, prefix="ads.quorvane.test ") > before)
    time.sleep(2)  # the time its load would take to be said
    said = transcript.since(silent_from)
    if said:
        raise CheckFailed(f"{len(said)} utterances while the ad rotated: {said}")
    print("PASS the ad's rotation not said while browse mode is in the room's page")


def banner(transcript, log):
    banner_rotation(transcript, log)
    # Out of the new ad, as out of the first.
    presses = press_until(transcript, "shift+Tab", r"^Chat room list editable combo box", 6,
                          "Shift+Tab from the banner's new ad to the room list")
    print(f"PASS the room list reached from the banner's new ad by Shift+Tab, {presses} presses")


def ads(transcript, log):
    """Six rotating ads while browse mode is in the chat view's page: nothing said."""
    # Shift+Tab from the banner's page on to the chat view's page (the instructions page)
    # and its link.
    press_until(transcript, "shift+Tab", r"^A link link", 5,
                "Shift+Tab from the banner to the chat view page's link")
    # Whatever the focus's move makes Orca say is said before the ads are listened to.
    transcript.quiet(1.5, 10, "after the focus moved into the chat view's page")
    mark = transcript.mark()
    ads_before = requests(log, prefix="ads.quorvane.test ")
    # Six ads in (the short ads of this part's database), then the time the last one's load
    # would take to be said.
    wait_until("six ads asked for in 60 s", 60,
               lambda: requests(log, prefix="ads.quorvane.test ") - ads_before >= 6)
    time.sleep(2)
    ads_seen = requests(log, prefix="ads.quorvane.test ") - ads_before
    said = transcript.since(mark)
    if said:
        raise CheckFailed(f"{len(said)} utterances while {ads_seen} ads rotated: {said}")
    # And the rotations took nothing from browse mode in the chat view's page.
    mark = transcript.mark()
    key("ctrl+Home")
    transcript.wait_for(rf"^Page \S+ {INSTRUCTIONS_PATH} heading", mark, 10,
                        "Ctrl+Home in the chat view's page after the ads")
    print(f"PASS {ads_seen} rotating ads: nothing said; browse mode still in the chat view")


PARTS = {
    "agreement": banner,
    "room": room,
    "ads": ads,
}


def main():
    part = sys.argv[1]
    transcript = Transcript(sys.argv[3])
    log = sys.argv[4]
    agree(transcript, say_all=part == "agreement")
    PARTS[part](transcript, log)


if __name__ == "__main__":
    try:
        main()
    except CheckFailed as error:
        print(f"FAIL {error}", file=sys.stderr)
        sys.exit(1)
