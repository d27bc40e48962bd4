# Shared by the end-to-end scripts: a temporary folder, the program started with a mark in its
# environment (so that every process it starts can be found, and ended, by that mark), waiting
# for its windows, for conditions and for its end, the database, and the logging HTTP server
# that serves the web views. Sourced; expects `case_name`, `quorvane` and `quorvane_db` to be
# set.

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
  if [ -s "$work/requests" ]; then
    echo "--- requests logged by the HTTP server ---" >&2
    cat "${work}/timed-requests" >&2 2>/dev/null || cat "$work/requests" >&2
  fi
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
marked_processes() { processes_with "QUORVANE_E2E_MARK=$mark"; }

# The PIDs of the processes (but this shell) whose environment holds the entry $1, NAME=VALUE.
processes_with() {
  grep -lzx "$1" /proc/[0-9]*/environ 2>/dev/null |
    sed -n 's|^/proc/\([0-9]*\)/environ$|\1|p' | grep -vx "$$" || true
}

web_engine_processes() {
  local p
  for p in $(marked_processes); do
    if grep -q '^QtWebEngine' "/proc/$p/comm" 2>/dev/null; then echo "$p"; fi
  done
}

# The web engine's page processes: those a web engine process started (its zygote forks them).
renderer_processes() {
  local p parent
  for p in $(web_engine_processes); do
    parent=$(sed 's/^.*) [A-Z] \([0-9]*\) .*$/\1/' "/proc/$p/stat" 2>/dev/null) || continue
    if grep -q '^QtWebEngine' "/proc/$parent/comm" 2>/dev/null; then echo "$p"; fi
  done
}

