#!/bin/sh
# Runs fuzz_jet_read briefly on a seed corpus made at run time from the Access fixtures (copied
# to a temporary folder, never into the project) and from files made by make_jet_seeds.
# Usage: run_fuzz_jet_read.sh FUZZER FIXTURES [RUNS [MAKE_SEEDS]]
set -eu
fuzzer=$1
fixtures=$2
runs=${3:-2000}
make_seeds=${4:-}
corpus=$(mktemp -d "${TMPDIR:-/tmp}/fuzz_jet_read.XXXXXX")
trap 'rm -rf "$corpus"' EXIT INT TERM
if [ -d "$fixtures" ]; then
  for f in "$fixtures"/*.mdb "$fixtures"/*.accdb; do
    [ -f "$f" ] && cp "$f" "$corpus/"
  done
elif [ "${CI:-}" = "true" ]; then
  echo "fuzz_jet_read: fixtures missing at $fixtures (CI=true)" >&2
  exit 1
else
  echo "fuzz_jet_read: fixtures not found at $fixtures; running on an empty corpus"
fi
if [ -n "$make_seeds" ]; then
  "$make_seeds" "$corpus"
fi
# A 4 MiB limit keeps the largest fixture whole.
"$fuzzer" -runs="$runs" -max_len=4194304 -rss_limit_mb=2048 -timeout=30 "$corpus"
