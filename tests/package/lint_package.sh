#!/bin/bash
# The .deb of this build as a packager checks it: cpack makes it in a temporary folder, lintian
# finds no error and no warning in it (a first upload's changelog closes no bugs, which is the
# one warning allowed), and hardening-check passes on every ELF file it installs.
# Usage: lint_package.sh BUILD_DIR
# Exits 77 (skipped) when lintian or hardening-check is missing, except under CI=true.
set -euo pipefail
build_dir=$1

missing=()
for tool in cpack dpkg-deb lintian hardening-check readelf; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  if [[ ${CI:-} == true ]]; then
    echo "FAIL: ${missing[*]} missing (scripts/install-deps.sh test installs them)"
    exit 1
  fi
  echo "SKIP: ${missing[*]} missing; install them with scripts/install-deps.sh test"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-lint.XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$build_dir" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  echo "FAIL: cpack could not make the package"
  exit 1
}
debs=("$work"/out/quorvane_*.deb)
[[ -f ${debs[0]} && ${#debs[@]} -eq 1 ]] || { echo "FAIL: expected one quorvane_*.deb"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
status=0

# --no-cfg: this machine's lintian settings do not count, only the package.
lintian --no-cfg --display-level '>=warning' "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" || true
if grep -q '^internal error\|^E: .*(internal)' "$work/lintian.err"; then
  cat "$work/lintian.err"
  echo "FAIL: lintian did not run through"
  status=1
fi
faults=$(grep -E '^[EW]: ' "$work/lintian.txt" | grep -v ' initial-upload-closes-no-bugs ' || true)
if [[ -n $faults ]]; then
  echo "FAIL: lintian reports:"
  echo "$faults"
  status=1
else
  echo "lintian: no error, no warning ($(grep -c '^[EW]: ' "$work/lintian.txt" || true) allowed)"
fi

# The package recommends Qt's Wayland plugin, and holds the copyright file.
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ ", $recommends," == *", qt6-wayland,"* ]] || { echo "FAIL: Recommends is '$recommends'"; status=1; }

# The Orca script, where Orca finds the script of the program named "quorvane".
orca_apps=./usr/lib/python3/dist-packages/orca/scripts/apps/quorvane
listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in __init__.py script.py logic.py; do
  grep -qx "$orca_apps/$f" <<<"$listing" || { echo "FAIL: no $orca_apps/$f in the package"; status=1; }
done
if grep -q '__pycache__\|\.pyc$' <<<"$listing"; then
  echo "FAIL: compiled Python in the package"
  status=1
fi

# Every ELF file the package installs: the two programs and the web module. Debian 12's own C
# start files carry no control-flow protection marking, so no binary built there can have it,
# and bookworm's dpkg-buildflags does not ask for it: that one check is left out.
dpkg-deb -x "$deb" "$work/root"
elves=()
while IFS= read -r -d '' f; do
  [[ $(head -c 4 "$f" | od -An -c | tr -d ' ') == '177ELF' ]] && elves+=("$f")
done < <(find "$work/root" -type f -print0)
[[ ${#elves[@]} -gt 0 ]] || { echo "FAIL: no ELF file in the package"; status=1; }
for f in "${elves[@]}"; do
  if ! report=$(hardening-check --nocfprotection "$f" 2>&1); then
    echo "FAIL: hardening-check on ${f#"$work/root"}:"
    echo "$report"
    status=1
  else
    echo "hardening-check: ${f#"$work/root"} passes"
  fi
done
exit $status
