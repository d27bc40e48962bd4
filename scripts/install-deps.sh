#!/usr/bin/env bash
# Makes sure the Debian packages that building and running (`run`) or testing (`test`)
# Quorvane needs are installed. As root it installs what is missing with apt-get; otherwise it
# names the missing packages and fails.
#   scripts/install-deps.sh run|test
set -euo pipefail

purpose=${1:-run}

run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-webengine-dev libgl-dev
  nlohmann-json3-dev
  fonts-dejavu-core
  qt6-wayland
)
test_packages=(
  "${run_packages[@]}"
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb openbox xdotool xclip x11-utils imagemagick
  dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi
  orca speech-dispatcher espeak-ng
  mdbtools valgrind
  desktop-file-utils appstream groff-base dpkg-dev lintian devscripts
  weston
  clang-14 libclang-rt-14-dev clang-format
  nodejs npm
  default-jdk-headless libcommons-lang3-java libcommons-logging-java
)

case "$purpose" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

installed() {
  case "$1" in
    # Node may come from another Debian source that bundles npm; the commands are what count.
    nodejs) command -v node >/dev/null 2>&1 && return 0 ;;
    npm) command -v npm >/dev/null 2>&1 && return 0 ;;
  esac
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" != 0 ]; then
  echo "These Debian packages are needed but not installed:" >&2
  echo "  ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q "${missing[@]}" </dev/null
