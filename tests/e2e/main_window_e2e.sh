#!/usr/bin/env bash
# The built program's main window end to end: every page the web views ask for goes to a local
# HTTP server that logs each request. The server is the web engine's proxy (e2e_lib.sh's
# start_request_server), so whatever host a page is on, the request reaches it with that host
# named.
#   main_window_e2e.sh CASE QUORVANE QUORVANE_DB INSTRUCTIONS_HOST [SCREENSHOT]
# CASE is one of:
#   requests  after I AGREE the main window shows maximized, ChatBrowser asks the instructions
#             host for /velmoth/TessalyInstruct.htm and AdBrowser asks for the first ad;
#             closing the window ends the program with status 0 and no web engine left
#   mismatch  a database whose stored checksum is wrong: after I AGREE the warning shows, the
#             instructions page is not requested, the main window never shows; closing the
#             warning ends the program with status 0. (The first ad may be asked for: the
#             load's first moves hand it to AdBrowser before the check runs.)
#   warm      the web engine warms up behind the agreement window (a page process for each
#             web view) and asks for no page: the server logs nothing until I AGREE; after it
#             the instructions page and the first ad are asked for, as in `requests`
#   nomodule  QUORVANE has no web module beside it: after I AGREE the run-time error report
#             shows instead of the main window, no page is requested, no web engine runs, and
#             the program ends with a status other than 0; its output says why in a line that
#             holds $QUORVANE_E2E_MODULE_ERROR, when that is set
set -u

case_name=$1
quorvane=$2
quorvane_db=$3
instructions_host=$4
screenshot=${5:-}

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

checksum=""
[ "$case_name" = mismatch ] && checksum=', "checksum": "12345"'
cat >"$work/description.json" <<EOF
{
  "agreement": "Agreement for the main window's end-to-end test.",
  "accepted": false,
  "ads": [
    {"url": "http://ads.quorvane.test/first-ad.html", "seconds": 30},
    {"url": "http://ads.quorvane.test/second-ad.html", "seconds": 30}
  ],
  "rooms": [
    {"name": "Lobby", "url": "http://rooms.quorvane.test/lobby.html"}
  ]$checksum
}
EOF
create_database "$work/description.json"
start_request_server

start_program
agreement=$(agreement_window) || exit 1
if [ "$case_name" = warm ]; then
  wait_for_warm_engine 60
  # The engine is ready; whatever it would ask for of its own accord has had time to arrive.
  sleep 2
  [ ! -s "$work/requests" ] ||
    fail "pages were requested before I AGREE: $(tr '\n' ';' <"$work/requests")"
fi
click_agree "$agreement"

requested() { grep -qxF "$1" "$work/requests"; }

case "$case_name" in
  requests | warm)
    main=$(find_window 60 'Quorvane - Version 1\.0') || fail "the main window did not appear"
    for _ in $(seq 50); do is_maximized "$main" && break; sleep 0.1; done
    is_maximized "$main" || fail "the main window is not maximized"
    deadline=$((SECONDS + 60))
    until requested "$instructions_host $instructions_path" &&
      requested "ads.quorvane.test /first-ad.html"; do
      [ $SECONDS -lt $deadline ] ||
        fail "requests seen: $(tr '\n' ';' <"$work/requests"), expected the instructions page and the first ad"
      sleep 0.2
    done
    [ -n "$(web_engine_processes)" ] || fail "no web engine process runs for the main window"
    if [ -n "$screenshot" ]; then
      sleep 1
      mkdir -p "$(dirname "$screenshot")"
      import -window root "$screenshot" || fail "no screenshot"
    fi
    close_main_window
    ;;
  mismatch)
    warning=$(find_window 60 'WARNING!') || fail "the integrity warning did not appear"
    sleep 2
    if grep -q 'TessalyInstruct' "$work/requests"; then
      fail "the instructions page was requested: $(tr '\n' ';' <"$work/requests")"
    fi
    if xdotool search --onlyvisible --name '^Quorvane - Version 1\.0$' >/dev/null 2>&1; then
      fail "the main window shows behind the warning"
    fi
    xdotool windowactivate --sync "$warning" key --clearmodifiers Return
    wait_for_exit 30 || fail "the program did not end after the warning"
    [ "$status" = 0 ] || fail "exit status $status after the warning"
    if grep -q 'TessalyInstruct' "$work/requests"; then
      fail "the instructions page was requested: $(tr '\n' ';' <"$work/requests")"
    fi
    "$quorvane_db" export "$database" | grep -q '"accepted": true' ||
      fail "I AGREE did not store the acceptance before the check"
    ;;
  nomodule)
    report=$(find_window 60 'Quorvane') || fail "no run-time error report"
    if xdotool search --onlyvisible --name '^Quorvane - Version 1\.0$' >/dev/null 2>&1; then
      fail "the main window shows with the error report"
    fi
    [ -z "$(web_engine_processes)" ] || fail "a web engine process runs without the module"
    [ ! -s "$work/requests" ] || fail "pages were requested: $(tr '\n' ';' <"$work/requests")"
    xdotool windowactivate --sync "$report" key --clearmodifiers Return
    wait_for_exit 30 || fail "the program did not end after the error report"
    [ "$status" != 0 ] || fail "exit status 0 after a run-time error"
    if [ -n "${QUORVANE_E2E_MODULE_ERROR:-}" ]; then
      grep -qF "$QUORVANE_E2E_MODULE_ERROR" "$work/program.log" ||
        fail "the output does not say \"$QUORVANE_E2E_MODULE_ERROR\""
    fi
    ;;
  *)
    fail "unknown case"
    ;;
esac

expect_nothing_left
echo "PASS ($case_name)"
