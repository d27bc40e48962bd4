#!/usr/bin/env bash
# The program as a screen-reader user meets it: the built program, on the display that
# with_display.sh provides, on a private D-Bus session bus of its own with the AT-SPI registry,
# read and driven through AT-SPI by accessibility_check.py (pyatspi), its pages served by
# request_log_server.mjs with headings, links and inputs in them.
#   accessibility_e2e.sh QUORVANE QUORVANE_DB INSTRUCTIONS_HOST
# After the checks the main window is closed: the program ends with status 0, and neither it
# nor the bus leaves anything running.
set -u

case_name=accessibility
quorvane=$1
quorvane_db=$2
instructions_host=$3

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

# Debian's own Python, which python3-pyatspi is installed for (scripts/install-deps.sh test).
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>"$work/pyatspi.log" ||
  fail "pyatspi cannot be imported by $python: $(cat "$work/pyatspi.log")"

trap 'end_bus; cleanup' EXIT
start_private_bus

cat >"$work/description.json" <<EOF
{
  "agreement": "Agreement for the screen reader's end-to-end test.\r\nA second line.",
  "accepted": false,
  "ads": [
    {"url": "http://ads.quorvane.test/ad.html", "seconds": 600}
  ],
  "rooms": [
    {"name": "Lobby", "url": "http://rooms.quorvane.test/lobby.html"},
    {"name": "Harbour", "url": "http://rooms.quorvane.test/harbour.html"},
    {"name": "Garden", "url": "http://rooms.quorvane.test/garden.html"}
  ]
}
EOF
create_database "$work/description.json"
start_request_server document
start_program
main=""
agreement_window >/dev/null || exit 1

# The checker's own limit lies above the sum of its waits; timeout ends it by its PID.
timeout 300 "$python" "$(dirname "${BASH_SOURCE[0]}")/accessibility_check.py" "$pid" \
  "$work/description.json" "$work/requests" "$instructions_host" ||
  fail "the accessibility checks failed (status $?)"

main=$(find_window 10 'Quorvane - Version 1\.0') || fail "the main window is not on screen"
close_main_window
end_bus || fail "the session bus's services did not end"
echo "PASS ($case_name)"
