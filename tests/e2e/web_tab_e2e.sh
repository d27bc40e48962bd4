#!/usr/bin/env bash
# The chat view as a browser tab, end to end: the built program on the display that
# with_display.sh provides, its pages served and logged by request_log_server.mjs.
#   web_tab_e2e.sh CASE QUORVANE QUORVANE_DB INSTRUCTIONS_HOST
# CASE is one of:
#   windows  a fake xdg-open first on PATH logs what the desktop's opener is handed. Clicked
#            in the chat view: a target=_blank link, a button that calls window.open, a form
#            with a target, the context menu's "Open link in browser" on a plain link; clicked
#            in the banner: a target=_blank link. Each reaches the opener exactly once; a
#            window.open on load or on a timer (in both views) and a clicked target=_blank
#            link to a file: address never do; neither view leaves its page
#   zoom     Ctrl+Plus, Ctrl+=, Ctrl+Minus, Ctrl+0 and Ctrl+wheel change the chat page's CSS
#            width (innerWidth) by Chromium's steps; the zoom holds in the next room and in
#            the next run; Ctrl+wheel and Ctrl+Plus in the banner change nothing
set -u

case_name=$1
quorvane=$2
quorvane_db=$3
instructions_host=$4

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

serve_pages_folder
instructions="$instructions_host $instructions_path"
instructions_page="$pages/$(basename "${instructions#* }")"
cat >"$work/description.json" <<JSON
{"agreement": "Agreement for the chat view's end-to-end test.", "accepted": false,
 "ads": [{"url": "http://ads.quorvane.test/ad.html", "seconds": 600}],
 "rooms": [{"name": "Room", "url": "http://rooms.quorvane.test/room.html"}]}
JSON
create_database "$work/description.json"

# The views, in the main window's pixels: the banner across the top, the chat view below.
chat_top=$(((1680 * 96 + 720) / 1440))
signals_of() { grep "^signals\.quorvane\.test /$1" "$work/requests" || true; }
has_signal() { grep -qxF "signals.quorvane.test /$1" "$work/requests"; }

case "$case_name" in
  windows)
    mkdir -p "$work/bin"
    cat >"$work/bin/xdg-open" <<SH
#!/bin/sh
echo "\$*" >>"$work/opened"
SH
    chmod +x "$work/bin/xdg-open"
    export PATH="$work/bin:$PATH"
    : >"$work/opened"
    far="http://elsewhere.quorvane.test"
    box='position:absolute;top:10px;width:150px;height:80px;margin:0;display:block'
    cat >"$instructions_page" <<HTML
<!doctype html><link rel="icon" href="data:,"><body style="margin:0;height:100vh">
<a target="_blank" href="$far/room-link" style="$box;left:0">link</a>
<button onclick="window.open('$far/room-button')" style="$box;left:170px">button</button>
<form target="_blank" action="$far/room-form" style="$box;left:340px">
  <input type="hidden" name="q" value="1"><button style="width:100%;height:100%">form</button>
</form>
<a target="_blank" href="file:///etc/hostname" style="$box;left:510px">file</a>
<a href="$far/room-menu" style="$box;left:680px">menu</a>
<script>
window.open('$far/room-on-load');
setTimeout(() => { window.open('$far/room-on-timer'); }, 300);
setTimeout(() => { fetch('http://signals.quorvane.test/room-ready', { mode: 'no-cors' }); }, 600);
</script></body>
HTML
    cat >"$pages/ad.html" <<HTML
