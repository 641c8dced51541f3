#!/usr/bin/env bash
# Sets up, builds and runs Ruroviz on this machine's live system: the window where there is
# a display, the printed tree where there is none. It builds the programs alone, in a
# folder of its own (the preset "run"), so that it and scripts/test.sh run in either order.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh >&2
# The preset builds with a few jobs, which suits any machine; here every core builds.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

build=build/run
cmake --workflow --preset run >&2

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/host/qt/ruroviz" ]; then
  exec "$build/host/qt/ruroviz"
fi
exec "$build/tools/ruroviz-print/ruroviz-print" "$@"
