#!/usr/bin/env bash
# Builds the Debian source package and the binary packages as a distribution would
# (scripts/build-packages.sh: dpkg-source -b, dpkg-buildpackage -us -uc -b), holds them to
# lintian's rules, and unpacks the binary packages into a temporary root (dpkg-deb -x:
# nothing is installed on this machine, no package database is touched) to check what a
# user gets: four packages with the dependencies each may have, the programs running from
# there, the exporter's systemd unit and /etc/default file, the polkit action naming a program a package ships and allowing nothing but a
# capture to standard output, the manual pages, the desktop entry and metainfo with the
# icons, the public headers alone and the CMake package in the multiarch folder, which
# programs embedding the control build against.
# Usage: package_test.sh [PACKAGES]   (PACKAGES: a folder the packages were built in
#                                      already, by scripts/build-packages.sh)
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }
for tool in dpkg-buildpackage dpkg-deb lintian appstreamcli desktop-file-validate groff readelf \
            python3 cmake; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ruroviz-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -SVersion)
project_version=$(sed -nE 's/^project\(Ruroviz VERSION ([0-9.]+).*/\1/p' "$source/CMakeLists.txt")
[ "$version" = "$project_version" ] ||
  fail "debian/changelog is at $version, the project (CMakeLists.txt) at $project_version"

out=${1:-$work/out}
if [ $# -eq 0 ]; then
  jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
  # The project's own tests ran already; the package build leaves them out.
  DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck \
    "$source/scripts/build-packages.sh" "$out" \
    >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; fail "dpkg-buildpackage"; }
fi
architecture=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
package_file() { echo "$out/$1_${version}_${architecture}.deb"; }

packages=(ruroviz-print ruroviz libzevudar-dev prometheus-ruroviz-exporter)
for package in "${packages[@]}"; do
  [ -f "$(package_file "$package")" ] || fail "no package $package ($(ls "$out"))"
done
[ -f "$out/ruroviz_$version.dsc" ] || fail "no source package ($(ls "$out"))"

# --- lintian on the source and the binaries: no error, no warning; a note only where it is
# listed here with its reason, for the text it names after the tag (empty: any). The
# source's own exceptions are debian/source/lintian-overrides, with theirs.
# tag | text | why it stays
allowed_notes=$(cat <<'TABLE'
spelling-error-in-binary|characte character|not a word: the compiler stores the JSON library's lexer messages ("invalid string: control character U+0000 (NUL) must be escaped", nlohmann/detail/input/lexer.hpp) in overlapping pieces, one ending in "characte"
package-supports-alternative-init-but-no-init.d-script|prometheus-ruroviz-exporter.service|the exporter is confined by systemd (a dynamic user with the two capabilities reading every process takes, the sandbox); a sysvinit script could only start it as root, unconfined, which the package does not offer
TABLE
)
# Whether a note (tag, then the rest of lintian's line) is listed.
note_is_listed() {
  local tag=$1 rest=$2 listed text
  while IFS='|' read -r listed text _; do
    [ "$listed" = "$tag" ] || continue
    [ -z "$text" ] || [[ $rest == *"$text"* ]] || continue
    return 0
  done <<<"$allowed_notes"
  return 1
}
lintian -EvIL +pedantic --show-overrides --tag-display-limit 0 "$out/ruroviz_$version.dsc" "$out"/*.deb \
  >"$work/lintian.log" 2>"$work/lintian.err" || true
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
# The source's overrides show that lintian read it.
grep -q "^O: ruroviz source: " "$work/lintian.log" || fail "lintian checked no source package"

# Every package but the debugging symbols, unpacked together.
debs=()
for deb in "$out"/*.deb; do
  [[ $deb == *-dbgsym_* ]] || debs+=("$deb")
done
root=$work/root
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$root"
done
usr=$root/usr

# --- Dependencies: the printer needs the C and C++ runtime alone.
field_of() { dpkg-deb -f "$(package_file "$1")" "$2"; }
names_of() { tr ',' '\n' <<<"$1" | sed -E 's/^ *([^ (]+).*/\1/' | sed '/^$/d' | sort; }
printer_depends=$(names_of "$(field_of ruroviz-print Depends)")
unexpected=$(comm -23 <(echo "$printer_depends") <(printf '%s\n' libc6 libgcc-s1 libstdc++6))
[ -z "$unexpected" ] || fail "ruroviz-print depends on more than the C and C++ runtime: $unexpected"
grep -qx libc6 <<<"$printer_depends" || fail "ruroviz-print: the dependencies do not come from the linked libraries"
[ -z "$(field_of libzevudar-dev Depends)" ] || fail "libzevudar-dev depends on $(field_of libzevudar-dev Depends)"
[ "$(field_of libzevudar-dev Multi-Arch)" = same ] || fail "libzevudar-dev is not Multi-Arch: same"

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
demo=$source/data/demo-snapshot.json
"$print" --version | head -1 | grep -q "^ruroviz-print.* $version" || fail "ruroviz-print --version: $("$print" --version)"
[ "$("$print" --snapshot "$demo" --find smss.exe | head -1)" = "Prozesse@smss.exe (ProcessID: &H14)" ] ||
  fail "the installed ruroviz-print does not print the demo snapshot"

