#!/usr/bin/env bash
# The built program under Wayland: a headless weston of its own (private XDG_RUNTIME_DIR, a
# socket name of its own), Qt's Wayland platform plugin, and the client side of the protocol
# logged (WAYLAND_DEBUG=client). The agreement window is an xdg toplevel with its caption that
# asks to be maximized, takes the size the compositor gives a maximized window (the output's
# width, its height less the shell's panel) and is mapped with a buffer of that size.
#   wayland_e2e.sh QUORVANE QUORVANE_DB DESCRIPTION
# Exits 77 (skipped) when weston or Qt's Wayland plugin (qt6-wayland) is missing, except under
# CI=true, where scripts/install-deps.sh has installed both.
set -u

case_name=wayland
quorvane=$1
quorvane_db=$2
description=$3

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

skip() {
  if [ "${CI:-}" = true ]; then fail "$* (scripts/install-deps.sh test installs it)"; fi
  echo "SKIP ($case_name): $*"
  exit 77
}

command -v weston >/dev/null || skip "no weston"

weston_pid=""
# The program first, then weston, then whatever weston started (its shell and keyboard
# clients, which end with it), each by its PID; then the shared cleanup.
end_all() {
  local child
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null; fi
  pid=""
  if [ -n "$weston_pid" ]; then
    local children
    children=$(pgrep -P "$weston_pid" 2>/dev/null)
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
    for child in $children; do
      for _ in $(seq 50); do kill -0 "$child" 2>/dev/null || break; sleep 0.1; done
      kill "$child" 2>/dev/null
    done
  fi
  cleanup
}
trap end_all EXIT

create_database "$description"

# Weston wants its runtime folder private to the user; the socket's name is this run's own.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket="quorvane-wayland-$$-$RANDOM"
width=1280
height=1024
weston --backend=headless-backend.so --socket="$socket" --no-config --idle-time=0 \
  --width="$width" --height="$height" >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 200); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || { cat "$work/weston.log" >&2; fail "weston did not start"; }
  sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || { cat "$work/weston.log" >&2; fail "weston made no socket"; }

# Wayland only: no X display to fall back to.
unset DISPLAY
export WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client
export QT_QUICK_BACKEND=software
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
log="$work/program.log"
start_program

# Waits up to $1 seconds for a line of the protocol log that matches the extended regex $2;
# prints the first such line.
logged() {
  local deadline=$((SECONDS + $1)) line
  while [ $SECONDS -lt $deadline ]; do
    line=$(grep -E -m 1 -e "$2" "$log" 2>/dev/null)
    if [ -n "$line" ]; then echo "$line"; return 0; fi
    if grep -q 'Could not find the Qt platform plugin "wayland"' "$log" 2>/dev/null; then
      skip "Qt has no Wayland platform plugin (qt6-wayland)"
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    sleep 0.1
  done
  return 1
}

caption='Quorvane - Version 1.0 - User Agreement'
title_line=$(logged 60 "xdg_toplevel@[0-9]+\.set_title\(\"${caption//./\\.}\"\)") ||
  fail "no toplevel with the caption '$caption'"
toplevel=$(sed -E 's/.*-> (xdg_toplevel@[0-9]+)\..*/\1/' <<<"$title_line")
surface_line=$(grep -E -m 1 "get_toplevel\(new id $toplevel\)" "$log") ||
  fail "no xdg surface made $toplevel"
xdg_surface=$(sed -E 's/.*-> (xdg_surface@[0-9]+)\..*/\1/' <<<"$surface_line")
wl_surface=$(grep -E -m 1 "get_xdg_surface\(new id $xdg_surface, wl_surface@[0-9]+\)" "$log" |
  sed -E 's/.*(wl_surface@[0-9]+)\)$/\1/')
[ -n "$wl_surface" ] || fail "no wl_surface behind $xdg_surface"

logged 10 "-> $toplevel\.set_maximized\(\)" >/dev/null || fail "$toplevel never asks to be maximized"

# The compositor's answer: the maximized size, the full width of the output.
configure=$(logged 30 "$toplevel\.configure\([1-9][0-9]*, [1-9][0-9]*,") ||
  fail "the compositor gave $toplevel no size"
read -r got_width got_height < <(sed -E 's/.*configure\(([0-9]+), ([0-9]+),.*/\1 \2/' <<<"$configure")
[ "$got_width" = "$width" ] || fail "$toplevel is $got_width pixels wide, not the output's $width"
# The desktop shell's panel takes a strip of the output's height.
if [ "$got_height" -gt "$height" ] || [ "$got_height" -lt $((height - 64)) ]; then
  fail "$toplevel is $got_height pixels high on a $height pixel output"
fi

# Mapped: after acknowledging a configure, the surface is given a buffer of that size.
logged 30 "-> $xdg_surface\.ack_configure\(" >/dev/null || fail "$xdg_surface never acknowledged"
logged 30 "-> $wl_surface\.attach\(wl_buffer@" >/dev/null || fail "$wl_surface was never given a buffer"
logged 30 "create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, $got_width, $got_height," >/dev/null ||
  fail "no buffer of the maximized size $got_width x $got_height"
echo "the agreement window: $toplevel, maximized at $got_width x $got_height on a $width x $height output"

# Still running on its own a moment later, then ended by its PID.
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself under Wayland"
kill "$pid"
wait "$pid" 2>/dev/null
pid=""
expect_nothing_left
echo "PASS ($case_name)"
