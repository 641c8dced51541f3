#!/usr/bin/env bash
# Makes the Debian packages of a build and unpacks them into a temporary root (dpkg-deb -x:
# nothing is installed on this machine, no package database is touched), then checks what
# a user gets: the programs run, the manual pages, the desktop entry with its icon, the
# CMake package, and dependencies taken from the shared libraries the programs link.
# Usage: package_test.sh CPACK_CONFIG VERSION DEMO_SNAPSHOT
set -euo pipefail
config=$1 version=$2 demo=$3

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup.sh installs dpkg-dev)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ruroviz-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
shopt -s nullglob
packages=("$work"/out/*.deb)
[ ${#packages[@]} -gt 0 ] || fail "no package made"
for package in "${packages[@]}"; do
  dpkg-deb -x "$package" "$work/root"
done
root=$work/root/usr

runtime="$work/out/ruroviz_${version}_$(dpkg-deb -f "${packages[0]}" Architecture).deb"
[ -f "$runtime" ] || fail "no ruroviz package"
depends=$(dpkg-deb -f "$runtime" Depends)
echo "Depends: $depends"
grep -q "libc6" <<<"$depends" || fail "the dependencies do not come from the linked libraries"

[ "$("$root/bin/ruroviz-print" --version | head -1)" = "ruroviz-print $version" ] || fail "ruroviz-print --version"
[ "$("$root/bin/ruroviz-print" --snapshot "$demo" --find smss.exe | head -1)" = "Prozesse@smss.exe (ProcessID: &H14)" ] ||
  fail "the installed ruroviz-print does not print the demo snapshot"
grep -q "^\.TH RUROVIZ-PRINT 1 .*$version" "$root/share/man/man1/ruroviz-print.1" || fail "manual page of ruroviz-print"

if [ -e "$root/bin/ruroviz" ]; then
  [ "$("$root/bin/ruroviz" --version)" = "ruroviz $version" ] || fail "ruroviz --version"
  grep -q "libqt6widgets6" <<<"$depends" || fail "no dependency on the Qt Widgets library"
  grep -q "^\.TH RUROVIZ 1 .*$version" "$root/share/man/man1/ruroviz.1" || fail "manual page of ruroviz"
  entry=$root/share/applications/ruroviz.desktop
  grep -qx "Exec=ruroviz" "$entry" || fail "desktop entry: Exec"
  grep -qx "Icon=ruroviz" "$entry" || fail "desktop entry: Icon"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop entry does not validate"
  fi
  for size in 16 32 48 64 128 256; do
    icon=$root/share/icons/hicolor/${size}x${size}/apps/ruroviz.png
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon $size x $size"
  done
  [ -f "$root/lib/cmake/Zevudar/ZevudarConfig.cmake" ] || fail "no CMake package"
  [ -f "$root/include/zevudar/control/qt/ZevudarWidget.h" ] || fail "no widget header"
fi

if command -v groff >/dev/null; then
  for page in "$root"/share/man/man1/*.1; do
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "$page: $warnings"
  done
fi
echo "packages: ${packages[*]##*/}"