# --- The programs as Debian ships them: stripped, no compiler comments, hardened.
capture=$usr/libexec/ruroviz/ruroviz-capture
exporter=$usr/bin/ruroviz-exporter
for program in "$print" "$usr/bin/ruroviz" "$capture" "$exporter"; do
  file "$program" | grep -q "stripped" || fail "$program is not stripped"
  ! readelf -SW "$program" | grep -qE ' \.comment ' || fail "$program keeps its .comment section"
  readelf -dW "$program" | grep -q "BIND_NOW" || fail "$program: no bindnow"
  readelf -lW "$program" | grep -q "GNU_RELRO" || fail "$program: no relro"
done

# --- The polkit actions: each names, by exec.path, a program a package ships, and that
# program, run as pkexec runs it (PKEXEC_UID set) with any other command line than the one
# the action allows, writes no file and shows nothing of a file it names.
shipped=$work/shipped
for deb in "${debs[@]}"; do
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|'
done | sort >"$shipped"
mapfile -t policies < <(grep -E '^/usr/share/polkit-1/actions/[^/]+\.policy$' "$shipped")
[ "${#policies[@]}" -gt 0 ] || fail "no polkit action in the packages"
# path<TAB>argv1 of each action (argv1 empty where the action names none).
exec_of() {
  python3 - "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
for action in ET.parse(sys.argv[1]).getroot().iter("action"):
    notes = {a.get("key"): (a.text or "") for a in action.iter("annotate")}
    path = notes.get("org.freedesktop.policykit.exec.path")
    if path is not None:
        print(path + "\t" + notes.get("org.freedesktop.policykit.exec.argv1", ""))
PY
}
secret=$work/secret
printf 'ruroviz-secret-%s\n' "$RANDOM$RANDOM" >"$secret"
chmod 600 "$secret"
marker=$(cat "$secret")
# refuses ARGUMENTS...: the program run from the unpacked root with ARGUMENTS, in an empty
# folder, ends with 2, leaves the folder empty, creates no file it names, prints no line
# of a file it names.
refuses() {
  local program=$1 cwd=$work/cwd status
  shift
  rm -rf "$cwd" && mkdir "$cwd"
  status=0
  (cd "$cwd" && PKEXEC_UID=65534 "$program" "$@" >"$work/said" 2>&1 </dev/null) || status=$?
  [ "$status" -eq 2 ] || fail "$program $*: exit $status, not 2 (a usage error)"
  [ -z "$(ls -A "$cwd")" ] || fail "$program $*: wrote $(ls -A "$cwd")"
  [ ! -e "$work/target.json" ] || fail "$program $*: wrote the file it was given"
  ! grep -qF "$marker" "$work/said" || fail "$program $*: printed the file it was given"
  if [ -r /etc/shadow ] && [ -s /etc/shadow ]; then
    ! grep -qFf /etc/shadow "$work/said" || fail "$program $*: printed /etc/shadow"
  fi
  grep -q "Usage: ${program##*/}" "$work/said" || fail "$program $*: no usage message ($(cat "$work/said"))"
}
actions=0
for policy in "${policies[@]}"; do
  policy=$root$policy
  while IFS=$'\t' read -r path argv1; do
    actions=$((actions + 1))
    grep -qx "$path" "$shipped" || fail "${policy##*/}: exec.path $path is no file of a package"
    [ -z "$argv1" ] || fail "${policy##*/}: the action names an argument ($argv1): the program it allows must take none"
    [ "$path" = /usr/libexec/ruroviz/ruroviz-capture ] || fail "${policy##*/}: an unknown program $path"
    program=$root$path
    for line in "--capture $work/target.json" "--format json --capture $work/target.json" \
                "$work/target.json" "--snapshot /etc/shadow" "--diff /etc/shadow" \
                "--snapshot $secret" "--diff $secret" "$secret" "-" "--help" "--capture -"; do
      # shellcheck disable=SC2086 # each line is the words it has
      refuses "$program" $line
    done
    # The one command line allowed: a capture on standard output, which the printer reads.
    PKEXEC_UID=65534 "$program" >"$work/capture.json" </dev/null || fail "$path: the capture failed"
    "$print" --snapshot "$work/capture.json" >"$work/capture.txt" ||
      fail "$path: its output is no capture the printer reads"
    [ "$(head -1 "$work/capture.txt")" = Prozesse ] || fail "$path: the capture has no process tree"
  done < <(exec_of "$policy")
