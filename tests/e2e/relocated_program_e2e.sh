#!/usr/bin/env bash
# The program away from the build tree: installed (`cmake --install` into a temporary prefix) it
# finds its web module and shows the main window's pages; copied alone into a folder, without
# the module, it reports the failure instead of showing the main window.
#   relocated_program_e2e.sh installed|alone BUILD_DIR QUORVANE QUORVANE_DB INSTRUCTIONS_HOST
set -u
mode=$1
build=$2
quorvane=$3
quorvane_db=$4
instructions_host=$5
here=$(dirname "${BASH_SOURCE[0]}")

place=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-relocated.XXXXXX")
trap 'rm -rf "$place"' EXIT
case "$mode" in
  installed)
    cmake --install "$build" --prefix "$place" >"$place/install.log" 2>&1 ||
      { cat "$place/install.log" >&2; echo "FAIL (installed): cmake --install failed" >&2; exit 1; }
    bash "$here/main_window_e2e.sh" requests "$place/bin/quorvane" "$quorvane_db" \
      "$instructions_host"
    ;;
  alone)
    mkdir "$place/bin"
    cp "$quorvane" "$place/bin/quorvane"
    bash "$here/main_window_e2e.sh" nomodule "$place/bin/quorvane" "$quorvane_db" \
      "$instructions_host"
    ;;
  *)
    echo "usage: $0 installed|alone BUILD_DIR QUORVANE QUORVANE_DB INSTRUCTIONS_HOST" >&2
    exit 2
    ;;
esac
