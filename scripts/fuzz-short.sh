#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (under ASan and UBSan too) in their own build folder
# and runs each for a fixed number of runs on a seed corpus made at run time: the Access
# fixtures (copied to a temporary folder, never into the project), the engine's hand-made seed
# files, databases that quorvane-db creates from the project's descriptions, and the
# descriptions themselves. No database file is ever written into the source tree.
#   scripts/fuzz-short.sh [RUNS]        RUNS per target, default 5000
#   BUILD=/some/dir scripts/fuzz-short.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-"$root/build-fuzz"}
runs=${1:-5000}
fixtures=${QUORVANE_ACCESS_FIXTURES:-"$root/tests/fixtures/access"}
clang=${CLANG:-clang-14}
clangxx=${CLANGXX:-clang++-14}

CC=$clang CXX=$clangxx cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVANE_FUZZ=ON -DQUORVANE_SANITIZE=ON -DQUORVANE_BUILD_QT=OFF -DQUORVANE_BUILD_BENCH=OFF \
  -DQUORVANE_ACCESS_FIXTURES="$fixtures"
cmake --build "$build" --target fuzz_jet_read fuzz_create_description make_jet_seeds quorvane-db

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/jet" "$work/create"

if [ -d "$fixtures" ]; then
  for f in "$fixtures"/*.mdb "$fixtures"/*.accdb; do [ -f "$f" ] && cp "$f" "$work/jet/"; done
elif [ "${CI:-}" = true ]; then
  echo "fuzz-short: no Access fixtures at $fixtures (CI=true)" >&2
  exit 1
else
  echo "fuzz-short: no Access fixtures at $fixtures; the Jet corpus has only made files"
fi
"$build/bin/make_jet_seeds" "$work/jet"
cp "$build/tests/fuzz/create_seeds/"*.json "$work/create/"
for d in "$root/data/sample-database.json" "$root"/tests/e2e/*.json; do
  [ -f "$d" ] && cp "$d" "$work/create/"
done
n=0
for d in "$work/create/"*.json; do
  n=$((n + 1))
  # An instrumented quorvane-db: a description it cannot store is no error here.
  "$build/bin/quorvane-db" create "$d" "$work/jet/created-$n.mdb" >/dev/null 2>&1 || true
done

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
common=(-runs="$runs" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1)
echo "fuzz_jet_read: $(ls "$work/jet" | wc -l) seeds, $runs runs"
# 4 MiB keeps the largest fixture whole.
"$build/bin/fuzz_jet_read" "${common[@]}" -max_len=4194304 "$work/jet"
echo "fuzz_create_description: $(ls "$work/create" | wc -l) seeds, $runs runs"
"$build/bin/fuzz_create_description" "${common[@]}" -max_len=65536 "$work/create"
echo "fuzz-short: every target ran $runs runs without a finding"
