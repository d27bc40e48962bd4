#!/usr/bin/env bash
# The program under the faults a user's desktop meets: another program's lock on the database,
# the web engine's death, a second copy with the same home, a read-only data folder.
#   faults_e2e.sh CASE QUORVANE QUORVANE_DB LOCK_HOLDER INSTRUCTIONS_HOST
# Cases:
#   lock-wait      another program holds a lock for 10 s when I AGREE is pressed: a window laid
#                  over the agreement window and taken away at 2 s leaves no trace at 4 s, the
#                  cursor over the window is the busy one, and Alt+F4 at 2 s ends the program
#                  once the lock is released, the main window never shown and nothing stored
#   lock-timeout   the lock is held past the command time-out (30 s): the run-time error report
#                  says so, and the file is unchanged
#   zygote         the web engine's zygote killed, then the page processes, then a room chosen:
#                  the program's CPU over the next 5 s stays under a tenth of a core, its
#                  standard error gains a few lines at most, the chat view shows the program's
#                  own notice, and the room list and the close still work
#   second-copy    two copies with the same home, both in a room that keeps a key in local
#                  storage: the second says that another copy has the storage; a third run
#                  sees the first copy's key; the lock of a copy killed is taken over by the
#                  next; nothing of the engine's outside its two folders
#   read-only      the data folder bind-mounted read-only, the database accepted already:
#                  I AGREE opens the main window (needs root to mount; skipped visibly
#                  otherwise, never under CI=true)
set -u

case_name=$1
quorvane=$2
quorvane_db=$3
lock_holder=$4
instructions_host=$5

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
here=$(dirname "${BASH_SOURCE[0]}")
instructions="$instructions_host $instructions_path"
holder_pid=""
overlay_pid=""
end_helpers() {
  for p in $holder_pid $overlay_pid; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  holder_pid="" overlay_pid=""
}
trap 'end_helpers; cleanup' EXIT

# Another program's lock on the database for $1 ms (lock_holder); returns once it is held.
hold_lock() {
  "$lock_holder" "$database" "$1" >"$work/holder.out" 2>&1 &
  holder_pid=$!
  for _ in $(seq 100); do grep -qx locked "$work/holder.out" 2>/dev/null && return 0; sleep 0.05; done
  fail "the lock holder did not take its lock: $(cat "$work/holder.out")"
}

# The cursor as XFixes names it: "NAME SIZE DIGEST".
cursor() { python3 "$here/cursor_name.py"; }

# Seconds (with a fraction) since $1, a `date +%s.%N` reading.
since() { awk -v t0="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.2f\n", now - t0 }'; }
# Sleeps until $2 seconds after $1.
sleep_until() {
  local left
  left=$(awk -v t0="$1" -v at="$2" -v now="$(date +%s.%N)" 'BEGIN { printf "%.3f\n", t0 + at - now }')
  case "$left" in -* | 0.000) ;; *) sleep "$left" ;; esac
}
# Whether the number $1 is at least $2.
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# Records whether a window titled as the main window is ever visible, until the program ends.
watch_for_main_window() {
  while kill -0 "$pid" 2>/dev/null; do
    if xdotool search --onlyvisible --name '^Quorvane - Version 1\.0$' >/dev/null 2>&1; then
      touch "$work/main-window-seen"
    fi
    sleep 0.1
  done
}

# Chooses room $1 (from 1, of two) with the mouse: ChatSelecter's drop-down button (the list
# lies at left 0, top 1320, width 9615, height 315 twips), then the entry in the open list,
# a window of its own.
choose_room() {
  local popup="" height attempt
  # A click that a busy display loses is made again, once.
  for attempt in 1 2; do
    xdotool mousemove --window "$main" $(((9615 * 96 + 720) / 1440 - 8)) "$(centre 1320 315)" click 1
    for _ in $(seq 100); do
      popup=$(xdotool search --onlyvisible --classname '^quorvane$' 2>/dev/null | grep -vx "$main" | head -n 1)
      [ -n "$popup" ] && break 2
      sleep 0.1
    done
  done
  [ -n "$popup" ] || fail "the room list did not open"
  height=$(xdotool getwindowgeometry --shell "$popup" | sed -n 's/^HEIGHT=//p')
  xdotool mousemove --window "$popup" 40 $((height * (2 * $1 - 1) / 4)) click 1
}


