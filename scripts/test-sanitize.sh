#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer (plus
# LeakSanitizer, which comes with ASan) in its own build folder and runs every test there.
# Any report fails the test that caused it: the sanitizers stop the process at the first error.
#   scripts/test-sanitize.sh             build folder build-sanitize beside the sources
#   BUILD=/some/dir scripts/test-sanitize.sh
# Extra arguments go to ctest (e.g. -R tool_ to run a part).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-"$root/build-sanitize"}

cmake_args=(-S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DQUORVANE_SANITIZE=ON -DQUORVANE_BUILD_TESTS=ON -DQUORVANE_BUILD_BENCH=OFF)
# The same independent reader and fixtures as the normal build, when test.sh installed them.
if [ -f "$root/build/jet-oracle/jet-oracle.mjs" ]; then
  cmake_args+=(-DQUORVANE_JET_ORACLE="$root/build/jet-oracle/jet-oracle.mjs")
fi
cmake "${cmake_args[@]}"
cmake --build "$build"

supp="$root/tests/sanitize/lsan.supp"
# halt_on_error: the first report ends the process, so no finding hides behind a later one.
# detect_leaks: every process a test starts is checked for leaks at exit.
# verify_asan_link_order=0: the fault-injection tests put a small LD_PRELOAD library in front
# of the ASan runtime on purpose; it forwards every call it does not fail.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:verify_asan_link_order=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"

# Tests left out, and why:
#   (none) every test runs under the sanitizers. The fuzz targets are not part of this build
#   (they need clang's libFuzzer: scripts/fuzz-short.sh runs them, also under ASan+UBSan).
exclude=""

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
ctest_args=(--test-dir "$build" --output-on-failure -j "$jobs" --timeout 600)
[ -n "$exclude" ] && ctest_args+=(-E "$exclude")
ctest "${ctest_args[@]}" "$@"
