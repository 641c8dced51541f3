#!/usr/bin/env bash
# Sets up, builds and runs Ruroviz on this machine's live system: the window where there is
# a display, the printed tree where there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh >&2

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DRUROVIZ_BUILD_TESTS=OFF \
  -DRUROVIZ_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)" >&2

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/release/host/qt/ruroviz ]; then
  exec build/release/host/qt/ruroviz
fi
exec build/release/tools/ruroviz-print/ruroviz-print "$@"
