#!/usr/bin/env bash
# What no page may do to the program or the user's files, end to end: the built program on
# the display that with_display.sh provides, its pages served and logged by
# request_log_server.mjs, its rooms chosen with the mouse.
#   confinement_e2e.sh QUORVANE QUORVANE_DB INSTRUCTIONS_HOST
# One run, in turn:
#   - the banner's ad asks for an HTTP login: it is requested once, the login cancelled, with
#     no retry;
#   - a room whose page ticks, then a room whose address is 2.2 MB (beyond the engine's 2 MiB):
#     the view shows its refusal page and the ticking page stops; the same with a 2.0 MB
#     address, which the engine takes (the server refuses it);
#   - a room whose page calls showSaveFilePicker, showOpenFilePicker and showDirectoryPicker on
#     a click: none exists, no window opens and no file is made;
#   - a room with a file input: a click on it still opens the file chooser.
set -u

case_name=confinement
quorvane=$1
quorvane_db=$2
instructions_host=$3

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

serve_pages_folder
cat >"$pages/ticking.html" <<'HTML'
<!doctype html><link rel="icon" href="data:,"><body>Ticking<script>
let n = 0;
setInterval(() => fetch('http://signals.quorvane.test/tick-' + n++, { mode: 'no-cors' }), 100);
</script></body>
HTML
cat >"$pages/pickers.html" <<'HTML'
<!doctype html><link rel="icon" href="data:,">
<button id="b" style="position:fixed;inset:0;width:100%;height:100%">Save</button><script>
const signal = (what) => fetch('http://signals.quorvane.test/' + what, { mode: 'no-cors' });
document.getElementById('b').onclick = () => {
  signal('picker-click-' + typeof showSaveFilePicker + '-' + typeof showOpenFilePicker + '-' +
         typeof showDirectoryPicker);
  for (const pick of ['showSaveFilePicker', 'showOpenFilePicker', 'showDirectoryPicker']) {
    try {
      window[pick]({ suggestedName: 'made-by-page.txt' }).then(
        () => signal(pick + '-granted'), () => signal(pick + '-refused'));
    } catch (e) { signal(pick + '-unavailable'); }
  }
};
</script>
HTML
cat >"$pages/upload.html" <<'HTML'
<!doctype html><link rel="icon" href="data:,">
<input type="file" style="position:fixed;inset:0;width:100%;height:100%">
HTML

checksum=$("$quorvane_db" checksum 1) || fail "no checksum"
node -e '
  const [checksum, beyond, within] = process.argv.slice(1);
  const room = (name, url) => [name, url];
  // Addresses of that many characters in all.
  const long = (length, key) => { const start = "http://rooms.quorvane.test/long?" + key + "=";
                             return start + "a".repeat(Number(length) - start.length); };
  process.stdout.write(JSON.stringify({ tables: [
    { name: "CKSUM", columns: [{ name: "CheckSum", type: "text", size: 50 },
                               { name: "ReadUser", type: "boolean" },
                               { name: "UserAgree", type: "memo" }],
      rows: [[checksum, false, "Agreement for the confinement end-to-end test."]] },
    { name: "ADS", columns: [{ name: "AdURL", type: "text" }, { name: "TimeInterval", type: "long" }],
      rows: [["http://ads.quorvane.test/auth-ad.html", 600]] },
    { name: "ROOMS", columns: [{ name: "RoomName", type: "text" }, { name: "RoomURL", type: "memo" }],
      rows: [room("Ticking", "http://rooms.quorvane.test/ticking.html"), room("Beyond", long(beyond, "beyond")),
             room("Ticking again", "http://rooms.quorvane.test/ticking.html"), room("Within", long(within, "within")),
             room("Pickers", "http://rooms.quorvane.test/pickers.html"),
             room("Upload", "http://rooms.quorvane.test/upload.html")] }] }));
' "$checksum" 2200000 2000000 >"$work/description.json"
create_database "$work/description.json"
room_count=6

