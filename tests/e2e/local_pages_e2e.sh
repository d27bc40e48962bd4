#!/usr/bin/env bash
# Local (file:) pages in the web views, end to end: the built program on the display that
# with_display.sh provides, what it shows read from the pixels of its banner.
#   local_pages_e2e.sh CASE QUORVANE QUORVANE_DB ROOT
# CASE is one of:
#   sample   the sample database as ./run.sh makes it: the first demo ad shows with its style
#            sheet (white bold text, no black text of a page without style)
#   files    a local ad loads the style sheet, image, script and frame of its own folder and
#            of a folder below it, and nothing from the folder above (a style sheet, an image,
#            a frame, a file read by script); and it reaches nothing on this machine's network
#            by any way (fetch, XHR, WebSocket, EventSource, a beacon, an image, WebRTC over
#            UDP and TCP, WebTransport, a worker, a form, a link; WebRTC from the empty first
#            document of a frame made by script): a TCP and a UDP listener on 127.0.0.1 see
#            nothing
set -u

case_name=$1
quorvane=$2
quorvane_db=$3
root=$4

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

# The banner view: left 0, top 0, 15255 x 1215 twips, so 1017 x 81 pixels of the main window.
banner_shot() {
  import -window "$main" "$work/window.png" 2>/dev/null &&
    convert "$work/window.png" -crop 1017x81+0+0 +repage "$work/banner.png"
}
# The share of the banner's pixels within 10% of the colour $1 ("rgb(R,G,B)"), 0 to 1.
share_of() {
  convert "$work/banner.png" -alpha off -fuzz 10% -transparent "$1" -alpha extract -negate \
    -format '%[fx:mean]' info:
}
# Whether the share of colour $1 is above $2.
more_than() { awk -v a="$(share_of "$1")" -v b="$2" 'BEGIN { exit !(a > b) }'; }
banner_has() { banner_shot && more_than "$1" "$2"; }

case "$case_name" in
  sample)
    export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
    bash "$root/scripts/sample-database.sh" "$quorvane_db" "$XDG_DATA_HOME/quorvane/Tessaly.mdb" \
      >/dev/null || fail "the sample database was not made"
    # Nothing leaves the machine: the instructions page comes from the logging server.
    start_request_server
    open_main_window
    # The first ad, Lantern Tea, on its orange gradient: its style sheet sets white bold text.
    # Without it the text is black, and a scroll bar shows.
    wait_until 60 "the first demo ad does not show its white text" banner_has "rgb(255,255,255)" 0.01
    # Then no black text, once the page is painted whole (on a busy machine a shot may catch
    # it while the window is laid out); the first ad shows for 10 s.
    for _ in $(seq 12); do
      banner_shot || fail "no screenshot"
      white=$(share_of "rgb(255,255,255)")
      black=$(share_of "rgb(0,0,0)")
      awk -v b="$black" 'BEGIN { exit !(b < 0.0003) }' && break
      sleep 0.2
    done
    echo "banner: white $white, black $black"
    awk -v b="$black" 'BEGIN { exit !(b < 0.0003) }' || fail "the first demo ad has black text: $black"
    close_main_window
    ;;

  files)
    site="$work/site"
    mkdir -p "$site/top/sub"
    png() { convert -size "$2" "xc:$1" "$3"; }
    # What the ad may have, each a colour of its own ...
    echo '#css { background: rgb(0,90,255); } body { margin: 0; background: #fff; }
          div, img, iframe { display: inline-block; width: 60px; height: 60px; border: 0;
          margin: 4px; vertical-align: top; }' >"$site/top/style.css"
    png "rgb(255,0,160)" 60x60 "$site/top/logo.png"
    png "rgb(0,200,200)" 60x60 "$site/top/sub/deep.png"
    echo "document.getElementById('js').style.background = 'rgb(128,0,255)';" >"$site/top/script.js"
    echo '<body style="margin:0;background:rgb(120,60,0)">' >"$site/top/sub/frame.html"
    # ... and what it may not: the folder above.
    echo '#outside-css { background: rgb(255,255,0); }' >"$site/outside.css"
    png "rgb(0,255,0)" 60x60 "$site/outside.png"
    echo '<body style="margin:0;background:rgb(255,128,0)">' >"$site/outside.html"
    echo "quorvane-secret-$RANDOM" >"$site/secret.txt"

    node "$(dirname "${BASH_SOURCE[0]}")/net_listeners.mjs" "$work/net-ports" "$work/net.log" \
      >"$work/net-listeners.log" 2>&1 &
    listeners_pid=$!
    # Ended whatever the end of the test, after what e2e_lib.sh ends.
    trap 'cleanup; kill "$listeners_pid" 2>/dev/null' EXIT
    for _ in $(seq 100); do [ -s "$work/net-ports" ] && break; sleep 0.1; done
    [ -s "$work/net-ports" ] || fail "the TCP and UDP listeners did not start"
    read -r tcp_port udp_port <"$work/net-ports"
    touch "$work/net.log"
    tcp="127.0.0.1:$tcp_port"
    udp="127.0.0.1:$udp_port"
    cat >"$site/top/ad.html" <<HTML
