#!/usr/bin/env bash
# Runs a command on a private X display with a window manager, as a desktop would give it:
# Xvfb on a display number it picks itself (so parallel tests never collide), openbox on it,
# then the command. Both servers are ended by their PIDs whatever happens to the command.
#   with_display.sh COMMAND [ARGS...]
set -u

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-display.XXXXXX")
x_pid=""
wm_pid=""
cleanup() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; fi
  if [ -n "$x_pid" ]; then kill "$x_pid" 2>/dev/null; wait "$x_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# 96 dpi, so that twips convert as on a usual desktop (15 twips a pixel).
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 -dpi 96 -nocursor \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
x_pid=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$x_pid" 2>/dev/null; then cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; fi
  sleep 0.05
done
if [ ! -s "$work/display" ]; then echo "Xvfb gave no display number" >&2; exit 1; fi
export DISPLAY=":$(head -n 1 "$work/display")"

openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
  [ -e "$work/wm-ready" ] && break
  if ! kill -0 "$wm_pid" 2>/dev/null; then cat "$work/openbox.log" >&2; echo "openbox did not start" >&2; exit 1; fi
  sleep 0.05
done
if [ ! -e "$work/wm-ready" ]; then echo "openbox did not get ready" >&2; exit 1; fi

export QT_QPA_PLATFORM=xcb
export QT_QUICK_BACKEND=software
unset WAYLAND_DISPLAY
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

"$@"
exit $?