done
[ "$actions" -gt 0 ] || fail "no polkit action names a program"

# "ruroviz --all" hands pkexec exactly that program (here below the unpacked root) and no
# argument: a pkexec of the test's own, first on PATH, writes down what it was given and
# runs it as the user.
mkdir "$work/bin"
cat >"$work/bin/pkexec" <<'SH'
#!/bin/sh
printf '%s\n' "$@" >"$RUROVIZ_PKEXEC_RECORD.part" && mv "$RUROVIZ_PKEXEC_RECORD.part" "$RUROVIZ_PKEXEC_RECORD"
exec "$@"
SH
chmod +x "$work/bin/pkexec"
PATH=$work/bin:$PATH RUROVIZ_PKEXEC_RECORD=$work/pkexec.args QT_QPA_PLATFORM=offscreen \
  XDG_RUNTIME_DIR=$work "$usr/bin/ruroviz" --all </dev/null >"$work/window.log" 2>&1 &
window=$!
for _ in $(seq 100); do
  [ -e "$work/pkexec.args" ] && break
  sleep 0.2
done
kill "$window" 2>/dev/null || true
wait "$window" 2>/dev/null || true
[ -e "$work/pkexec.args" ] || { cat "$work/window.log"; fail "ruroviz --all did not run pkexec"; }
[ "$(cat "$work/pkexec.args")" = "$(realpath "$root/usr/libexec/ruroviz/ruroviz-capture")" ] ||
  fail "ruroviz --all runs pkexec $(tr '\n' ' ' <"$work/pkexec.args"), not the program the action names"

# --- The window.
QT_QPA_PLATFORM=offscreen "$usr/bin/ruroviz" --version | head -1 | grep -q "^ruroviz.* $version" ||
  fail "ruroviz --version"
grep -q "libqt6widgets6" <<<"$(field_of ruroviz Depends)" || fail "no dependency on the Qt Widgets library"
grep -q "ruroviz-print (= $version)" <<<"$(field_of ruroviz Recommends)" ||
  fail "ruroviz does not recommend this ruroviz-print"
entry=$usr/share/applications/ruroviz.desktop
grep -qx "Exec=ruroviz" "$entry" || fail "desktop entry: Exec"
grep -qx "Icon=ruroviz" "$entry" || fail "desktop entry: Icon"
for key in 'Name\[de\]' 'GenericName\[de\]' 'Comment\[de\]'; do
  grep -q "^$key=" "$entry" || fail "desktop entry: no $key"
done
action_names=$(sed -n '/^\[Desktop Action all-processes\]/,/^\[/p' "$entry")
grep -qE '^Name=[A-Za-z]' <<<"$action_names" || fail "desktop action: no English Name"
grep -qx 'Name\[de\]=Alle Prozesse (Administrator)' <<<"$action_names" || fail "desktop action: no German Name"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
metainfo=$usr/share/metainfo/org.ruroviz.Ruroviz.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "the metainfo does not validate"
grep -q "<image>https://.*/docs/screenshot.png</image>" "$metainfo" || fail "metainfo: no screenshot"
for size in 16 32 48 64 128 256; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/ruroviz.png
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon $size x $size"
done

