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
  -DQUORVANE_SANITIZE=ON -DQUORVANE_BUILD_TESTS=ON -DQUORVANE_BUILD_BENCH=OFF -DQUORVANE_TEST_PACKAGE=OFF)
# The same independent reader and fixtures as the normal build, when test.sh installed them.
if [ -f "$root/build/jet-oracle/jet-oracle.mjs" ]; then
  cmake_args+=(-DQUORVANE_JET_ORACLE="$root/build/jet-oracle/jet-oracle.mjs")
fi
cmake "${cmake_args[@]}"
cmake --build "$build"

supp="$root/tests/sanitize/lsan.supp"
# halt_on_error: the first report ends the process, so no finding hides behind a later one.
# detect_leaks: every process a test starts is checked for leaks at exit.
# strict_string_checks stays off: it reports libxkbcommon's legal strndup of a buffer that has
# no terminating NUL (seen in every Qt test) as an overflow.
# verify_asan_link_order=0: the fault-injection tests put a small LD_PRELOAD library in front
# of the ASan runtime on purpose; it forwards every call it does not fail.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:verify_asan_link_order=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"

# Tests left out, and why:
#   package.deb_installs_and_runs_on_fresh_debian (QUORVANE_TEST_PACKAGE=OFF above): it installs
#   the build's binaries on a fresh system, which has no sanitizer runtime to load.
#   The fuzz targets are not part of this build: they need clang's libFuzzer, and
#   scripts/fuzz-short.sh runs them under ASan and UBSan.
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
status=0
# Everything that does not load Qt WebEngine, with every check on.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 -LE display "$@" || status=1
# The tests that start the web engine (label "display"). Chromium inside libQt6WebEngineCore
# frees some objects through a base-class pointer with a sized delete of the wrong size
# (new-delete-type-mismatch in ~WebContentsAdapter, in Qt's own code, seen on every run); ASan
# cannot suppress that report by library, so that one check is off here only.
# QT_XCB_GL_INTEGRATION=none: otherwise Qt probes GLX, loads Mesa's swrast_dri.so and unloads it
# again, and what Mesa left allocated is then reported from an "<unknown module>" that no
# suppression can name. Nothing here draws with OpenGL (software Qt Quick, the web engine's GPU
# off), so the probe only adds that report.
QT_XCB_GL_INTEGRATION=none ASAN_OPTIONS="$ASAN_OPTIONS:new_delete_type_mismatch=0" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 -L display "$@" || status=1
exit $status