# Waits up to $1 seconds until the web engine, warmed up behind the agreement window, runs a
# page process for each of the main window's two web views.
wait_for_warm_engine() {
  local deadline=$((SECONDS + $1))
  until [ "$(renderer_processes | wc -l)" -ge 2 ]; do
    [ $SECONDS -lt $deadline ] ||
      fail "the web engine did not warm up: $(web_engine_processes | wc -l) web engine processes"
    kill -0 "$pid" 2>/dev/null || fail "the program ended while the engine warmed up"
    sleep 0.1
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

# The agreement window's two buttons as its design places them: left, width, top and height in
# twips. (bench/startup/harness.py reads these two lines too.)
agree_button=(5760 1815 9840 855)
disagree_button=(8400 1695 9840 855)

# Clicks the middle of the control at twips $2 (left), $3 (width), $4 (top), $5 (height) in
# window $1.
click_at() { xdotool mousemove --window "$1" "$(centre "$2" "$3")" "$(centre "$4" "$5")" click 1; }
click_agree() { click_at "$1" "${agree_button[@]}"; }
click_disagree() { click_at "$1" "${disagree_button[@]}"; }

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

# Waits up to $1 seconds until the command after it succeeds; fails with the message $2
# otherwise, or as soon as the program has ended. The command runs anew each time: a condition
# that reads a file must be a function or a command, not a test of an expansion made once.
wait_until() {
  local deadline=$((SECONDS + $1)) message=$2
  shift 2
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "$message"
    [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || fail "the program ended early; $message"
    sleep 0.1
  done
}

# Creates the database from the description $1 in a temporary XDG_DATA_HOME (where the chat
# view keeps its storage too, and its cache in XDG_CACHE_HOME beside it); sets `database`.
create_database() {
  export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
  database="$XDG_DATA_HOME/quorvane/Tessaly.mdb"
  mkdir -p "$(dirname "$database")"
  "$quorvane_db" create "$1" "$database" >/dev/null || fail "quorvane-db create failed"
}

# The path of the chat view's instructions page at the build's instructions host (design.cc),
# as the HTTP server logs it after the host.
instructions_path=/velmoth/TessalyInstruct.htm

# Makes the folder whose pages request_log_server.mjs serves, for any host, by the last part
# of the request's path; sets `pages`.
serve_pages_folder() {
  pages="$work/pages"
  mkdir -p "$pages"
  export QUORVANE_TEST_PAGES=$pages
}

# The program's visible windows besides its main window $main: the open room list (a window of
# its own), a file chooser. `find_popup` sets `popup` to the first of them.
other_windows() {
  xdotool search --onlyvisible --classname '^quorvane$' 2>/dev/null | grep -vx "$main" || true
}
popup=""
find_popup() { popup=$(other_windows | head -n 1); [ -n "$popup" ]; }
popup_closed() { ! find_popup; }

# Starts request_log_server.mjs and makes it the web engine's proxy, so that every page the
# program asks for, whatever its host, is logged: "HOST PATH" lines in $work/requests and
# "MILLISECONDS HOST PATH" lines in $work/timed-requests, "HOST PATH COOKIES" lines in
# $work/cookies. Sets `server_pid` and `port`.
# (Qt splits QTWEBENGINE_CHROMIUM_FLAGS at spaces, which --host-resolver-rules cannot live
# with; a proxy needs no spaces.) With "document" as $1, every page has a heading, a link and
# an input (request_log_server.mjs).
start_request_server() {
  rm -f "$work/port"
  node "$(dirname "${BASH_SOURCE[0]}")/request_log_server.mjs" "$work/port" "$work/requests" \
    "$work/timed-requests" "$work/cookies" ${1:+"$1"} >"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  [ -s "$work/port" ] || fail "the HTTP server did not start"
  port=$(head -n 1 "$work/port")
  touch "$work/requests" "$work/timed-requests" "$work/cookies"
  # No other proxy may take the requests elsewhere.
  unset http_proxy https_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY NO_PROXY
  export QTWEBENGINE_CHROMIUM_FLAGS="--proxy-server=http://127.0.0.1:$port"
}

stop_request_server() {
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  server_pid=""
}

# Compares the "MILLISECONDS PATH" requests on standard input with the schedule $1, lines of
# "MILLISECONDS PATH" from the first request; prints one line per request and fails when a
# path is out of place or a time off by more than $2 ms. The first request is the one the web
# engine's start-up delays, so the zero is the second request less its scheduled time, and the
# first may be late by up to $3 ms.
schedule_report() {
  awk -v tolerance="$2" -v start_up="$3" '
  NR == FNR { want_ms[FNR] = $1; want_path[FNR] = $2; wanted = FNR; next }
  { at[FNR] = $1; path[FNR] = $2; n = FNR }
  END {
    if (n < wanted) { printf "  only %d of %d requests came\n", n, wanted; bad = 1 }
    zero = at[2] - want_ms[2]
    late = at[1] - zero
    for (i = 1; i <= n; i++) {
      error = at[i] - zero - want_ms[i]
      verdict = "ok"
      if (path[i] != want_path[i]) verdict = "WRONG PAGE, expected " want_path[i]
      else if (i == 1 && (late > start_up || late < -tolerance)) verdict = "FIRST OFF"
      else if (i > 1 && (error > tolerance || error < -tolerance)) verdict = "OFF BY MORE THAN " tolerance " ms"
      if (verdict != "ok") bad = 1
      printf "  %8.1f ms %-16s expected %5d ms, error %+7.1f ms  %s\n", at[i] - at[1], path[i], want_ms[i], error, verdict
    }
    printf "  the first request late by %.1f ms (at most %d), drift from the second to the last %+.1f ms\n", late, start_up, error
    exit bad
  }' <(echo "$1") -
}

# How many requests for "HOST PATH" $1 the server has logged.
request_count() { grep -cxF "$1" "$work/requests" || true; }

# Starts the program, clicks I AGREE in the agreement window and waits for the main window,
# maximized; sets `main` to its id.
open_main_window() {
  local agreement
  start_program
  agreement=$(agreement_window) || exit 1
  click_agree "$agreement"
  main=$(find_window 60 'Quorvane - Version 1\.0') || fail "the main window did not appear"
  for _ in $(seq 50); do is_maximized "$main" && break; sleep 0.1; done
  is_maximized "$main" || fail "the main window is not maximized"
}

# Sends Alt+F4 to window $1 until the program ends, or fails with the text $2. On a busy
# display the key can be lost on its way to the window manager (seen about once in a few
# hundred runs, in parallel test runs); a window still there after a while is asked again, at
# most three times in all.
close_until_exit() {
  local attempt
  for attempt in 1 2 3; do
    timeout 10 xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4 2>/dev/null
    wait_for_exit 10 && return 0
    echo "alt+F4 (attempt $attempt) not taken; active window:" \
      "$(xdotool getactivewindow getwindowname 2>/dev/null)" >&2
  done
  fail "$2"
}

# Closes the main window and expects the program to end with status 0, leaving nothing behind.
close_main_window() {
  close_until_exit "$main" "the program did not end when its main window was closed"
  [ "$status" = 0 ] || fail "exit status $status after closing the main window"
  expect_nothing_left
}

# A private D-Bus session bus for this run, with Qt's bridge to AT-SPI on as when a screen
# reader runs (the web engine's part the program turns on itself). The bus and every service
# it starts (the accessibility bus and its registry) carry the mark `bus_mark`, by which
# end_bus ends them; a script that uses it calls end_bus in its EXIT trap.
bus_mark="quorvane-e2e-bus-$$-$RANDOM"
bus_processes() { processes_with "QUORVANE_E2E_BUS_MARK=$bus_mark"; }
end_bus() {
  local p
  # A service a check stopped (SIGSTOP) ends only once it runs again.
  for p in $(bus_processes); do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null; done
  for _ in $(seq 50); do [ -z "$(bus_processes)" ] && return 0; sleep 0.1; done
  return 1
}
start_private_bus() {
  QUORVANE_E2E_BUS_MARK=$bus_mark dbus-daemon --session --nofork --nopidfile \
    --print-address=3 3>"$work/bus-address" >"$work/bus.log" 2>&1 &
  for _ in $(seq 100); do [ -s "$work/bus-address" ] && break; sleep 0.1; done
  [ -s "$work/bus-address" ] || fail "the private session bus did not start: $(cat "$work/bus.log")"
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
  export DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  unset AT_SPI_BUS_ADDRESS QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY
}