# The room list (ChatSelecter: left 0, top 1320, width 9615, height 315 twips) opens a window
# of its own.
choose_room() {
  local height
  popup_closed || fail "a window is open before the room list is"
  xdotool mousemove --window "$main" $((((9615 * 96 + 720) / 1440) - 8)) "$(centre 1320 315)" click 1
  wait_until 20 "the room list did not open" find_popup
  height=$(xdotool getwindowgeometry --shell "$popup" | sed -n 's/^HEIGHT=//p')
  xdotool mousemove --window "$popup" 40 $((height * (2 * $1 - 1) / (2 * room_count))) click 1
  wait_until 20 "the room list did not close" popup_closed
}
# A click in the middle of the chat view (top 1680, 15255 x 9375 twips).
click_chat_view() { xdotool mousemove --window "$main" "$(centre 0 15255)" "$(centre 1680 9375)" click 1; }

ticks() { grep -c '^signals\.quorvane\.test /tick-' "$work/requests" || true; }
more_ticks_than() { [ "$(ticks)" -gt "$1" ]; }
# Expects the ticking page to have stopped: no tick in 1.5 s, a second after the choice.
expect_ticking_stopped() {
  local before
  sleep 1
  before=$(ticks)
  sleep 1.5
  [ "$(ticks)" = "$before" ] || fail "$1: the earlier page went on ($before, then $(ticks) ticks)"
}
signalled() { grep -qxF "signals.quorvane.test /$1" "$work/requests"; }

start_request_server
open_main_window

# The login: one request, then nothing (the engine retried about 30 times when asked again).
wait_until 60 "the banner asked for no ad" grep -qxF "ads.quorvane.test /auth-ad.html" "$work/requests"
wait_until 60 "the instructions page was not requested" \
  grep -qxF "$instructions_host $instructions_path" "$work/requests"

# "ROOM|WHAT": a room that must stop the ticking page before it.
while IFS='|' read -r room what; do
  choose_room 1
  start=$(ticks)
  wait_until 30 "the ticking room did not tick" more_ticks_than "$((start + 3))"
  choose_room "$room"
  expect_ticking_stopped "$what"
done <<'TABLE'
2|an address beyond 2 MiB
4|an address of 2 MB
TABLE
grep -qF "not loaded in a web view: http://rooms.quorvane.test/long?beyond=aaaa" "$work/program.log" ||
  fail "the address beyond 2 MiB was not said to be refused"
grep -qF "longer than the 2 MiB" "$work/program.log" || fail "the refusal does not say why"
if grep -qF "long?within=" "$work/program.log"; then fail "the 2 MB address was refused too"; fi

choose_room 5
wait_until 30 "the pickers room was not requested" \
  grep -qxF "rooms.quorvane.test /pickers.html" "$work/requests"
sleep 1
click_chat_view
wait_until 20 "the click on the pickers page did not come" \
  signalled picker-click-undefined-undefined-undefined
for pick in showSaveFilePicker showOpenFilePicker showDirectoryPicker; do
  wait_until 10 "$pick was not unavailable" signalled "$pick-unavailable"
done
sleep 2
[ -z "$(other_windows)" ] || fail "a window opened on the pickers' click"
made=$(find "$work" "$HOME" -maxdepth 3 -name 'made-by-page*' 2>/dev/null)
[ -z "$made" ] || fail "the page made a file: $made"

choose_room 6
wait_until 30 "the upload room was not requested" \
  grep -qxF "rooms.quorvane.test /upload.html" "$work/requests"
sleep 1
click_chat_view
wait_until 20 "the file input's click opened no file chooser" find_popup
xdotool key --window "$popup" Escape
wait_until 20 "the file chooser did not close" popup_closed

[ "$(request_count "ads.quorvane.test /auth-ad.html")" = 1 ] ||
  fail "the ad that asks for a login was requested $(request_count "ads.quorvane.test /auth-ad.html") times"
close_main_window
echo "PASS ($case_name)"
