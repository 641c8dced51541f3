#!/usr/bin/env bash
# Makes the Debian packages of a build, holds them to lintian's rules, and unpacks them
# into a temporary root (dpkg-deb -x: nothing is installed on this machine, no package
# database is touched) to check what a user gets: three packages with the dependencies
# each may have, the programs running from there, the manual pages, the desktop entry and
# metainfo with the icons, the public headers alone and the CMake package in the
# multiarch folder.
# Usage: package_test.sh CPACK_CONFIG VERSION DEMO_SNAPSHOT COMPILER_ID
set -euo pipefail
config=$1 version=$2 demo=$3 compiler=$4

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup.sh installs dpkg-dev)"
    exit 77
  fi
done
fail() { echo "FAILED: $*" >&2; exit 1; }
for tool in lintian appstreamcli desktop-file-validate groff readelf; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ruroviz-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
architecture=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
package_file() { echo "$work/out/$1_${version}_${architecture}.deb"; }

# The packages of a build with the window; a build without Qt makes the other two.
packages=(ruroviz-print libzevudar-dev)
if grep -q '^set(CPACK_COMPONENTS_ALL ".*window' "$config"; then
  packages+=(ruroviz)
fi
for package in "${packages[@]}"; do
  [ -f "$(package_file "$package")" ] || fail "no package $package ($(ls "$work/out"))"
done

# --- lintian: no error, no warning; a note only where it is listed here with its reason,
# for the compilers it names (CMAKE_CXX_COMPILER_ID; "any" for all) and with the text it
# names after the tag (empty: any).
# tag | compilers | text | why it stays
allowed_notes=$(cat <<'TABLE'
hardening-no-fortify-functions|Clang||the one fortified call of a GCC build is __snprintf_chk; glibc fortifies the printf family through GCC's __va_arg_pack (<bits/stdio2.h>), which clang lacks, so a clang build calls snprintf itself
spelling-error-in-binary|any|characte character|not a word: the compiler stores the JSON library's lexer messages ("invalid string: control character U+0000 (NUL) must be escaped", nlohmann/detail/input/lexer.hpp) in overlapping pieces, one ending in "characte"
TABLE
)
# Whether a note (tag, then the rest of lintian's line) is listed for this compiler.
note_is_listed() {
  local tag=$1 rest=$2 listed compilers text
  while IFS='|' read -r listed compilers text _; do
    [ "$listed" = "$tag" ] || continue
    [ "$compilers" = any ] || [ "$compilers" = "$compiler" ] || continue
    [ -z "$text" ] || [[ $rest == *"$text"* ]] || continue
    return 0
  done <<<"$allowed_notes"
  return 1
}
lintian -EvIL +pedantic --tag-display-limit 0 "$work"/out/*.deb >"$work/lintian.log" 2>"$work/lintian.err" || true
faults=0
while read -r severity package tag rest; do
  case $severity in
    E: | W:) echo "lintian: $severity $package $tag $rest"; faults=$((faults + 1)) ;;
    I: | P: | X:)
      if ! note_is_listed "$tag" "$rest"; then
        echo "lintian: a note not listed in package_test.sh: $severity $package $tag $rest"
        faults=$((faults + 1))
      fi ;;
  esac
done < <(grep -E '^[EWIPX]: ' "$work/lintian.log")
grep -v "running with root privileges" "$work/lintian.err" >&2 || true
[ "$faults" -eq 0 ] || fail "lintian: $faults tag(s)"

root=$work/root
for package in "${packages[@]}"; do
  dpkg-deb -x "$(package_file "$package")" "$root"
done
usr=$root/usr

# --- Dependencies: the printer needs the C and C++ runtime alone.
depends_of() { dpkg-deb -f "$(package_file "$1")" Depends; }
names_of() { tr ',' '\n' <<<"$1" | sed -E 's/^ *([^ (]+).*/\1/' | sed '/^$/d' | sort; }
printer_depends=$(names_of "$(depends_of ruroviz-print)")
unexpected=$(comm -23 <(echo "$printer_depends") <(printf '%s\n' libc6 libgcc-s1 libstdc++6))
[ -z "$unexpected" ] || fail "ruroviz-print depends on more than the C and C++ runtime: $unexpected"
grep -qx libc6 <<<"$printer_depends" || fail "ruroviz-print: the dependencies do not come from the linked libraries"
[ -z "$(depends_of libzevudar-dev)" ] || fail "libzevudar-dev depends on $(depends_of libzevudar-dev)"

