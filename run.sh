#!/usr/bin/env bash
# Builds Quorvane and starts it. On the first run it creates a sample database, whose ads and
# rooms are demo pages in data/demo, at the program's database path; an existing database is
# never touched.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$root/build"

bash "$root/scripts/install-deps.sh" run

cmake -S "$root" -B "$build" -G Ninja -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF
cmake --build "$build" --target quorvane quorvane-db

# The same place the program looks (src/app/database_path.cc): $XDG_DATA_HOME when it is an
# absolute path, ~/.local/share otherwise.
if [[ "${XDG_DATA_HOME:-}" == /* ]]; then
  data_home=$XDG_DATA_HOME
else
  data_home="$HOME/.local/share"
fi
database="$data_home/quorvane/Tessaly.mdb"

if [ ! -e "$database" ]; then
  mkdir -p "$(dirname "$database")"
  demo="$root/data/demo"
  # The path goes into file:// URLs inside JSON text: percent-encode what a URL cannot carry
  # as it is, then escape what JSON would read otherwise.
  demo_url=${demo//%/%25}
  demo_url=${demo_url// /%20}
  demo_url=${demo_url//#/%23}
  demo_url=${demo_url//\?/%3F}
  bs='\' dq='"'
  demo_json=${demo_url//"$bs"/"$bs$bs"}
  demo_json=${demo_json//"$dq"/"$bs$dq"}
  description=$(<"$root/data/sample-database.json")
  tmp=$(mktemp -d)
  printf '%s\n' "${description//@DEMO@/"$demo_json"}" >"$tmp/sample.json"
  "$build/bin/quorvane-db" create "$tmp/sample.json" "$tmp/Tessaly.mdb"
  # -n: a database that appeared meanwhile wins.
  mv -n "$tmp/Tessaly.mdb" "$database"
  rm -rf "$tmp"
  echo "Created the sample database $database"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: start Quorvane from a desktop session (DISPLAY is not set)." >&2
  exit 1
fi
exec "$build/bin/quorvane"
