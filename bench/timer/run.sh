#!/usr/bin/env bash
# Timer benchmark: builds the program and quorvane-db in BUILD_DIR (a build with the Qt program),
# then runs bench/timer/timer_bench.py on a private display (Xvfb and openbox) and writes
# bench/results/timer.md. Takes about four minutes a load.
#   bench/timer/run.sh BUILD_DIR [--no-build] [--loads busy[,idle]] [--out FILE]
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [--no-build] [--loads busy[,idle]] [--out FILE]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
if [ "${1:-}" = --no-build ]; then
  shift
else
  cmake --build "$build" --target quorvane quorvane-db bench_bare_rotation \
    bench_navigate_log
fi
bash "$root/tests/qt/with_display.sh" python3 "$here/timer_bench.py" "$build" "$@"
