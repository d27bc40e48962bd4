#!/usr/bin/env bash
# Builds everything and runs every test (ctest). Exits non-zero when a test fails.
#   QUORVANE_WERROR=ON ./test.sh    also treats warnings as errors (as CI does)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$root/build"

bash "$root/scripts/install-deps.sh" test

# The independent Jet reader the tests compare with (tests/jet-oracle: npm mdb-reader, pinned by
# its lock file), installed into the build folder. Without npm or the registry the tests that
# need it skip, and fail under CI=true.
oracle_src="$root/tests/jet-oracle"
oracle="$build/jet-oracle"
mkdir -p "$oracle"
if [ ! -d "$oracle/node_modules" ] || ! cmp -s "$oracle_src/package-lock.json" "$oracle/package-lock.json"; then
  rm -rf "$oracle/node_modules"
  install -m 644 "$oracle_src/package.json" "$oracle_src/package-lock.json" "$oracle/"
  if ! (cd "$oracle" && npm ci --no-audit --no-fund </dev/null); then
    rm -f "$oracle/package-lock.json"
    [ "${CI:-}" = true ] && { echo "npm ci failed for $oracle_src" >&2; exit 1; }
    echo "WARNING: npm ci failed: the tests that compare with mdb-reader will skip" >&2
  fi
fi
install -m 644 "$oracle_src/jet-oracle.mjs" "$oracle/"

cmake -S "$root" -B "$build" -G Ninja \
  -DQUORVANE_BUILD_TESTS=ON -DQUORVANE_BUILD_BENCH=ON \
  -DQUORVANE_WERROR="${QUORVANE_WERROR:-OFF}"
cmake --build "$build"

# The optional Jackcess checker: without it the tests that compare with Jackcess skip (and fail
# under CI=true); say so once here, since ctest shows a skip without its reason.
jackcess=$(sed -n 's/^QUORVANE_JACKCESS_CHECK:FILEPATH=//p' "$build/CMakeCache.txt")
if [ ! -x "$jackcess" ]; then
  echo "NOTE: no Jackcess checker at $jackcess (QUORVANE_JACKCESS_CHECK): the tests that need it skip"
fi

# One test a CPU, at most 16: the display tests mostly wait (for the web engine, Orca, the ad
# timer), each on an X display of its own, but each runs a web engine of several processes.
jobs=$(nproc)
[ "$jobs" -gt 16 ] && jobs=16
ctest --test-dir "$build" --output-on-failure -j "$jobs"
