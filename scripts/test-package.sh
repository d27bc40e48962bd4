#!/bin/bash
# Builds the .deb and proves it on a fresh Debian 12: installs it with apt into a new minimal
# root made by debootstrap (so its Depends must bring in everything it needs), runs quorvane-db
# there, and starts the installed quorvane under Xvfb, through the agreement to the main window.
#
# Usage: scripts/test-package.sh [BUILD_DIR]
#   BUILD_DIR  a configured build folder whose cpack makes the package; without it, a Release
#              build without tests is made (or brought up to date) in build-package/.
# Environment:
#   QUORVANE_DEBIAN_MIRROR   Debian mirror (default: the first one in this machine's apt sources)
#   QUORVANE_PACKAGE_BASE    a ready debootstrapped bookworm root to copy instead of making one
#   QUORVANE_PACKAGE_OUT     where the package, logs and screenshots go (default BUILD_DIR/package-test)
#   QUORVANE_PACKAGE_KEEP_ROOT  when set, the root is kept (its mounts are still removed)
# Needs root, debootstrap, Xvfb, openbox, xdotool and ImageMagick's import. Leaves no mount and
# no process behind; the root is deleted at the end.
set -euo pipefail

log() { printf 'test-package: %s\n' "$*" >&2; }
die() { log "FAIL: $*"; exit 1; }

[[ $(id -u) -eq 0 ]] || die "must run as root (debootstrap, chroot, mount)"
for tool in debootstrap chroot cpack Xvfb openbox xdotool import dpkg-deb; do
  command -v "$tool" >/dev/null || die "needs $tool"
done

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d /var/tmp/quorvane-package-test.XXXXXX)
root=$work/root
pids=()      # processes started here, ended by PID on exit
mounts=()    # mount points inside the root, unmounted on exit (last first)

# Processes whose root is the test root: anything the program left running (web engine
# helpers) is ours to end before the root's mounts can go.
processes_in_root() {
  local p link
  for p in /proc/[0-9]*; do
    link=$(readlink "$p/root" 2>/dev/null) || continue
    [[ $link == "$root" ]] && echo "${p#/proc/}"
  done
  return 0
}

