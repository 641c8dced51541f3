#!/usr/bin/env bash
# Sets up, builds and runs every test: a debug build, the same tests under the address and
# undefined-behaviour sanitizers, and the Windows builds (x86_64 and i686, cross-built with
# MinGW-w64) with their tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --windows

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run_preset() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

echo "== debug build"
run_suite build/debug
echo "== sanitizer build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build/sanitize -DRUROVIZ_SANITIZE=ON -DRUROVIZ_BUILD_BENCH=OFF
echo "== windows x86_64 build, tests under wine"
run_preset windows-x86_64
echo "== windows i686 build, tests under wine"
run_preset windows-i686
