#!/usr/bin/env bash
# Runs the live tests (the Linux backend on this machine's /proc, the capture and its
# replay, the printer's live modes) once more under valgrind's memcheck, on the debug build.
# Every error counts: the script fails on the first test program with any. The child
# programs the tests start are left outside valgrind, since the tests check what the kernel
# says of them (their executable, their entry point), which valgrind would change.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

# The preset "debug" (CMakePresets.json), in build/debug.
build=build/debug
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$(nproc)"

programs=(
  "$build/tests/linux/ruroviz_linux_live_tests"
  "$build/tests/linux/ruroviz_linux_capture_tests"
  "$build/tests/linux/ruroviz_linux_fixture_tests"
)
for program in "${programs[@]}"; do
  echo "== valgrind $(basename "$program")"
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
    --trace-children=yes --vgdb=no \
    --trace-children-skip='*live_child*,*/program,*bad-*,*deleted-live-child-*,/bin/*,/usr/bin/*' \
    --quiet "$program" --gtest_brief=1
done
echo "== valgrind: no errors"