end_pid() {
  local pid=$1 i
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

cleanup() {
  local status=$? pid i
  set +e
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do end_pid "${pids[i]}"; done
  for pid in $(processes_in_root); do end_pid "$pid"; done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" || umount -l "${mounts[i]}"
  done
  # Never delete through a mount point into the machine's own files.
  if grep -q " $root" /proc/mounts; then
    log "mounts are still under $root; it is left in place"
  elif [[ -n ${QUORVANE_PACKAGE_KEEP_ROOT:-} ]]; then
    log "root kept at $root"
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mount_in_root() {  # TYPE TARGET [OPTIONS]
  mount -t "$1" ${3:+-o "$3"} "$1" "$root$2"
  mounts+=("$root$2")
}

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

# --- The package --------------------------------------------------------------------------
build_dir=${1:-}
if [[ -z $build_dir ]]; then
  build_dir=$source_dir/build-package
  log "building the release in $build_dir"
  mkdir -p "$build_dir"
  cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF >"$build_dir/configure.log" 2>&1 ||
    die "configure failed: $build_dir/configure.log"
  cmake --build "$build_dir" >"$build_dir/build.log" 2>&1 || die "build failed: $build_dir/build.log"
fi
build_dir=$(cd "$build_dir" && pwd)
out=${QUORVANE_PACKAGE_OUT:-$build_dir/package-test}
mkdir -p "$out"
rm -f "$out"/quorvane_*.deb
log "making the package (cpack) in $out"
(cd "$build_dir" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || die "cpack failed: $out/cpack.log"
rm -rf "$out/_CPack_Packages"
debs=("$out"/quorvane_*.deb)
[[ -f ${debs[0]} && ${#debs[@]} -eq 1 ]] || die "expected one quorvane_*.deb in $out"
deb=${debs[0]}
deb_name=$(basename "$deb")

depends=$(dpkg-deb -f "$deb" Depends)
log "package: $deb_name, $(stat -c %s "$deb") bytes, Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB"
log "Depends: $depends"
dpkg-deb -c "$deb" >"$out/contents.txt"
depend_names=$(sed -e 's/ *([^)]*)//g' -e 's/ *| */\n/g' <<<"$depends" | tr -d ' ' | tr ',' '\n')
for needed in libqt6webenginewidgets6 libqt6webenginecore6 libqt6widgets6 libqt6core6 libc6 libstdc++6; do
  grep -qxF "$needed" <<<"$depend_names" || die "Depends lacks $needed"
done
for path in ./usr/bin/quorvane ./usr/bin/quorvane-db ./usr/share/applications/quorvane.desktop \
    ./usr/share/icons/hicolor/16x16/apps/quorvane.png ./usr/share/icons/hicolor/32x32/apps/quorvane.png \
    ./usr/share/metainfo/io.github.quorvane.Quorvane.metainfo.xml \
    ./usr/share/man/man1/quorvane.1.gz ./usr/share/man/man1/quorvane-db.1.gz \
    ./usr/share/doc/quorvane/changelog.Debian.gz ./usr/share/doc/quorvane/copyright; do
  grep -q " $path\$" "$out/contents.txt" || die "the package lacks $path"
done

# --- A fresh Debian 12 -------------------------------------------------------------------
mirror=${QUORVANE_DEBIAN_MIRROR:-}
if [[ -z $mirror ]]; then
  mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
           grep -Eo '(https?://[^ ]+/debian)/?( |$)' | head -n1 | tr -d ' ' || true)
  mirror=${mirror%/}
fi
[[ -n $mirror ]] || die "no Debian mirror found in the apt sources; set QUORVANE_DEBIAN_MIRROR"

if [[ -n ${QUORVANE_PACKAGE_BASE:-} ]]; then
  log "copying the Debian 12 root from $QUORVANE_PACKAGE_BASE"
  cp -a "$QUORVANE_PACKAGE_BASE" "$root"
else
  log "making a minimal Debian 12 root with debootstrap from $mirror"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$out/debootstrap.log" 2>&1 ||
    die "debootstrap failed: $out/debootstrap.log"
fi
# A fresh installation also follows the stable updates and the security archive.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $mirror-security bookworm-security main
EOF
mount_in_root proc /proc
mount_in_root tmpfs /dev/shm   # Chromium's shared memory
mount_in_root devpts /dev/pts newinstance,ptmxmode=0666   # apt's log; apart from the machine's
cp "$deb" "$root/tmp/$deb_name"

log "installing $deb_name with apt (no recommended packages: Depends alone must be enough)"
in_root apt-get update >"$out/apt-update.log" 2>&1 || die "apt-get update failed: $out/apt-update.log"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  "./tmp/$deb_name" >"$out/apt-install.log" 2>&1 || die "apt-get install failed: $out/apt-install.log"
# shellcheck disable=SC2016  # dpkg-query's own ${field} syntax
installed=$(in_root dpkg-query -W -f '${Package} ${Version} ${Status}' quorvane)
[[ $installed == *"install ok installed" ]] || die "dpkg says: $installed"
log "installed: $installed; $(grep -Eo "[0-9]+ newly installed" "$out/apt-install.log" || true) packages"
grep -E '^Need to get|additional disk space' "$out/apt-install.log" | sed 's/^/test-package: apt: /' >&2 || true

# --- quorvane-db ----------------------------------------------------------------------
in_root quorvane-db --help >"$out/quorvane-db-help.txt" || die "quorvane-db --help failed"
grep -q '^Usage: quorvane-db COMMAND' "$out/quorvane-db-help.txt" || die "quorvane-db --help printed no usage"
checksum=$(in_root quorvane-db checksum 3) || die "quorvane-db checksum 3 failed"
[[ -n $checksum ]] || die "quorvane-db checksum 3 printed nothing"
log "quorvane-db checksum 3: $checksum"
set +e
in_root quorvane-db frobnicate 2>/dev/null
usage_status=$?
set -e
[[ $usage_status -eq 2 ]] || die "quorvane-db frobnicate exited $usage_status, not 2"

# Paths as the installed programs see them inside the fresh root: its own /tmp, which is
# "$root/tmp" from here.
inside=/tmp
mkdir -p "$root$inside/xdg/quorvane"
mkdir -m 700 "$root$inside/runtime"
cat >"$root$inside/ad.html" <<'EOF'
<html><body style="background:#1a7c99;color:white"><h1>An ad</h1></body></html>
EOF
cat >"$root$inside/room.html" <<'EOF'
<html><body><h1>A room</h1></body></html>
EOF
cat >"$root$inside/tessaly.json" <<EOF
{"agreement": "Be kind to one another.", "accepted": false,
 "ads": [{"url": "file://$inside/ad.html", "seconds": 5}],
 "rooms": [{"name": "Lobby", "url": "file://$inside/room.html"}]}
EOF
database=$inside/xdg/quorvane/Tessaly.mdb
in_root quorvane-db create "$inside/tessaly.json" "$database" || die "quorvane-db create failed"
in_root quorvane-db check "$database" >"$out/quorvane-db-check.txt" ||
  die "quorvane-db check failed: $(cat "$out/quorvane-db-check.txt")"

# --- quorvane under Xvfb ------------------------------------------------------------------
if [[ ! -x $root/usr/bin/quorvane ]]; then
  die "the package holds no quorvane"
fi
# Xvfb picks a free display itself (-displayfd), so parallel runs cannot collide.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$out/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=:$(tr -d '[:space:]' <"$work/display")
[[ $display != ":" ]] || die "Xvfb did not start: $(cat "$out/xvfb.log")"
DISPLAY=$display openbox >"$out/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# The X socket is reached through its abstract name, which a chroot shares with the machine.
# QTWEBENGINE_DISABLE_SANDBOX: Chromium's sandbox cannot start as root inside a chroot.
setsid chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 DISPLAY="$display" \
  XDG_DATA_HOME="$inside/xdg" XDG_RUNTIME_DIR="$inside/runtime" QT_QUICK_BACKEND=software \
  QTWEBENGINE_DISABLE_SANDBOX=1 quorvane >"$out/quorvane.log" 2>&1 &
program=$!
pids+=("$program")

wait_for_window() {  # NAME-REGEX SECONDS
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    kill -0 "$program" 2>/dev/null || return 1
    DISPLAY=$display xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 && return 0
    sleep 0.1
  done
  return 1
}

agreement=$(wait_for_window '^Quorvane - Version 1\.0 - User Agreement$' 30) ||
  die "no agreement window appeared; $(tail -n 5 "$out/quorvane.log")"
log "the installed quorvane shows its agreement window"
sleep 1
DISPLAY=$display import -window root "$out/agreement.png"

# I AGREE lies at (5760, 9840) twips, 1815 x 855, in the client area: 15 twips a pixel.
DISPLAY=$display xdotool mousemove --window "$agreement" $(((5760 + 1815 / 2) / 15)) \
  $(((9840 + 855 / 2) / 15)) click 1
wait_for_window '^Quorvane - Version 1\.0$' 30 >/dev/null ||
  die "no main window after I AGREE; $(tail -n 5 "$out/quorvane.log")"
log "I AGREE opens the main window"
web_engine=
for _ in $(seq 150); do
  for pid in $(processes_in_root); do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == QtWebEngineProc* ]] && web_engine=$pid
  done
  [[ -n $web_engine ]] && break
  sleep 0.1
done
[[ -n $web_engine ]] || die "the main window started no web engine process"
log "the web engine runs (process $web_engine)"
sleep 5
kill -0 "$program" 2>/dev/null || die "quorvane ended on its own; $(tail -n 5 "$out/quorvane.log")"
DISPLAY=$display import -window root "$out/main-window.png"
[[ $(in_root quorvane-db export "$database") == *'"accepted": true'* ]] ||
  die "the acceptance did not reach the database"
log "the acceptance is in the database; screenshots in $out"

end_pid "$program"
for pid in $(processes_in_root); do end_pid "$pid"; done

# --- Removal ------------------------------------------------------------------------------
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y quorvane >"$out/apt-purge.log" 2>&1 ||
  die "apt-get purge failed: $out/apt-purge.log"
[[ ! -e $root/usr/bin/quorvane && ! -e $root/usr/bin/quorvane-db ]] || die "purge left the programs"
log "PASS: $deb_name installs, runs and is removed on a fresh Debian 12"