# --- Each package: its copyright file (machine-readable, the licence) and changelog.
for package in "${packages[@]}"; do
  doc=$usr/share/doc/$package
  head -1 "$doc/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "$package: the copyright file is not machine-readable"
  grep -q "^License: Expat" "$doc/copyright" || fail "$package: the copyright file names no MIT (Expat) licence"
  zcat "$doc/changelog.gz" | head -1 | grep -q "^ruroviz ($version)" || fail "$package: changelog.gz"
done

# --- The printer, run from the unpacked root.
print=$usr/bin/ruroviz-print
"$print" --version | head -1 | grep -q "^ruroviz-print.* $version" || fail "ruroviz-print --version: $("$print" --version)"
[ "$("$print" --snapshot "$demo" --find smss.exe | head -1)" = "Prozesse@smss.exe (ProcessID: &H14)" ] ||
  fail "the installed ruroviz-print does not print the demo snapshot"

# --- The programs as Debian ships them: stripped, no compiler comments, hardened.
programs=("$print")
[ -e "$usr/bin/ruroviz" ] && programs+=("$usr/bin/ruroviz")
for program in "${programs[@]}"; do
  file "$program" | grep -q "stripped" || fail "$program is not stripped"
  ! readelf -SW "$program" | grep -qE ' \.comment ' || fail "$program keeps its .comment section"
  readelf -dW "$program" | grep -q "BIND_NOW" || fail "$program: no bindnow"
  readelf -lW "$program" | grep -q "GNU_RELRO" || fail "$program: no relro"
done

# --- The window.
if [ -e "$usr/bin/ruroviz" ]; then
  QT_QPA_PLATFORM=offscreen "$usr/bin/ruroviz" --version | head -1 | grep -q "^ruroviz.* $version" ||
    fail "ruroviz --version"
  window_depends=$(depends_of ruroviz)
  grep -q "ruroviz-print (= $version)" <<<"$window_depends" || fail "ruroviz does not depend on this ruroviz-print"
  grep -q "libqt6widgets6" <<<"$window_depends" || fail "no dependency on the Qt Widgets library"
  entry=$usr/share/applications/ruroviz.desktop
  grep -qx "Exec=ruroviz" "$entry" || fail "desktop entry: Exec"
  grep -qx "Icon=ruroviz" "$entry" || fail "desktop entry: Icon"
  for key in 'Name\[de\]' 'GenericName\[de\]' 'Comment\[de\]'; do
    grep -q "^$key=" "$entry" || fail "desktop entry: no $key"
  done
  desktop-file-validate "$entry" || fail "desktop entry does not validate"
  metainfo=$usr/share/metainfo/org.ruroviz.Ruroviz.metainfo.xml
  appstreamcli validate --no-net "$metainfo" || fail "the metainfo does not validate"
  grep -q "<image>https://.*/docs/screenshot.png</image>" "$metainfo" || fail "metainfo: no screenshot"
  for size in 16 32 48 64 128 256; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/ruroviz.png
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon $size x $size"
  done
fi

# --- Manual pages, gzipped, without a groff warning.
for page in "$usr"/share/man/man1/*; do
  [[ $page == *.1.gz ]] || fail "$page is not a gzipped manual page"
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
zcat "$usr/share/man/man1/ruroviz-print.1.gz" | grep -q "^\.TH RUROVIZ-PRINT 1 .*$version" ||
  fail "manual page of ruroviz-print"

# --- The control for other programs: the multiarch folder, public headers only.
[ -f "$usr/lib/$multiarch/cmake/Zevudar/ZevudarConfig.cmake" ] || fail "no CMake package in lib/$multiarch"
[ ! -e "$usr/lib/cmake" ] || fail "a CMake package outside the multiarch folder"
[ -f "$usr/include/zevudar/control/Zevudar.h" ] || fail "no control header"
[ -f "$usr/include/zevudar/sysinfo/snapshot/SnapshotServices.h" ] || fail "no snapshot header"
for internal in sysinfo/linux sysinfo/win32 host tools tree/RecordedMessages.h; do
  [ ! -e "$usr/include/zevudar/$internal" ] || fail "an internal header is installed: $internal"
done
if grep -rq "ruroviz_" "$usr/lib/$multiarch/cmake/Zevudar/"*Targets.cmake; then
  fail "the CMake package names internal targets: $(grep -rho 'Zevudar::ruroviz_[a-z_]*' "$usr/lib/$multiarch/cmake/Zevudar/" | sort -u)"
fi
echo "packages: $(cd "$work/out" && ls ./*.deb)"
