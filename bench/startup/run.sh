#!/usr/bin/env bash
# Start-up benchmark: builds what it needs in BUILD_DIR (a build with the Qt program), then runs
# bench/startup/startup_bench.py on a private display (Xvfb and openbox) and writes
# bench/results/startup.md.
#   bench/startup/run.sh BUILD_DIR [--no-build] [--runs N] [--out FILE] [--before BUILD]
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [--no-build] [--runs N] [--out FILE] [--before BUILD]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
if [ "${1:-}" = --no-build ]; then
  shift
else
  cmake --build "$build" --target quorvane quorvane-db bench_paint_watch bench_bare_widgets \
    bench_bare_webview bench_gui_stalls
fi
bash "$root/tests/qt/with_display.sh" python3 "$here/startup_bench.py" "$build" "$@"