case "$case_name" in
  lock-wait)
    create_database "$here/agreement.json"
    before=$(sha1sum <"$database")
    start_program
    agreement=$(agreement_window) || exit 1
    sleep 1
    # The part of the agreement text the overlay will cover, as painted before.
    region=400x200+150+150
    import -window root -crop "$region" "$work/before.png"
    xdotool mousemove --window "$agreement" 700 100
    sleep 0.3
    idle_cursor=$(cursor)
    hold_lock 10000
    watch_for_main_window &
    watcher=$!
    t0=$(date +%s.%N)
    click_agree "$agreement"
    # A window over the text, as another program's window moved over it would be.
    xmessage -geometry 400x200+150+150 -bg red -fg red "over the agreement" &
    overlay_pid=$!
    sleep 0.5
    xdotool mousemove --window "$agreement" 700 100
    sleep 0.5
    busy_cursor=$(cursor)
    echo "cursor before the click: $idle_cursor; while I AGREE waits: $busy_cursor"
    case "${busy_cursor%% *}" in
      wait | watch | left_ptr_watch | progress) ;;
      -) [ "${busy_cursor#* }" != "${idle_cursor#* }" ] || fail "the cursor did not change while I AGREE waits" ;;
      *) fail "not the busy cursor while I AGREE waits: $busy_cursor (before: $idle_cursor)" ;;
    esac
    sleep_until "$t0" 2
    kill "$overlay_pid"; wait "$overlay_pid" 2>/dev/null; overlay_pid=""
    timeout 10 xdotool windowactivate --sync "$agreement" key --clearmodifiers alt+F4 2>/dev/null ||
      xdotool key --clearmodifiers alt+F4
    sleep_until "$t0" 4
    import -window root -crop "$region" "$work/after.png"
    differing=$(compare -metric AE -fuzz 5% "$work/before.png" "$work/after.png" null: 2>&1)
    echo "pixels of the covered part that differ at 4 s from before: $differing of 80000"
    [ "${differing%% *}" -lt 200 ] 2>/dev/null || fail "the covered part was not painted again ($differing pixels differ)"
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the lock was released"
    wait_for_exit 30 || fail "the program did not end after the lock was released"
    ended_at=$(since "$t0")
    echo "the program ended $ended_at s after the click (the lock was released at 10 s), status $status"
    at_least "$ended_at" 9.5 || fail "the program ended before the lock was released"
    [ "$status" = 0 ] || fail "exit status $status after the close"
    wait "$watcher" 2>/dev/null
    [ ! -e "$work/main-window-seen" ] || fail "the main window was shown"
    [ "$(sha1sum <"$database")" = "$before" ] || fail "the database changed: the acceptance was stored"
    expect_nothing_left
    ;;

  lock-timeout)
    create_database "$here/agreement.json"
    before=$(sha1sum <"$database")
    start_program
    agreement=$(agreement_window) || exit 1
    hold_lock 45000
    t0=$(date +%s.%N)
    click_agree "$agreement"
    report=$(find_window 60 'Quorvane') || fail "no run-time error report"
    shown_at=$(since "$t0")
    echo "the error report came $shown_at s after the click"
    at_least "$shown_at" 29 || fail "the report came before the command time-out"
    said=$(grep '^quorvane: run-time error' "$work/program.log")
    echo "the report: $said"
    grep -qF "another program holds a lock on $database" <<<"$said" ||
      fail "the report does not say that another program holds a lock on the database"
    grep -qF "not released within 30 s" <<<"$said" || fail "the report does not give the time-out"
    timeout 10 xdotool windowactivate --sync "$report" key Return 2>/dev/null || xdotool key Return
    wait_for_exit 30 || fail "the program did not end after the error report"
    [ "$status" = 1 ] || fail "exit status $status after the run-time error"
    [ "$(sha1sum <"$database")" = "$before" ] || fail "the database changed"
    expect_nothing_left
    ;;

  zygote)
    cat >"$work/description.json" <<JSON
{"agreement": "Agreement for the faults' end-to-end test.", "accepted": false,
 "ads": [{"url": "http://ads.quorvane.test/a.html", "seconds": 1},
         {"url": "http://ads.quorvane.test/b.html", "seconds": 1}],
 "rooms": [{"name": "Lobby", "url": "http://rooms.quorvane.test/lobby.html"},
           {"name": "Garden", "url": "http://rooms.quorvane.test/garden.html"}]}
