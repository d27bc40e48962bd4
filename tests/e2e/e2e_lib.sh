# Shared by the end-to-end scripts: a temporary folder, the program started with a mark in its
# environment (so that every process it starts can be found, and ended, by that mark), and
# waiting for its windows and its end. Sourced; expects `case_name` to be set.

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-e2e.XXXXXX")
pid=""
server_pid=""
mark="quorvane-e2e-$$-$RANDOM"
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null; fi
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
  # Anything still carrying this run's mark was started by the program: end it too.
  for p in $(marked_processes); do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

fail() {
  echo "FAIL ($case_name): $*" >&2
  if [ -s "$work/server.log" ]; then
    echo "--- server output ---" >&2
    cat "$work/server.log" >&2
  fi
  if [ -s "$work/program.log" ]; then
    echo "--- program output ---" >&2
    cat "$work/program.log" >&2
  fi
  exit 1
}

# The PIDs of the processes whose environment holds this run's mark: the program and every
# process it started (the web engine's among them).
marked_processes() {
  grep -lzx "QUORVANE_E2E_MARK=$mark" /proc/[0-9]*/environ 2>/dev/null |
    sed -n 's|^/proc/\([0-9]*\)/environ$|\1|p' | grep -vx "$$" || true
}

web_engine_processes() {
  local p
  for p in $(marked_processes); do
    if grep -q '^QtWebEngine' "/proc/$p/comm" 2>/dev/null; then echo "$p"; fi
  done
}

# Waits up to $1 seconds for a visible window whose title is exactly $2; prints its id.
find_window() {
  local deadline=$((SECONDS + $1)) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

is_maximized() {
  local state
  state=$(xprop -id "$1" _NET_WM_STATE 2>/dev/null)
  [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]
}

# Waits up to $1 seconds for the program to end; sets `status`.
wait_for_exit() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
  wait "$pid"
  status=$?
  pid=""
  return 0
}

# Twips to pixels at the display's 96 dpi, for the centre of a control.
centre() { echo $(((($1 + $2 / 2) * 96 + 720) / 1440)); }

# Starts the program on $database in the background; sets `pid`.
start_program() {
  QUORVANE_E2E_MARK=$mark "$quorvane" >"$work/program.log" 2>&1 &
  pid=$!
}

# Waits for the agreement window, maximized; prints its id.
agreement_window() {
  local id
  id=$(find_window 30 'Quorvane - Version 1\.0 - User Agreement') ||
    fail "the agreement window did not appear"
  for _ in $(seq 50); do is_maximized "$id" && break; sleep 0.1; done
  is_maximized "$id" || fail "the agreement window is not maximized"
  echo "$id"
}

# After the end: every process the program started has ended with it.
expect_nothing_left() {
  local left
  for _ in $(seq 50); do
    [ -z "$(marked_processes)" ] && break
    sleep 0.2
  done
  left=$(marked_processes)
  [ -z "$left" ] || fail "processes left after the end: $(for p in $left; do cat "/proc/$p/comm"; done | tr '\n' ' ')"
}
