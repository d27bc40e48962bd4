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
  bash "$root/scripts/sample-database.sh" "$build/bin/quorvane-db" "$database"
  echo "Created the sample database $database"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: start Quorvane from a desktop session (DISPLAY is not set)." >&2
  exit 1
fi
exec "$build/bin/quorvane"