JSON
    create_database "$work/description.json"
    start_request_server
    open_main_window
    wait_until 60 "the instructions page was not requested" grep -qxF "$instructions" "$work/requests"
    ads_at_least() { [ "$(grep -c '^ads\.quorvane\.test ' "$work/requests")" -ge "$1" ]; }
    wait_until 60 "no ad was requested" ads_at_least 2
    # The zygotes: started by the program itself (the page processes they fork carry their
    # command line too).
    zygotes=""
    for p in $(web_engine_processes); do
      if tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q -- '--type=zygote' &&
        [ "$(awk '/^PPid:/ { print $2 }' "/proc/$p/status" 2>/dev/null)" = "$pid" ]; then
        zygotes+="$p "
      fi
    done
    [ -n "$zygotes" ] || fail "no zygote among the web engine's processes"
    pages=$(renderer_processes | tr '\n' ' ')
    [ -n "$pages" ] || fail "no page process"
    echo "killing the zygotes $zygotes, then the page processes $pages"
    # shellcheck disable=SC2086
    kill -KILL $zygotes
    sleep 0.5
    # shellcheck disable=SC2086
    kill -KILL $pages
    sleep 1
    lines_before=$(wc -l <"$work/program.log")
    ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
    ticks_before=$(ticks)
    choose_room 2
    sleep 5
    ticks_after=$(ticks)
    lines_after=$(wc -l <"$work/program.log")
    used=$((ticks_after - ticks_before))
    echo "CPU over 5 s after the room was chosen: $used ticks of $(getconf CLK_TCK) a second;" \
      "standard error gained $((lines_after - lines_before)) lines:"
    tail -n +"$((lines_before + 1))" "$work/program.log" | head -20
    [ "$used" -lt $((5 * $(getconf CLK_TCK) / 10)) ] || fail "the program used $used ticks in 5 s"
    [ $((lines_after - lines_before)) -le 4 ] || fail "standard error gained $((lines_after - lines_before)) lines"
    said=$(grep -cF "the web engine stopped; restart Quorvane" "$work/program.log")
    [ "$said" -ge 1 ] || fail "no word of the stopped engine on standard error"
    [ "$said" -le 2 ] || fail "the stopped engine was said $said times (once for each view at most)"
    # The chat view (its top left at 0, 1755 twips): the notice is drawn on the window's
    # background, where a page would be white.
    import -window root -crop 400x100+300+200 "$work/chat.png"
    colour=$(convert "$work/chat.png" -scale 1x1\! -format '%[pixel:p{0,0}]' info: 2>/dev/null)
    echo "the chat view's colour: $colour"
    case "$colour" in *white* | *'255,255,255'*) fail "the chat view shows a white page, not the notice" ;; esac
    [ -z "${QUORVANE_E2E_KEEP:-}" ] || import -window root "$QUORVANE_E2E_KEEP"
    echo "the program's own lines on standard error:"
    grep '^quorvane:' "$work/program.log"
    # The list still chooses, and the window still closes.
    choose_room 1
    wait_until 20 "the first room was not asked for after the second" grep -qxF "rooms.quorvane.test /lobby.html" "$work/requests"
    kill -0 "$pid" 2>/dev/null || fail "the program ended"
    close_main_window
    ;;

  second-copy)
    serve_pages_folder
    # A room page keeps the key its address names; the check page reports every key kept.
    cat >"$pages/store.html" <<'HTML'
<!doctype html><link rel="icon" href="data:,"><body>Store<script>
localStorage.setItem('key-' + location.hash.slice(1), 'kept');
fetch('http://signals.quorvane.test/stored-' + location.hash.slice(1), { mode: 'no-cors' });
</script></body>
HTML
    cat >"$pages/check.html" <<'HTML'
<!doctype html><link rel="icon" href="data:,"><body>Check<script>
fetch('http://signals.quorvane.test/keys?' + Object.keys(localStorage).sort().join(','),
      { mode: 'no-cors' });
</script></body>
HTML
    cat >"$work/description.json" <<JSON
{"agreement": "Agreement for the faults' end-to-end test.", "accepted": false,
 "ads": [{"url": "http://ads.quorvane.test/a.html", "seconds": 600}],
 "rooms": [{"name": "Store", "url": "http://rooms.quorvane.test/store.html#COPY"},
           {"name": "Check", "url": "http://rooms.quorvane.test/check.html"}]}
