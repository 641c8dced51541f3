#!/usr/bin/env bash
# Installs the control's development files of a build into a temporary prefix and builds,
# against its CMake package, what other projects build with it, then runs each:
# - embed/: a Qt program with the control as a widget (components Qt, Live);
# - embed-plugin/: a shared library with the control in it, loaded by a Qt program at run
#   time (the static libraries must be position-independent for it to link);
# - embed-headless/: a program without a window (components Core, Live, Snapshot),
#   configured with Qt hidden, replaying the demo snapshot and reading the live system.
# A build without the Qt view installs no Qt component: there the headless program alone.
# With --prefix PREFIX in place of BUILD_DIR the programs build against the control installed
# there already (the development package, unpacked).
# Usage: embed_test.sh BUILD_DIR|--prefix PREFIX SOURCE_DIR CXX_COMPILER SANITIZE(0|1) WITH_QT(0|1)
set -euo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/ruroviz-embed-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

if [ "$1" = --prefix ]; then
  prefix=$2
  shift 2
else
  prefix=$work/prefix
  cmake --install "$1" --prefix "$prefix" --component development >/dev/null
  shift
fi
source=$1 compiler=$2 sanitize=$3 with_qt=$4

flags=()
if [ "$sanitize" = 1 ]; then
  # The build's libraries carry the sanitizers' instrumentation: the programs link them too.
  flags=(-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined
         -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined
         -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=address,undefined)
fi

# build_project NAME [CMAKE_ARGUMENTS...]: configures and builds tests/packaging/NAME.
build_project() {
  local name=$1
  shift
  cmake -S "$source/tests/packaging/$name" -B "$work/$name" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$compiler" "${flags[@]}" "$@" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/$name" -j 2 >>"$work/$name.log" 2>&1 ||
    { cat "$work/$name.log"; fail "$name does not build against the installed package"; }
}

# expect_lines OUTPUT LINE...: every LINE is a whole line of OUTPUT.
expect_lines() {
  local output=$1
  shift
  for line in "$@"; do
    grep -qx -- "$line" <<<"$output" || fail "no line '$line' in: $output"
  done
}

if [ "$with_qt" = 1 ]; then
  build_project embed
  output=$(QT_QPA_PLATFORM=offscreen "$work/embed/embed_zevudar")
  echo "$output"
  expect_lines "$output" "root: Prozesse" "root: Device Driver"

  build_project embed-plugin
  output=$(QT_QPA_PLATFORM=offscreen "$work/embed-plugin/panel_host")
  echo "$output"
  expect_lines "$output" "root: Prozesse" "root: Device Driver"
  # The shared library holds the control; the program that loads it does not.
  if nm -C "$work/embed-plugin/panel_host" | grep -q "ruroviz::Zevudar"; then
    fail "the plugin's host program links the control itself"
  fi
fi

build_project embed-headless -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
output=$("$work/embed-headless/headless_tree" "$source/data/demo-snapshot.json")
echo "$output"
expect_lines "$output" "snapshot root: Prozesse" "snapshot root: Device Driver" \
  "live root: Prozesse" "live root: Device Driver"
grep -qx "snapshot processes: [1-9][0-9]*" <<<"$output" || fail "no process in the snapshot's tree"
grep -qx "live processes: [1-9][0-9]*" <<<"$output" || fail "no process in the live tree"
# Nothing of Qt reaches the headless program's link.
if grep -q "Qt6\|libQt" "$work/embed-headless/CMakeFiles/headless_tree.dir/link.txt"; then
  fail "the headless program links Qt"
fi
