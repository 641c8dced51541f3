#!/usr/bin/env bash
# Sets up, builds and runs every test in each build configuration CI holds the project to,
# one workflow preset (CMakePresets.json: configure, build, test) a stage: GCC debug, GCC
# with the address and undefined-behaviour sanitizers, GCC release with the benchmarks and
# their check modes, clang release with the benchmarks, a run of every fuzz target (clang,
# with both sanitizers), and the Windows builds (x86_64 and i686, cross-built with
# MinGW-w64) with their tests under Wine, and last the Debian source and binary packages
# (dpkg-buildpackage without the tests that ran already, lintian, the packages' contents).
# Each stage prints its time. The presets' job count gives way to CMAKE_BUILD_PARALLEL_LEVEL
# where it is set.
#
#   scripts/test.sh                        # every stage, as CI runs it
#   scripts/test.sh debug windows-x86_64   # only the stages named, in their usual order
#
# A stage is "format", a workflow preset's name (the list below) or "packages"; Wine and
# the MinGW-w64 compilers are set up only where a Windows stage runs.
set -euo pipefail
cd "$(dirname "$0")/.."
# The presets build with a few jobs, which suits any machine; here every core builds.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# The workflow presets, in the order they run.
workflows=(debug sanitize release clang-release windows-x86_64 windows-i686)

# The stages asked for: all where none is named.
named=("$@")
for name in "${named[@]}"; do
  if [[ ! " format ${workflows[*]} packages " == *" $name "* ]]; then
    echo "scripts/test.sh: no stage '$name' (stages: format ${workflows[*]} packages)" >&2
    exit 2
  fi
done
chosen() { [ ${#named[@]} -eq 0 ] || [[ " ${named[*]} " == *" $1 "* ]]; }
if chosen windows-x86_64 || chosen windows-i686; then
  ./scripts/setup.sh --windows
else
  ./scripts/setup.sh
fi

# Runs one stage, named, and says how long it took.
stage() {
  local name=$1; shift
  echo "== $name"
  local start=$SECONDS
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

# What runs after a workflow, on what it built.
after_workflow() {
  case $1 in
    release) stage "benchmark checks" bench/check.sh build/release ;;
    clang-release) stage "fuzz targets, 60 s each" ./scripts/fuzz.sh 60 ;;
  esac
}

if chosen format; then
  stage "format" ./scripts/format.sh --check
fi
for workflow in "${workflows[@]}"; do
  chosen "$workflow" || continue
  stage "$workflow build" cmake --workflow --preset "$workflow"
  after_workflow "$workflow"
done
if chosen packages; then
  stage "debian packages" tests/packaging/package_test.sh
fi