JSON
    start_request_server
    signalled() { grep -qxF "signals.quorvane.test /$1" "$work/requests"; }
    # Each copy stores its own key: the database of each run names it.
    run_copy() { # $1: the key; leaves the copy running with its main window in `main`
      sed "s/COPY/$1/" "$work/description.json" >"$work/description-$1.json"
      "$quorvane_db" create "$work/description-$1.json" "$database" >/dev/null ||
        fail "quorvane-db create failed"
      local agreement
      start_program
      mv "$work/program.log" "$work/program-$1.log" 2>/dev/null
      for _ in $(seq 300); do
        agreement=$(xdotool search --onlyvisible --name '^Quorvane - Version 1\.0 - User Agreement$' 2>/dev/null | grep -vxF -f <(echo "${seen_windows:--}") | head -n 1)
        [ -n "$agreement" ] && break
        kill -0 "$pid" 2>/dev/null || fail "copy $1 ended before its agreement window showed"
        sleep 0.2
      done
      [ -n "$agreement" ] || fail "no agreement window of copy $1"
      click_agree "$agreement"
      for _ in $(seq 300); do
        main=$(xdotool search --onlyvisible --name '^Quorvane - Version 1\.0$' 2>/dev/null | grep -vxF -f <(echo "${seen_windows:--}") | head -n 1)
        [ -n "$main" ] && break
        kill -0 "$pid" 2>/dev/null || fail "copy $1 ended before its main window showed"
        sleep 0.2
      done
      [ -n "$main" ] || fail "no main window of copy $1"
      seen_windows+="$agreement"$'\n'"$main"$'\n'
      sleep 1
      choose_room 1
      wait_until 60 "copy $1 did not store its key" signalled "stored-$1"
    }
    create_database "$work/description.json"
    seen_windows=""
    run_copy first
    first_pid=$pid first_main=$main
    run_copy second
    second_pid=$pid second_main=$main
    close_until_exit "$second_main" "the second copy did not end"
    grep -q "is in use by another running copy of Quorvane (process $first_pid)" "$work/program-second.log" ||
      fail "the second copy did not say that the first has the chat storage: $(grep '^quorvane:' "$work/program-second.log")"
    [ "$(grep -c 'in use by another running copy' "$work/program-second.log")" = 1 ] ||
      fail "the second copy said it more than once"
    ! grep -q 'in use by another running copy' "$work/program-first.log" ||
      fail "the first copy said another copy had the storage"
    pid=$first_pid
    close_until_exit "$first_main" "the first copy did not end"
    [ "$status" = 0 ] || fail "the first copy's exit status $status"
    # The third run reads every key the first copy kept.
    sed 's/"Store"/"Unused"/' "$work/description.json" >"$work/description-third.json"
    "$quorvane_db" create "$work/description-third.json" "$database" >/dev/null
    seen_windows=""
    open_main_window
    sleep 1
    choose_room 2
    wait_until 60 "the check page reported no keys" grep -q "^signals.quorvane.test /keys?" "$work/requests"
    keys=$(sed -n 's|^signals.quorvane.test /keys?||p' "$work/requests" | head -n 1)
    echo "keys the third run found: $keys"
    [[ ",$keys," == *,key-first,* ]] || fail "the first copy's key was lost: $keys"
    close_main_window
    # A copy that is killed leaves its lock behind; the next one takes it over.
    open_main_window
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    pid=""
    for p in $(marked_processes); do kill -KILL "$p" 2>/dev/null; done
    [ -e "$XDG_DATA_HOME/quorvane/web/quorvane.lock" ] || fail "the killed copy left no lock"
    open_main_window
    ! grep -q 'in use by another running copy' "$work/program.log" ||
      fail "the lock of the killed copy was not taken over: $(grep '^quorvane:' "$work/program.log")"
    close_main_window
    # Everything the web engine kept lies in the two folders the README names.
    outside=$(cd "$work" && find data cache -mindepth 1 | grep -vE '^data/quorvane$|^data/quorvane/Tessaly\.mdb$|^(data|cache)/quorvane/web(/|$)|^cache/quorvane$|^cache/mesa_shader_cache(/|$)' || true)
    [ -z "$outside" ] || fail "kept outside the web folders: $(tr '\n' ' ' <<<"$outside")"
    [ ! -e "$XDG_DATA_HOME/quorvane/web/quorvane.lock" ] || fail "the storage lock was left behind"
    ;;

  read-only)
    sed 's/"accepted": false/"accepted": true/' "$here/agreement.json" >"$work/accepted.json"
    grep -q '"accepted": true' "$work/accepted.json" || fail "no accepted database description"
    create_database "$work/accepted.json"
    folder="$XDG_DATA_HOME/quorvane"
    if ! mount --bind "$folder" "$folder" 2>"$work/mount.log"; then
      [ "${CI:-}" != true ] || fail "cannot bind-mount under CI: $(cat "$work/mount.log")"
      echo "SKIP (read-only): cannot bind-mount the data folder here: $(cat "$work/mount.log")"
      exit 77
    fi
    mounted=$folder
    trap 'umount "$mounted" 2>/dev/null; end_helpers; cleanup' EXIT
    mount -o remount,bind,ro "$folder" || fail "cannot make the bind mount read-only"
    touch "$folder/probe" 2>/dev/null && fail "the data folder is writable after the read-only remount"
    start_request_server
    open_main_window
    wait_until 60 "the instructions page was not requested" grep -qxF "$instructions" "$work/requests"
    [ -z "$(xdotool search --onlyvisible --name '^Quorvane$' 2>/dev/null)" ] || fail "an error report shows"
    grep '^quorvane:' "$work/program.log"
    close_main_window
    ;;

  *)
    fail "unknown case"
    ;;
esac

echo "PASS ($case_name)"