# --- The exporter: the program, its manual page, its systemd unit where debhelper puts units
# (/lib/systemd/system on Debian 12, /usr/lib/systemd/system after the /usr merge) and its
# /etc/default file, a conffile; both as packaging/exporter/ has them.
"$exporter" --version | head -1 | grep -q "^ruroviz-exporter.* $version" ||
  fail "ruroviz-exporter --version: $("$exporter" --version)"
[ -f "$usr/share/man/man1/ruroviz-exporter.1.gz" ] || fail "no manual page of ruroviz-exporter"
exporter_depends=$(names_of "$(field_of prometheus-ruroviz-exporter Depends)")
for library in libprometheus-cpp-core1.0 libssl3 libcrypt1; do
  grep -qx "$library" <<<"$exporter_depends" || fail "prometheus-ruroviz-exporter does not depend on $library"
done
! grep -q "qt6" <<<"$exporter_depends" || fail "prometheus-ruroviz-exporter depends on Qt"
unit_name=prometheus-ruroviz-exporter.service
unit=
for folder in lib/systemd/system usr/lib/systemd/system; do
  [ -f "$root/$folder/$unit_name" ] && unit=$root/$folder/$unit_name
done
[ -n "$unit" ] || fail "no $unit_name in /lib/systemd/system or /usr/lib/systemd/system"
cmp -s "$unit" "$source/packaging/exporter/$unit_name" || fail "$unit_name is not packaging/exporter's"
defaults=/etc/default/prometheus-ruroviz-exporter
cmp -s "$root$defaults" "$source/packaging/exporter/prometheus-ruroviz-exporter.default" ||
  fail "$defaults is not packaging/exporter's"
dpkg-deb --ctrl-tarfile "$(package_file prometheus-ruroviz-exporter)" | tar -xOf - ./conffiles |
  grep -qx "$defaults" || fail "$defaults is no conffile"
grep -qx "EnvironmentFile=-$defaults" "$unit" || fail "$unit_name does not read $defaults"
if command -v systemd-analyze >/dev/null; then
  # The unit checked below the unpacked root, beside the system's own targets (which it
  # names); its Documentation= page is looked up there too.
  verify_root=$work/verify-root
  mkdir -p "$verify_root"
  cp -a "$root/." "$verify_root/"
  mkdir -p "$verify_root/lib/systemd/system"
  cp -n /lib/systemd/system/*.target "$verify_root/lib/systemd/system/" 2>/dev/null || true
  MANPATH=$root/usr/share/man systemd-analyze verify --root="$verify_root" "$unit_name" \
    >"$work/verify.log" 2>&1 || { cat "$work/verify.log"; fail "systemd-analyze verify $unit_name"; }
  exposure=$(systemd-analyze security --offline=true --root="$verify_root" "$unit" 2>&1 |
    sed -nE 's/.*Overall exposure level for [^:]*: ([0-9.]+ [A-Z]+).*/\1/p')
  [ -n "$exposure" ] || fail "systemd-analyze security gave no exposure for $unit_name"
  echo "$unit_name: exposure $exposure (systemd-analyze security --offline=true)"
else
  echo "skipped: systemd-analyze verify and security of $unit_name (no systemd-analyze here)"
fi

# --- Manual pages, gzipped, without a groff warning.
for page in "$usr"/share/man/man1/*; do
  [[ $page == *.1.gz ]] || fail "$page is not a gzipped manual page"
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
zcat "$usr/share/man/man1/ruroviz-print.1.gz" | grep -q "^\.TH RUROVIZ-PRINT 1 .*$version" ||
  fail "manual page of ruroviz-print"

# --- The control for other programs: the multiarch folder, public headers only, and
# programs built against it.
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
"$source/tests/packaging/embed_test.sh" --prefix "$usr" "$source" c++ 0 1 >"$work/embed.log" 2>&1 ||
  { cat "$work/embed.log"; fail "a program embedding the control does not build against libzevudar-dev"; }
echo "packages: $(cd "$out" && ls ./*.deb ./*.dsc)"
