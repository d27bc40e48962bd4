#!/usr/bin/env bash
# Desktop notifications from a chat room, end to end: the built program on the display that
# with_display.sh provides, on a private D-Bus session bus of its own with the AT-SPI registry
# (to press the bar's buttons by their names, as a screen reader does) and a fake notification
# service (fake_notifications.py) that records every call; the pages (notification_pages/) are
# served by request_log_server.mjs and report what they see as requests it logs. The steps are
# notifications_check.py's:
#   run 1  an ad that asks gets "denied" and no bar; a room asks on a click, the bar appears,
#          Allow; with another window active the room makes a notification: the service shows
#          its title and body as Quorvane's, the main window demands attention; clicking it
#          raises the main window, which then no longer demands attention; another room asks,
#          Block: "denied", and its notification reaches no one
#   run 2  both rooms find their answers with no bar; with a notification service that never
#          answers, then with none on the bus, a notification holds nothing up and no window
#          opens
#   notifications_e2e.sh QUORVANE QUORVANE_DB INSTRUCTIONS_HOST [SCREENSHOT]
# With SCREENSHOT, a PNG of the main window with the bar on show is written there.
set -u

case_name=notifications
quorvane=$1
quorvane_db=$2
instructions_host=$3
if [ -n "${4:-}" ]; then
  mkdir -p "$(dirname "$4")"
  export QUORVANE_BAR_SCREENSHOT=$4
fi

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

python=/usr/bin/python3
"$python" -c 'import pyatspi; from gi.repository import Gio' 2>"$work/python.log" ||
  fail "pyatspi or Gio cannot be imported by $python: $(cat "$work/python.log")"

other_pid=""
end_other_window() {
  if [ -n "$other_pid" ]; then kill "$other_pid" 2>/dev/null; wait "$other_pid" 2>/dev/null; fi
  other_pid=""
}
trap 'end_other_window; end_bus; cleanup' EXIT

start_private_bus

notify_pid=""
notify_log="$work/notify-calls"
start_notification_service() {
  rm -f "$work/notify-ready"
  QUORVANE_E2E_BUS_MARK=$bus_mark "$python" "$(dirname "${BASH_SOURCE[0]}")/fake_notifications.py" \
    "$notify_log" "$work/notify-ready" >"$work/notify.log" 2>&1 &
  notify_pid=$!
  for _ in $(seq 100); do [ -s "$work/notify-ready" ] && return 0; sleep 0.1; done
  fail "the fake notification service did not start: $(cat "$work/notify.log")"
}
stop_notification_service() {
  kill "$notify_pid" 2>/dev/null
  wait "$notify_pid" 2>/dev/null
  notify_pid=""
}

# A window of another program, to be the active one while a room makes a notification.
start_other_window() {
  xmessage -name quorvane-test-other -title "Another program" -geometry 300x100+40+40 \
    "Another program" >/dev/null 2>&1 &
  other_pid=$!
}

serve_pages_folder
cp "$(dirname "${BASH_SOURCE[0]}")"/notification_pages/*.html "$pages/"
start_request_server document

# Sites under .localhost are secure contexts, where pages may ask for notifications; the web
# engine reaches them directly, not through the proxy.
cat >"$work/description.json" <<EOF
{
  "agreement": "Agreement for the notifications end-to-end test.",
  "accepted": false,
  "ads": [{"url": "http://ad.localhost:$port/ad.html", "seconds": 600}],
  "rooms": [
    {"name": "Lobby", "url": "http://lobby.localhost:$port/room.html"},
    {"name": "Harbour", "url": "http://harbour.localhost:$port/room.html"}
  ]
}
EOF
create_database "$work/description.json"

check() {
  QUORVANE_TEST_PORT=$port timeout 240 "$python" "$(dirname "${BASH_SOURCE[0]}")/notifications_check.py" "$1" "$pid" \
    "$work/requests" "$notify_log" "$pages" "$notify_pid" ||
    fail "the checks of $1 failed (status $?)"
}

for run in 1 2; do
  start_notification_service
  [ "$run" = 1 ] && start_other_window
  start_program
  main=""
  agreement_window >/dev/null || exit 1
  check "run$run"
  main=$(find_window 10 'Quorvane - Version 1\.0') || fail "the main window is not on screen"
  [ -z "$notify_pid" ] || stop_notification_service
  close_main_window
done
end_other_window
end_bus || fail "the session bus's services did not end"
echo "PASS ($case_name)"
