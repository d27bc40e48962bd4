#!/usr/bin/env bash
# Choosing a chat room end to end: the built program, on the display that with_display.sh
# provides, with its pages served by request_log_server.mjs, driven with the real mouse
# (xdotool) on the room list ChatSelecter and its open list of entries.
#   room_selection_e2e.sh QUORVANE QUORVANE_DB INSTRUCTIONS_HOST
# 1. Before any room has been chosen, a click on the list's drop-down button opens the list
#    and the chat view asks for nothing new: it keeps the instructions page. The first room's
#    name is itself an address, so that handing the name over, as the list's bound value is
#    then a name, would show here as a request.
# 2. Clicking the second entry, "Harbour", makes the chat view ask for that room's page.
# 3. Choosing the same room again asks for its page again: the click on the button, now that a
#    room has been chosen, hands it over once more, and so does the click on the entry.
# 4. Choosing another room, "Garden", asks for its page.
set -u

case_name=room_selection
quorvane=$1
quorvane_db=$2
instructions_host=$3

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

cat >"$work/description.json" <<EOF2
{
  "agreement": "Agreement for the room selection's end-to-end test.",
  "accepted": false,
  "ads": [
    {"url": "http://ads.quorvane.test/ad.html", "seconds": 600}
  ],
  "rooms": [
    {"name": "http://names.quorvane.test/lobby.html", "url": "http://rooms.quorvane.test/lobby.html"},
    {"name": "Harbour", "url": "http://rooms.quorvane.test/harbour.html"},
    {"name": "Garden", "url": "http://rooms.quorvane.test/garden.html"}
  ]
}
EOF2
create_database "$work/description.json"
room_count=3
instructions="$instructions_host $instructions_path"
harbour="rooms.quorvane.test /harbour.html"
garden="rooms.quorvane.test /garden.html"

# Every request the chat view can make here: the instructions page, the rooms, the names.
chat_requests() { grep -vE '^ads\.quorvane\.test ' "$work/requests" || true; }
chat_requests_are() {
  [ "$(chat_requests)" = "$1" ] ||
    fail "the chat view asked for: $(chat_requests | tr '\n' ';') expected: $(tr '\n' ';' <<<"$1")"
}
has_count() { [ "$(request_count "$1")" = "$2" ]; }

# ChatSelecter: left 0, top 1320, width 9615, height 315 twips. Its drop-down button is the
# right end of it.
list_right=$(((9615 * 96 + 720) / 1440))
list_middle=$(centre 1320 315)
click_button() {
  popup_closed || fail "the list is open before a click on its button"
  xdotool mousemove --window "$main" $((list_right - 8)) "$list_middle" click 1
  wait_until 20 "the click on the drop-down button did not open the list" find_popup
}
# Clicks entry $1 (from 1) of the open list: the middle of its share of the list's height.
click_entry() {
  local height
  height=$(xdotool getwindowgeometry --shell "$popup" | sed -n 's/^HEIGHT=//p')
  [ -n "$height" ] || fail "the open list has no height"
  xdotool mousemove --window "$popup" 40 $((height * (2 * $1 - 1) / (2 * room_count))) click 1
  wait_until 20 "the list did not close after the click on entry $1" popup_closed
}

start_request_server
open_main_window
wait_until 60 "the instructions page was not requested" \
  grep -qxF "$instructions" "$work/requests"

# 1. Nothing to wait for but time: the click's handler runs before the list opens, so a page
# it asked for would be on its way by now; a second is ample for it to reach the server.
click_button
sleep 1
chat_requests_are "$instructions"

# 2.
click_entry 2
wait_until 30 "choosing Harbour did not request its page" has_count "$harbour" 1
chat_requests_are "$instructions
$harbour"

# 3. The button's request first, so that the entry's does not replace it on its way.
click_button
wait_until 30 "the button, after a choice, did not request the room again" \
  has_count "$harbour" 2
click_entry 2
wait_until 30 "choosing Harbour again did not request it again" \
  has_count "$harbour" 3

# 4.
click_button
wait_until 30 "the button did not request Harbour once more" \
  has_count "$harbour" 4
click_entry 3
wait_until 30 "choosing Garden did not request its page" has_count "$garden" 1

close_main_window
chat_requests_are "$instructions
$harbour
$harbour
$harbour
$harbour
$garden"
echo "PASS ($case_name)"