<!doctype html><link rel="icon" href="data:,"><body style="margin:0">
<a target="_blank" href="$far/ad-link" style="position:absolute;left:0;top:0;width:300px;height:60px">ad</a>
<script>
window.open('$far/ad-on-load');
setTimeout(() => { fetch('http://signals.quorvane.test/ad-ready', { mode: 'no-cors' }); }, 600);
</script></body>
HTML
    start_request_server
    open_main_window
    wait_until 60 "the chat page did not run its script" has_signal room-ready
    wait_until 60 "the ad did not run its script" has_signal ad-ready
    click_main() { xdotool mousemove --window "$main" "$1" "$2" click 1; sleep 0.5; }
    row=$((chat_top + 50))
    click_main 75 "$row"    # the target=_blank link
    click_main 245 "$row"   # window.open on a click
    click_main 415 "$row"   # the form with a target
    click_main 585 "$row"   # a target=_blank link to a file: address
    # The context menu's entries on a link: Copy link address, Open link in browser.
    xdotool mousemove --window "$main" 755 "$row" click 3
    menu_open() { xdotool search --onlyvisible --classname '^quorvane$' 2>/dev/null | grep -vqx "$main"; }
    wait_until 20 "no context menu on the link" menu_open
    xdotool key Down Down Return
    sleep 0.5
    click_main 150 30       # the banner's target=_blank link
    opened_all() { [ "$(wc -l <"$work/opened")" -ge 5 ]; }
    wait_until 30 "the opener was not handed every click: $(tr '\n' ';' <"$work/opened")" opened_all
    # Nothing to wait for but time: a second hand-over of a click would come at once.
    sleep 1
    echo "handed to the opener:"
    cat "$work/opened"
    for path in room-link room-button room-form room-menu ad-link; do
      count=$(grep -c "^$far/$path\([?/]\|\$\)" "$work/opened")
      [ "$count" = 1 ] || fail "$far/$path handed to the opener $count times"
    done
    [ "$(wc -l <"$work/opened")" = 5 ] || fail "the opener was handed more than the clicks"
    ! grep -q 'elsewhere\.quorvane\.test' "$work/requests" ||
      fail "a view went to a new window's address: $(grep elsewhere "$work/requests" | tr '\n' ';')"
    [ "$(request_count "$instructions")" = 1 ] || fail "the chat view left its page"
    close_main_window
    ;;

  zoom)
    width_page() {
      cat <<HTML
<!doctype html><link rel="icon" href="data:,"><body style="margin:0;height:100vh">$1<script>
let n = 0;
const report = () => fetch('http://signals.quorvane.test/$1-width-' + innerWidth + '-' + n++,
                           { mode: 'no-cors' });
addEventListener('load', report);
addEventListener('resize', report);
</script></body>
HTML
    }
    width_page chat >"$instructions_page"
    width_page room >"$pages/room.html"
    width_page ad >"$pages/ad.html"
    # The last width page $1 reported.
    last_width() { signals_of "$1-width-" | tail -n 1 | sed 's|^.*-width-\([0-9]*\)-.*$|\1|'; }
    # Waits until page $1 reports a width of about $2 (a rounding apart).
    expect_width() {
      width_is() { local w; w=$(last_width "$1"); [ -n "$w" ] && [ $((w - $2)) -le 1 ] && [ $(($2 - w)) -le 1 ]; }
      wait_until 20 "$1: width $(last_width "$1"), expected $2 ($3)" width_is "$1" "$2"
      echo "ok: $1 $3: width $(last_width "$1")"
    }
    # The CSS width at $1 percent, from the width at 100.
    at_zoom() { echo $(((full * 100 + $1 / 2) / $1)); }
    list_right=$(((9615 * 96 + 720) / 1440))
    list_middle=$(centre 1320 315)
    find_popup() {
      popup=$(xdotool search --onlyvisible --classname '^quorvane$' 2>/dev/null | grep -vx "$main" |
        head -n 1)
      [ -n "$popup" ]
    }

    start_request_server
    open_main_window
    has_width() { [ -n "$(last_width "$1")" ]; }
    wait_until 60 "the chat page did not report its width" has_width chat
    wait_until 60 "the ad did not report its width" has_width ad
    full=$(last_width chat)
    ad_width=$(last_width ad)
    # Into the chat page, for the keys.
    xdotool mousemove --window "$main" 500 $((chat_top + 300)) click 1
    # KEYS  PERCENT: the zoom after them.
    while read -r keys percent; do
      for k in ${keys//,/ }; do xdotool key --clearmodifiers "$k"; done
      expect_width chat "$(at_zoom "$percent")" "after $keys: $percent %"
    done <<'KEYS'
ctrl+plus           110
ctrl+equal          125
ctrl+minus,ctrl+minus,ctrl+minus  90
ctrl+0              100
ctrl+KP_Add         110
ctrl+KP_Subtract    100
KEYS
    xdotool keydown ctrl click 4 keyup ctrl
    expect_width chat "$(at_zoom 110)" "after Ctrl+wheel up: 110 %"
    xdotool keydown ctrl click 4 click 4 click 5 keyup ctrl
    expect_width chat "$(at_zoom 125)" "after Ctrl+wheel up, up, down: 125 %"

    # The banner: Ctrl+wheel and Ctrl+Plus over and in it change nothing.
    xdotool mousemove --window "$main" 400 40 click 1
    xdotool keydown ctrl click 4 click 4 keyup ctrl key --clearmodifiers ctrl+plus ctrl+plus
    sleep 1
    [ "$(last_width ad)" = "$ad_width" ] || fail "the banner zoomed: width $(last_width ad), was $ad_width"
    [ "$(signals_of ad-width- | wc -l)" = 1 ] || fail "the banner's width changed: $(signals_of ad-width- | tr '\n' ';')"

    # Another room: the same zoom.
    xdotool mousemove --window "$main" $((list_right - 8)) "$list_middle" click 1
    wait_until 20 "the room list did not open" find_popup
    xdotool mousemove --window "$popup" 40 8 click 1
    expect_width room "$(at_zoom 125)" "in the next room: 125 %"
    close_main_window
    stored="$XDG_DATA_HOME/quorvane/web/zoom"
    [ "$(cat "$stored" 2>/dev/null)" = 125 ] || fail "$stored holds '$(cat "$stored" 2>/dev/null)', not 125"

    # The next run: the same zoom from the start.
    : >"$work/requests"
    open_main_window
    expect_width chat "$(at_zoom 125)" "in the next run: 125 %"
    close_main_window
    ;;
  *)
    fail "unknown case"
    ;;
esac

echo "PASS ($case_name)"
