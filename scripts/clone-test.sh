#!/usr/bin/env bash
# Checks that the repository stands on its own: clones it (its committed HEAD) into a fresh
# temporary folder with nothing beside it (no ../shared), runs ./test.sh there and reports how
# many tests were skipped and which. Only the tests that need the optional Jackcess checker may
# skip; under CI=true nothing may (test.sh fails then).
#   scripts/clone-test.sh            KEEP=1 keeps the clone's folder
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-clone.XXXXXX")
[ "${KEEP:-}" = 1 ] || trap 'rm -rf "$work"' EXIT

git clone --quiet --no-hardlinks "$root" "$work/quorvane"
[ ! -e "$work/shared" ] || { echo "clone-test: $work/shared exists" >&2; exit 1; }
log="$work/test.log"
status=0
(cd "$work/quorvane" && ./test.sh) >"$log" 2>&1 || status=$?
grep -E "tests passed|tests failed|^NOTE" "$log" || tail -n 30 "$log"
# ctest lists each test that did not run as "NNN - Name (Skipped)".
skipped=$(grep -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" || true)
count=$(printf '%s' "$skipped" | grep -c . || true)
echo "clone-test: ./test.sh exit $status, $count tests skipped in a bare clone"
[ -z "$skipped" ] || printf '%s\n' "$skipped"
exit "$status"
