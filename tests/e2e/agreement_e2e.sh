#!/usr/bin/env bash
# The built program end to end, on the display that with_display.sh provides, with a
# temporary XDG_DATA_HOME holding a database made by `quorvane-db create`.
#   agreement_e2e.sh CASE QUORVANE QUORVANE_DB DESCRIPTION [SCREENSHOT]
# CASE is one of:
#   agree     the agreement window shows maximized with the agreement text; I AGREE stores
#             the flag and the main window follows; closing it ends the program with status 0
#             and leaves no web engine process behind
#   keyboard  Enter in the agreement text makes a new line and Esc does nothing; Tab takes the
#             focus to I AGREE, where the keypad's Enter presses it: the main window follows
#   disagree  I DISAGREE ends the program with status 0 and the file byte-identical, clicked
#             as soon as the window shows (while the web engine warms up)
#   disagree-warm  the same, clicked once the web engine is warm
#   close     the close box of the agreement window does the same
#   error     DESCRIPTION has an empty CKSUM table: the run-time error report shows before any
#             window, and closing it ends the program with a non-zero status
set -u

case_name=$1
quorvane=$2
quorvane_db=$3
description=$4
screenshot=${5:-}

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

create_database "$description"
cp "$database" "$work/original.mdb"

# The agreement text in the database, with its line breaks as the text box shows them.
agreement_text() {
  "$quorvane_db" export "$database" |
    sed -n 's/^ *"agreement": "\(.*\)",$/\1/p' | sed 's/\\r//g; s/\\n/\n/g'
}

# The text of the focused text box: all of it selected, copied and read back.
text_shown() {
  sleep 0.3
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.3
  timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r'
}

start_program
if [ "$case_name" = error ]; then
  report=$(find_window 30 'Quorvane') || fail "no run-time error report"
  if xdotool search --onlyvisible --name '^Quorvane - Version' >/dev/null 2>&1; then
    fail "a window shows with the error report"
  fi
  xdotool windowactivate --sync "$report" key --clearmodifiers Return
  wait_for_exit 30 || fail "the program did not end after the error report"
  [ "$status" != 0 ] || fail "exit status 0 after a run-time error"
  cmp -s "$database" "$work/original.mdb" || fail "the failed start changed the database file"
  expect_nothing_left
  echo "PASS ($case_name)"
  exit 0
fi
agreement=$(agreement_window) || exit 1
[ -n "$(marked_processes)" ] || fail "the program's processes cannot be told apart"

case "$case_name" in
  agree)
    # The caret starts in the agreement text.
    xdotool windowactivate --sync "$agreement" >/dev/null 2>&1
    shown=$(text_shown)
    expected=$(agreement_text)
    [ -n "$expected" ] || fail "could not read the agreement text from the database"
    [ "$shown" = "$expected" ] || fail "the agreement window shows '$shown', expected '$expected'"
    if [ -n "$screenshot" ]; then
      mkdir -p "$(dirname "$screenshot")"
      import -window root "$screenshot" || fail "no screenshot"
    fi
    click_agree "$agreement"
    main=$(find_window 60 'Quorvane - Version 1\.0') || fail "the main window did not appear"
    for _ in $(seq 50); do is_maximized "$main" && break; sleep 0.1; done
    is_maximized "$main" || fail "the main window is not maximized"
    "$quorvane_db" export "$database" | grep -q '"accepted": true' ||
      fail "I AGREE did not store the acceptance"
    sleep 2
    close_until_exit "$main" "the program did not end when its main window was closed"
    [ "$status" = 0 ] || fail "exit status $status after closing the main window"
    ;;
  keyboard)
    expected=$(agreement_text)
    [ -n "$expected" ] || fail "could not read the agreement text from the database"
    xdotool windowactivate --sync "$agreement" >/dev/null 2>&1
    sleep 0.3
    # The caret starts at the beginning of the text.
    xdotool key --clearmodifiers Return Escape
    shown=$(text_shown)
    [ "$shown" = $'\n'"$expected" ] || fail "after Enter and Esc the text is '$shown'"
    kill -0 "$pid" 2>/dev/null || fail "Enter or Esc in the text ended the program"
    if xdotool search --onlyvisible --name '^Quorvane - Version 1\.0$' >/dev/null 2>&1; then
      fail "Enter or Esc in the text opened the main window"
    fi
    cmp -s "$database" "$work/original.mdb" || fail "Enter or Esc in the text changed the file"
    xdotool key --clearmodifiers Tab KP_Enter
    main=$(find_window 60 'Quorvane - Version 1\.0') || fail "keypad Enter on I AGREE opened no main window"
    "$quorvane_db" export "$database" | grep -q '"accepted": true' ||
      fail "keypad Enter on I AGREE did not store the acceptance"
    close_until_exit "$main" "the program did not end when its main window was closed"
    [ "$status" = 0 ] || fail "exit status $status after closing the main window"
    ;;
  disagree | disagree-warm)
    [ "$case_name" = disagree ] || wait_for_warm_engine 60
    click_disagree "$agreement"
    wait_for_exit 30 || fail "the program did not end on I DISAGREE"
    [ "$status" = 0 ] || fail "exit status $status after I DISAGREE"
    cmp -s "$database" "$work/original.mdb" || fail "I DISAGREE changed the database file"
    ;;
  close)
    close_until_exit "$agreement" "the program did not end when the agreement window was closed"
    [ "$status" = 0 ] || fail "exit status $status after closing the agreement window"
    cmp -s "$database" "$work/original.mdb" || fail "closing changed the database file"
    ;;
  *)
    fail "unknown case"
    ;;
esac

expect_nothing_left
echo "PASS ($case_name)"
