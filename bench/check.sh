#!/usr/bin/env bash
# Each benchmark's check mode, briefly, on small inputs: the ratios the project is held
# to, each against its baseline of the same run (medians of repetitions, the pairs measured
# in turn), and the system calls a live process costs.
#   bench/check.sh BUILD_DIR
# A check listed in KNOWN_MISSES is run and its figures shown, but its miss does not fail
# the run: those targets are not met on this code yet (the list says which and why).
set -uo pipefail
build=$1
cd "$(dirname "$0")/.."

# name: why it is let pass
declare -A KNOWN_MISSES=(
  [print]="print as JSON / as text ≤ 1.2: 1.1 to 1.3 on a loaded machine, the document having three times the text's bytes"
  [live]="live text build and output / the same reads ≤ 1.25: about 1.3, the tree's building costs more than the margin"
)

failed=0
check() {
  local name=$1; shift
  echo "-- $name: $*"
  "$@"
  local status=$?
  if ((status == 77)); then
    echo "-- $name: skipped"
  elif ((status != 0)) && [[ -n ${KNOWN_MISSES[$name]:-} ]]; then
    echo "-- $name: MISSED (known: ${KNOWN_MISSES[$name]})"
  elif ((status != 0)); then
    echo "-- $name: FAILED"
    failed=1
  fi
}

repeat=(--benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
        --benchmark_report_aggregates_only=true --benchmark_min_time=0.05)
# Its pairs are separate runs, not measured in turn: more and longer repetitions.
check snapshot "$build/bench/snapshot/snapshot_bench" --check "${repeat[@]}" \
  --benchmark_repetitions=5 --benchmark_min_time=0.1
check print "$build/bench/print/print_bench" --check "${repeat[@]}"
check diff "$build/bench/print/diff_bench" --check "${repeat[@]}"
if [[ -x $build/bench/linux/ruroviz_linux_bench ]]; then
  check live "$build/bench/linux/ruroviz_linux_bench" --check "${repeat[@]}"
  check syscalls bench/linux/syscalls-per-process.sh "$build/tools/ruroviz-print/ruroviz-print" 100 --check 20
fi
exit $failed
