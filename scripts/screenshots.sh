#!/usr/bin/env bash
# Makes the README's screenshots (docs/screenshots/) from the program as it is: the sample
# database as ./run.sh makes it, on a private X display (Xvfb, 1280 x 1024, with openbox), the
# agreement window, then the main window with one room chosen. Nothing leaves the machine: the
# instructions page comes from the tests' local HTTP server.
#   scripts/screenshots.sh [BUILD_DIR [OUT_DIR]]
# BUILD_DIR (default build/) holds bin/quorvane and bin/quorvane-db; OUT_DIR defaults to
# docs/screenshots/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mkdir -p "${2:-$root/docs/screenshots}"
out=$(cd "${2:-$root/docs/screenshots}" && pwd)
for program in quorvane quorvane-db; do
  if [ ! -x "$build/bin/$program" ]; then
    echo "no $build/bin/$program: build first (cmake --build build)" >&2
    exit 1
  fi
done

if [ "${QUORVANE_SCREENSHOTS_ON_DISPLAY:-}" != 1 ]; then
  QUORVANE_SCREENSHOTS_ON_DISPLAY=1 exec bash "$root/tests/qt/with_display.sh" \
    bash "${BASH_SOURCE[0]}" "$build" "$out"
fi

# On the private display from here on.
set +e
case_name=screenshots
quorvane="$build/bin/quorvane"
quorvane_db="$build/bin/quorvane-db"
source "$root/tests/e2e/e2e_lib.sh"

export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
bash "$root/scripts/sample-database.sh" "$quorvane_db" "$XDG_DATA_HOME/quorvane/Tessaly.mdb" ||
  fail "the sample database was not made"
start_request_server

start_program
agreement=$(agreement_window) || exit 1
sleep 1
import -window root "$out/agreement.png" || fail "no screenshot of the agreement window"
click_agree "$agreement"
main=$(find_window 60 'Quorvane - Version 1\.0') || fail "the main window did not appear"

# The room list (left 0, top 1320, width 9615, height 315 twips) opens a window of its own;
# its second room is the Reading Garden.
sleep 2
xdotool mousemove --window "$main" $((((9615 * 96 + 720) / 1440) - 8)) "$(centre 1320 315)" click 1
wait_until 20 "the room list did not open" find_popup
height=$(xdotool getwindowgeometry --shell "$popup" | sed -n 's/^HEIGHT=//p')
xdotool mousemove --window "$popup" 40 $((height * 3 / 8)) click 1
wait_until 20 "the room list did not close" popup_closed
# The pointer out of the way, and time for the room's page to be painted.
xdotool mousemove 1279 1023
sleep 3
import -window root "$out/main-window.png" || fail "no screenshot of the main window"
close_main_window
echo "Made $out/agreement.png and $out/main-window.png"
