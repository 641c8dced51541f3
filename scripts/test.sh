#!/usr/bin/env bash
# Sets up, builds and runs every test in each build configuration CI holds the project to:
# GCC debug, GCC with the address and undefined-behaviour sanitizers, GCC release with the
# benchmarks and their check modes, clang release with the benchmarks, a short run of every
# fuzz target (clang, with both sanitizers), and the Windows builds (x86_64 and i686,
# cross-built with MinGW-w64) with their tests under Wine. Each stage prints its time.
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

# A Windows build through its configure, build and test presets.
run_preset() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

# Runs one stage, named, and says how long it took.
stage() {
  local name=$1; shift
  echo "== $name"
  local start=$SECONDS
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

sanitized_suite() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build/sanitize -DRUROVIZ_SANITIZE=ON -DRUROVIZ_BUILD_BENCH=OFF
}

stage "format" ./scripts/format.sh --check
stage "debug build" run_suite build/debug
stage "sanitizer build" sanitized_suite
# The README's release build, benchmarks included; then each benchmark's check mode, briefly.
stage "release build" run_suite build/release -DCMAKE_BUILD_TYPE=Release
stage "benchmark checks" bench/check.sh build/release
stage "clang release build" run_suite build/clang-release -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=clang++
stage "fuzz targets, 5 s each" ./scripts/fuzz.sh 5
stage "windows x86_64 build, tests under wine" run_preset windows-x86_64
stage "windows i686 build, tests under wine" run_preset windows-i686
