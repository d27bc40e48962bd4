#!/usr/bin/env bash
# Checks C++ files against .clang-format without changing them; lists each file that differs
# and exits 1 if any does.
#   scripts/check-format.sh              every tracked .h, .cc and .cpp file
#   scripts/check-format.sh FILE...      just those
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.h' '*.cc' '*.cpp')
fi
clang_format=${CLANG_FORMAT:-clang-format}
status=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! "$clang_format" --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    status=1
  fi
done
exit $status