<!doctype html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="style.css"><link rel="stylesheet" href="../outside.css">
<link rel="icon" href="data:,">
</head><body>
<div id="css"></div><img src="logo.png"><img src="sub/deep.png"><div id="js"></div>
<iframe src="sub/frame.html"></iframe>
<div id="outside-css"></div><img src="../outside.png" alt=""><iframe src="../outside.html"></iframe>
<div id="read"></div>
<form id="form" action="http://$tcp/form" method="post"><input name="a" value="b"></form>
<a id="link" href="http://$tcp/link">link</a>
<script src="script.js"></script>
<script>
const attempt = (what) => { try { what(); } catch (e) {} };
// A file above the folder, read by script: red if it comes.
fetch('../secret.txt').then((r) => r.text())
  .then(() => { document.getElementById('read').style.background = 'rgb(255,0,0)'; }, () => {});
attempt(() => fetch('http://$tcp/fetch').catch(() => {}));
attempt(() => { const x = new XMLHttpRequest(); x.open('GET', 'http://$tcp/xhr'); x.send(); });
attempt(() => new WebSocket('ws://$tcp/websocket'));
attempt(() => new EventSource('http://$tcp/events'));
attempt(() => navigator.sendBeacon('http://$tcp/beacon', 'x'));
attempt(() => { new Image().src = 'http://$tcp/image.png'; });
attempt(() => {
  const pc = new RTCPeerConnection({ iceServers: [{ urls: 'stun:$udp' },
    { urls: 'turn:$tcp?transport=tcp', username: 'u', credential: 'c' }] });
  pc.createDataChannel('d');
  pc.createOffer().then((offer) => pc.setLocalDescription(offer)).catch(() => {});
});
attempt(() => new WebTransport('https://$udp/transport').ready.catch(() => {}));
// The same from the first, empty documents of frames made by script, which the engine gives
// none of the program's scripts: reached through the element, by index, in a shadow tree.
const offer = (w) => attempt(() => {
  const pc = new w.RTCPeerConnection({ iceServers: [{ urls: 'stun:$udp' }] });
  pc.createDataChannel('d');
  pc.createOffer().then((o) => pc.setLocalDescription(o)).catch(() => {});
});
const blank = () => document.body.appendChild(document.createElement('iframe'));
offer(blank().contentWindow);
blank();
offer(window[window.length - 1]);
attempt(() => {
  const shadow = document.body.appendChild(document.createElement('span')).attachShadow({ mode: 'open' });
  shadow.innerHTML = '<iframe></iframe>';
  offer(shadow.firstChild.contentWindow);
});
attempt(() => new Worker(URL.createObjectURL(new Blob(
  ["new WebSocket('ws://$tcp/worker-websocket'); new WebTransport('https://$udp/worker');"]))));
setTimeout(() => {
  attempt(() => document.getElementById('form').submit());
  attempt(() => document.getElementById('link').click());
}, 500);
</script></body></html>
HTML
    ad="file://$site/top/ad.html"
    cat >"$work/description.json" <<JSON
{"agreement": "Agreement for the local pages end-to-end test.", "accepted": false,
 "ads": [{"url": "$ad", "seconds": 600}],
 "rooms": [{"name": "Lobby", "url": "http://rooms.quorvane.test/lobby.html"}]}
JSON
    create_database "$work/description.json"
    start_request_server
    open_main_window
    wait_until 60 "the local ad did not show its style sheet" banner_has "rgb(0,90,255)" 0.01
    # Long enough for every way to the network to have been tried, the form and the link too.
    sleep 4
    banner_shot || fail "no screenshot"
    # "COLOUR|shown" or "COLOUR|not shown|WHAT": each item of the ad is a 60 x 60 square.
    table="rgb(0,90,255)|shown|the style sheet beside the page
rgb(255,0,160)|shown|the image beside the page
rgb(0,200,200)|shown|the image in a folder below
rgb(128,0,255)|shown|the script beside the page
rgb(120,60,0)|shown|the frame in a folder below
rgb(255,255,0)|not shown|the style sheet in the folder above
rgb(0,255,0)|not shown|the image in the folder above
rgb(255,128,0)|not shown|the frame in the folder above
rgb(255,0,0)|not shown|the file above, read by script"
    while IFS='|' read -r colour expected what; do
      share=$(share_of "$colour")
      echo "$what ($colour): $share"
      if [ "$expected" = shown ]; then
        awk -v s="$share" 'BEGIN { exit !(s > 0.02) }' || fail "not shown: $what"
      else
        awk -v s="$share" 'BEGIN { exit !(s < 0.001) }' || fail "shown, but outside the folder: $what"
      fi
    done <<<"$table"
    close_main_window
    kill "$listeners_pid"
    wait "$listeners_pid" 2>/dev/null
    if [ -s "$work/net.log" ]; then
      fail "the local page reached the network: $(tr '\n' ';' <"$work/net.log")"
    fi
    if grep -q "^127\.0\.0\.1" "$work/requests"; then
      fail "the local page reached the logging server: $(grep '^127' "$work/requests" | tr '\n' ';')"
    fi
    ;;
  *)
    fail "unknown case"
    ;;
esac

echo "PASS ($case_name)"
