#!/usr/bin/env bash
# The program away from the build tree: installed (`cmake --install` into a temporary prefix) it
# finds its web module and shows the main window's pages; copied alone into a folder, without
# the module, it reports the failure instead of showing the main window; copied with another
# file where the module belongs (FOREIGN...: shared objects that are no web module), it loads
# none of them and reports the same way, saying on its output that the file is not the module.
#   relocated_program_e2e.sh installed|alone|foreign BUILD_DIR QUORVANE QUORVANE_DB
#                            INSTRUCTIONS_HOST [FOREIGN...]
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
    QUORVANE_E2E_MODULE_ERROR="no web module at $place/" \
      bash "$here/main_window_e2e.sh" nomodule "$place/bin/quorvane" "$quorvane_db" \
      "$instructions_host"
    ;;
  foreign)
    mkdir -p "$place/bin" "$place/lib/quorvane"
    cp "$quorvane" "$place/bin/quorvane"
    for foreign in "${@:6}"; do
      cp "$foreign" "$place/lib/quorvane/libquorvane_web.so"
      QUORVANE_E2E_MODULE_ERROR="$place/lib/quorvane/libquorvane_web.so is not the web module" \
        bash "$here/main_window_e2e.sh" nomodule "$place/bin/quorvane" "$quorvane_db" \
        "$instructions_host" || exit 1
    done
    ;;
  *)
    echo "usage: $0 installed|alone|foreign BUILD_DIR QUORVANE QUORVANE_DB INSTRUCTIONS_HOST" \
      "[FOREIGN...]" >&2
    exit 2
    ;;
esac
