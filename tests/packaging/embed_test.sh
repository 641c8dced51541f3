#!/usr/bin/env bash
# Installs the control's development files of a build into a temporary prefix, builds a
# tiny Qt program against its CMake package (find_package(Zevudar)) and runs it offscreen.
# Usage: embed_test.sh BUILD_DIR SOURCE_DIR CXX_COMPILER SANITIZE(0|1)
set -euo pipefail
build=$1 source=$2 compiler=$3 sanitize=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/ruroviz-embed-XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" --component development >/dev/null

flags=()
if [ "$sanitize" = 1 ]; then
  # The build's libraries carry the sanitizers' instrumentation: the program links them too.
  flags=(-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined)
fi
cmake -S "$source/tests/packaging/embed" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$compiler" "${flags[@]}" >/dev/null
cmake --build "$work/build" -j 2 >/dev/null

output=$(QT_QPA_PLATFORM=offscreen "$work/build/embed_zevudar")
echo "$output"
grep -qx "root: Prozesse" <<<"$output"
grep -qx "root: Device Driver" <<<"$output"
