#!/usr/bin/env bash
# The banner's rotation end to end: the built program, on the display that with_display.sh
# provides, shows three ads of 2, 3 and 2 seconds served by request_log_server.mjs, which logs
# when each request arrives. After I AGREE the banner asks for the ads in the table's order, at
# 0, 2, 5, 7, 9, 12, 14 and 16 seconds from the first ad's request, each within 250 ms: more than
# two full rounds. Times are absolute, not from one request to the next, so that drift counts.
#   ad_rotation_e2e.sh QUORVANE QUORVANE_DB
#
# The first request is the one the web engine's start-up delays: it leaves the engine tens of
# milliseconds after the load's Navigate (several hundred with many engines starting at once),
# while every later one leaves within a few. So the zero of the schedule is that first
# request less its start-up delay, taken as the second request less 2 s: every later request
# must come within 250 ms of its time from that zero, and the first one may be late by up to
# 750 ms (the first ad then still stays more than a second, as a lost tick would not let it).
# The report shows each time from the first request as well.
#
# Each wrap calls Navigate twice in a row with the first ad within one handler, and the load
# calls it with the first ad, the last and the first again. The web view hands the engine the
# first address of a turn of the event loop and then only a different last one, so the server
# (no-store: nothing comes from a cache) sees one request per ad shown, the first ad at start.
# The test expects exactly that; a second request for the same ad would come within
# milliseconds of the first and fail the test as an ad out of order.
set -u

case_name=ad_rotation
quorvane=$1
quorvane_db=$2

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

cat >"$work/description.json" <<EOF2
{
  "agreement": "Agreement for the ad rotation's end-to-end test.",
  "accepted": false,
  "ads": [
    {"url": "http://ads.quorvane.test/ad-1.html", "seconds": 2},
    {"url": "http://ads.quorvane.test/ad-2.html", "seconds": 3},
    {"url": "http://ads.quorvane.test/ad-3.html", "seconds": 2}
  ],
  "rooms": [
    {"name": "Lobby", "url": "http://rooms.quorvane.test/lobby.html"}
  ]
}
EOF2
create_database "$work/description.json"

# The expected requests, "MILLISECONDS PATH" from the first ad's request.
expected="0 /ad-1.html
2000 /ad-2.html
5000 /ad-3.html
7000 /ad-1.html
9000 /ad-2.html
12000 /ad-3.html
14000 /ad-1.html
16000 /ad-2.html"
tolerance_ms=250
start_up_ms=750
wanted=$(wc -l <<<"$expected")

start_request_server
open_main_window

ad_requests() { awk '$2 == "ads.quorvane.test" { print $1, $3 }' "$work/timed-requests"; }
some_ad_request() { [ -n "$(ad_requests)" ]; }
enough_ad_requests() { [ "$(ad_requests | wc -l)" -ge "$wanted" ]; }
wait_until 30 "no ad was requested" some_ad_request
# The last expected request is due 16 s after the first; a request out of place shows as well
# when it has come, so waiting is for the count alone.
wait_until 30 "fewer than $wanted ad requests came" enough_ad_requests
close_main_window

report=$(ad_requests | head -n "$wanted" | schedule_report "$expected" "$tolerance_ms" "$start_up_ms")
verdict=$?
echo "ad requests, from the first; errors against the zero 2 s before the second:"
echo "$report"
[ "$verdict" = 0 ] || fail "the ads were not requested as expected"
echo "PASS ($case_name)"
