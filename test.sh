#!/usr/bin/env bash
# Builds everything and runs every test (ctest). Exits non-zero when a test fails.
#   QUORVANE_WERROR=ON ./test.sh    also treats warnings in the core as errors
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$root/build"

bash "$root/scripts/install-deps.sh" test

# The independent Jet reader the tests compare with (npm mdb-reader, pinned by its lockfile).
oracle_src="$root/../shared/tools/jet-oracle"
oracle="$build/jet-oracle"
if [ -d "$oracle_src" ]; then
  mkdir -p "$oracle"
  if [ ! -d "$oracle/node_modules" ] || ! cmp -s "$oracle_src/package-lock.json" "$oracle/package-lock.json"; then
    for f in "$oracle_src"/*; do
      [ -f "$f" ] && install -m 644 "$f" "$oracle/"
    done
    (cd "$oracle" && npm ci --no-audit --no-fund </dev/null)
  fi
fi

cmake -S "$root" -B "$build" -G Ninja \
  -DQUORVANE_BUILD_TESTS=ON -DQUORVANE_BUILD_BENCH=ON \
  -DQUORVANE_WERROR="${QUORVANE_WERROR:-OFF}"
cmake --build "$build"

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
ctest --test-dir "$build" --output-on-failure -j "$jobs"
