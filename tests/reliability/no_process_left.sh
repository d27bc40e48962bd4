#!/usr/bin/env bash
# The built program never leaves a process behind, the web engine's (QtWebEngineProcess)
# included, however it ends. Run on the display that tests/qt/with_display.sh provides:
#   no_process_left.sh CASE QUORVANE QUORVANE_DB
# CASE is one of:
#   end      I AGREE on a database whose checksum does not match: the integrity warning, then End
#   error    I AGREE on a database whose first ad has no interval: the main window runs with its
#            web views, the first tick raises a run-time error, the report is closed
#   closed   I AGREE, then the last window (the main window) is closed
#   sigterm  I AGREE, then SIGTERM to the program while its web views run
#   sigterm-early  the same, the moment the first web engine process exists (while the engine
#            is still starting)
# The program is started in a session of its own, and every process that descends from it
# (by PPID), shares its session, or carries this run's environment mark is recorded while it
# runs; afterwards none of them may be left. Nothing is matched by name across the machine.
set -u

case_name=$1
quorvane=$2
quorvane_db=$3

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_lib.sh"

interval=30
checksum=""
[ "$case_name" = error ] && interval=null
[ "$case_name" = end ] && checksum=', "checksum": "12345"'
cat >"$work/description.json" <<JSON
{"agreement": "No process left behind.", "accepted": false,
 "ads": [{"url": "about:blank", "seconds": $interval}],
 "rooms": [{"name": "Lobby", "url": "about:blank"}]$checksum}
JSON
create_database "$work/description.json"

# Pages stay local: no proxy may send them elsewhere, and none is needed for about:blank.
unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY

# Every process of the program's tree: descendants by PPID, members of its session (it leads a
# session of its own), and processes carrying the mark (which survive re-parenting).
tree() {
  local root=$1 p stat rest ppid sid
  declare -A parent=()
  local members=()
  for stat in /proc/[0-9]*/stat; do
    p=${stat#/proc/}; p=${p%/stat}
    rest=$(cat "$stat" 2>/dev/null) || continue
    rest=${rest##*) }         # after "pid (comm) "
    read -r _ ppid _ sid _ <<<"$rest"
    parent[$p]=$ppid
    [ "$sid" = "$root" ] && members+=("$p")
  done
  local changed=1 q
  declare -A in_tree=([$root]=1)
  for q in "${members[@]}"; do in_tree[$q]=1; done
  while [ $changed = 1 ]; do
    changed=0
    for q in "${!parent[@]}"; do
      if [ -z "${in_tree[$q]:-}" ] && [ -n "${in_tree[${parent[$q]}]:-}" ]; then
        in_tree[$q]=1; changed=1
      fi
    done
  done
  for q in $(marked_processes); do in_tree[$q]=1; done
  echo "${!in_tree[@]}"
}

declare -A seen=()
record_tree() {
  local p
  for p in $(tree "$pid"); do
    [ -n "${seen[$p]:-}" ] || seen[$p]=$(tr -d '\n' <"/proc/$p/comm" 2>/dev/null)
  done
}

# True while process $1 exists and is not a zombie waiting for its parent.
alive() {
  local state
  state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

QUORVANE_E2E_MARK=$mark setsid "$quorvane" >"$work/program.log" 2>&1 &
pid=$!
program_pid=$pid
agreement=$(agreement_window) || exit 1
click_agree "$agreement"

web_engine_seen=no
watch_until() {  # records the tree for up to $1 seconds or until the window titled $2 shows
  local deadline=$((SECONDS + $1)) id
  while [ $SECONDS -lt $deadline ]; do
    record_tree
    if [ -n "$(web_engine_processes)" ]; then web_engine_seen=yes; fi
    id=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

case "$case_name" in
  end)
    warning=$(watch_until 60 'WARNING!') || fail "the integrity warning did not appear"
    record_tree
    xdotool windowactivate --sync "$warning" key --clearmodifiers Return
    wait_for_exit 30 || fail "the program did not end after the warning"
    [ "$status" = 0 ] || fail "exit status $status after End"
    ;;
  error)
    main=$(watch_until 60 'Quorvane - Version 1\.0') || fail "the main window did not appear"
    # The web engine starts with the main window's views; wait for it before the error comes.
    for _ in $(seq 100); do
      record_tree
      [ -n "$(web_engine_processes)" ] && { web_engine_seen=yes; break; }
      sleep 0.1
    done
    report=$(watch_until 30 'Quorvane') || fail "no run-time error report"
    record_tree
    xdotool windowactivate --sync "$report" key --clearmodifiers Return
    wait_for_exit 30 || fail "the program did not end after the error report"
    [ "$status" != 0 ] || fail "exit status 0 after a run-time error"
    ;;
  sigterm-early)
    for _ in $(seq 600); do
      record_tree
      [ -n "$(web_engine_processes)" ] && { web_engine_seen=yes; break; }
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    [ "$web_engine_seen" = yes ] || fail "no web engine process started"
    kill -TERM "$pid"
    wait_for_exit 30 || fail "the program did not end on SIGTERM"
    echo "exit status after SIGTERM: $status"
    ;;
  closed|sigterm)
    main=$(watch_until 60 'Quorvane - Version 1\.0') || fail "the main window did not appear"
    for _ in $(seq 100); do
      record_tree
      [ -n "$(web_engine_processes)" ] && { web_engine_seen=yes; break; }
      sleep 0.1
    done
    sleep 1
    record_tree
    if [ "$case_name" = closed ]; then
      close_until_exit "$main" "the program did not end when its last window was closed"
      [ "$status" = 0 ] || fail "exit status $status after the last window closed"
    else
      kill -TERM "$pid"
      wait_for_exit 30 || fail "the program did not end on SIGTERM"
      echo "exit status after SIGTERM: $status"
    fi
    ;;
  *)
    fail "unknown case"
    ;;
esac

for p in "${!seen[@]}"; do [[ ${seen[$p]} == QtWebEngine* ]] && web_engine_seen=yes; done
[ "$case_name" = end ] || [ "$web_engine_seen" = yes ] ||
  fail "no web engine process was seen while the main window ran"
echo "processes seen in the program's tree: ${#seen[@]} (${seen[*]}); web engine: $web_engine_seen"
left=""
for _ in $(seq 50); do
  left=""
  # A PID counts as the same process only with the same name (PIDs are reused).
  for p in "${!seen[@]}"; do
    alive "$p" && [ "$(tr -d '\n' <"/proc/$p/comm" 2>/dev/null)" = "${seen[$p]}" ] &&
      left+=" $p(${seen[$p]})"
  done
  for p in $(tree "$program_pid"); do
    [ "$p" = "$program_pid" ] && continue
    alive "$p" && left+=" $p($(cat /proc/$p/comm 2>/dev/null))"
  done
  [ -z "$left" ] && break
  sleep 0.2
done
[ -z "$left" ] || fail "processes left after the end:$left"
expect_nothing_left
echo "PASS ($case_name)"
