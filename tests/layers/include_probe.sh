#!/usr/bin/env bash
# include_probe.sh COMPILER FLAGS_FILE HEADER missing|compiles
# Compiles a file holding only `#include "HEADER"` with the include flags in FLAGS_FILE (one a
# line, as the compiler reads an @file). "missing": passes only when the compiler fails because
# it cannot find HEADER itself (not for any other error). "compiles": passes when it compiles.
set -uo pipefail
compiler=$1 flags=$2 header=$3 expected=$4
# Without the layer's flags every include would be missing: that must not pass as a result.
if [[ ! -s $flags ]]; then
  echo "no include flags in $flags"
  exit 2
fi
flags=$(realpath "$flags")
# From an empty folder, so that nothing is found beside the probe.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
output=$(printf '#include "%s"\n' "$header" |
         "$compiler" -std=c++20 -fsyntax-only -x c++ "@$flags" - 2>&1)
status=$?
case $expected in
  missing)
    # g++ and clang++ say it their own way.
    if [[ $status -ne 0 && ( $output == *"$header: No such file or directory"* ||
                             $output == *"'$header' file not found"* ) ]]; then
      echo "as required, the layer cannot see $header"
      exit 0
    fi
    echo "the layer must not see $header, but the compiler said (status $status):"
    echo "$output"
    exit 1
    ;;
  compiles)
    if [[ $status -eq 0 ]]; then
      echo "$header compiles with the layer's include roots"
      exit 0
    fi
    echo "$header must compile with the layer's include roots, but (status $status):"
    echo "$output"
    exit 1
    ;;
esac
echo "unknown expectation: $expected"
exit 2
