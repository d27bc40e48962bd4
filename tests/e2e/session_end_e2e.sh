#!/usr/bin/env bash
# The program ended by the system, end to end: the built program on the display that
# with_display.sh provides, its pages served and logged by request_log_server.mjs.
#   session_end_e2e.sh QUORVANE QUORVANE_DB INSTRUCTIONS_HOST
# One run per line of the table. In each, the chat view shows a room, which sets a cookie
# with an expiry; 2 s later the run's signal ends the program: it ends with status 0 within
# a few seconds, every process it started gone, and the next run sends the cookie; so too
# with a SIGINT to the whole process group (Ctrl+C in a terminal). Also: a signal while the
# agreement window shows ends it as closing that window does; a second signal during the end
# ends it at once (its status says which signal did); a signal behind a message box closes
# the box and ends the program.
set -u

case_name=session_end
quorvane=$1
quorvane_db=$2
instructions_host=$3

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

serve_pages_folder
instructions="$instructions_host $instructions_path"
cat >"$work/description.json" <<JSON
{"agreement": "Agreement for the session end's end-to-end test.", "accepted": false,
 "ads": [{"url": "http://ads.quorvane.test/ad.html", "seconds": 600}],
 "rooms": [{"name": "Room", "url": "http://$instructions_host/room.html"}]}
JSON
create_database "$work/description.json"

# As e2e_lib's start_program, with SIGINT at its default action (a background job of a
# script starts with it ignored, and a program keeps a signal ignored that it was started
# with), and in a process group of its own, which a terminal's Ctrl+C signals whole.
start_program() {
  QUORVANE_E2E_MARK=$mark setsid env --default-signal=INT "$quorvane" >"$work/program.log" 2>&1 &
  pid=$!
}

# The room list: its drop-down button at the right end, then the first entry of the list.
list_right=$(((9615 * 96 + 720) / 1440))
list_middle=$(centre 1320 315)
find_popup() {
  popup=$(xdotool search --onlyvisible --classname '^quorvane$' 2>/dev/null | grep -vx "$main" |
    head -n 1)
  [ -n "$popup" ]
}
choose_room() {
  xdotool mousemove --window "$main" $((list_right - 8)) "$list_middle" click 1
  wait_until 20 "the room list did not open" find_popup
  xdotool mousemove --window "$popup" 40 8 click 1
}

# The room sets its cookie from script, with an expiry, then says so.
room_page() {
  cat >"$pages/room.html" <<HTML
<!doctype html><link rel="icon" href="data:,"><body>Room<script>
document.cookie = 'login=$1; max-age=86400; path=/';
fetch('http://signals.quorvane.test/cookie-set-$1', { mode: 'no-cors' });
</script></body>
HTML
}
signalled() { grep -qxF "signals.quorvane.test /cookie-set-$1" "$work/requests"; }
sent_cookie() { grep -qE "^${instructions//./\\.} .*login=$1" "$work/cookies"; }

# SIGNALS  WHEN       STATUS  LOGIN
#   SIGNALS: sent to the program, one after the other at once (NAME@group: to its whole
#   process group, the web engine's processes too, as Ctrl+C in a terminal does); WHEN: "room"
#   2 s after the room set the cookie LOGIN, "agreement" while the agreement window shows;
#   STATUS: the exit statuses that may follow.
table="TERM       room       0        first
HUP        room       0        second
INT        room       0        third
TERM       agreement  0        -
INT@group  room       0        fourth
TERM,INT   room       130|143  fifth"

previous=""
start_request_server
while read -r signals when statuses login; do
  case_name="session_end $signals $when"
  : >"$work/requests"
  : >"$work/cookies"
  if [ "$when" = agreement ]; then
    start_program
    agreement_window >/dev/null
    wait_for_warm_engine 60
  else
    room_page "$login"
    open_main_window
    wait_until 60 "the instructions page was not requested" grep -qxF "$instructions" "$work/requests"
    if [ -n "$previous" ]; then
      sent_cookie "$previous" || fail "the login of the run before ($previous) was not sent"
    fi
    choose_room
    wait_until 60 "the room did not set its cookie" signalled "$login"
    sleep 2
  fi
  for s in ${signals//,/ }; do
    if [[ $s == *@group ]]; then kill -"${s%@group}" -- -"$pid"; else kill -"$s" "$pid"; fi
  done
  wait_for_exit 10 || fail "the program did not end within 10 s of SIG$signals"
  [[ "|$statuses|" == *"|$status|"* ]] || fail "exit status $status after SIG$signals"
  expect_nothing_left
  echo "ok: SIG$signals ($when): exit status $status, nothing left"
  # The login of a run ended at once need not last; the others' must.
  if [ "$statuses" = 0 ] && [ "$login" != - ]; then previous=$login; fi
done <<<"$table"

# The last run's login was not kept by an end at once; the one before it was.
case_name="session_end next run"
: >"$work/requests"
: >"$work/cookies"
open_main_window
wait_until 60 "the instructions page was not requested" grep -qxF "$instructions" "$work/requests"
sent_cookie "$previous" || fail "the login of the last run ended in order ($previous) was not sent"
close_main_window

# Behind the integrity warning (a message box that the I AGREE handler waits on), a signal
# closes the box and the program ends.
case_name="session_end behind a message box"
sed -i 's|]}$|], "checksum": "12345"}|' "$work/description.json"
create_database "$work/description.json"
start_program
agreement=$(agreement_window) || exit 1
click_agree "$agreement"
find_window 60 'WARNING!' >/dev/null || fail "the integrity warning did not appear"
kill -TERM "$pid"
wait_for_exit 10 || fail "the program did not end within 10 s of SIGTERM behind the warning"
[ "$status" = 0 ] || fail "exit status $status after SIGTERM behind the warning"
expect_nothing_left
echo "PASS (session_end)"
