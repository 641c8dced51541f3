#!/usr/bin/env bash
# The system calls the live backend makes per process, counted with strace: one JSON run of
# ruroviz-print on the live system as it stands, and one with EXTRA more sleeping processes
# (one executable, read once a build); the difference over EXTRA is the cost of one more
# process, the first run's total over its process count the average with every fixed cost.
#   bench/linux/syscalls-per-process.sh PRINTER [EXTRA] [--check MAX]
# --check: exit 1 when one more process costs more than MAX system calls.
set -euo pipefail
printer=$1
extra=${2:-200}
limit=
if [[ ${3:-} == --check ]]; then limit=$4; fi
if ! command -v strace >/dev/null; then
  echo "strace is not installed" >&2
  exit 77
fi
work=$(mktemp -d)
children=()
cleanup() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The total of strace -c's summary, and the processes the run's tree held.
count() {
  local out=$1
  if ! strace -f -c -o "$out.strace" "$printer" --format json >"$out.json" 2>/dev/null; then
    echo "strace cannot trace here (no ptrace?)" >&2
    exit 77
  fi
}
calls_of() { awk '$NF == "total" { print $4 }' "$1.strace"; }
processes_of() { grep -c '"key": "C[0-9]*",' "$1.json" || true; }

count "$work/before"
for _ in $(seq "$extra"); do
  sleep 600 &
  children+=($!)
done
count "$work/after"

before_calls=$(calls_of "$work/before")
after_calls=$(calls_of "$work/after")
before_processes=$(processes_of "$work/before")
after_processes=$(processes_of "$work/after")
added=$((after_processes - before_processes))
if ((added <= 0)); then
  echo "the added processes did not show in the tree" >&2
  exit 1
fi
per_added=$(awk -v a="$after_calls" -v b="$before_calls" -v n="$added" 'BEGIN { printf "%.1f", (a - b) / n }')
average=$(awk -v a="$before_calls" -v n="$before_processes" 'BEGIN { printf "%.1f", a / n }')
echo "live run: $before_calls system calls for $before_processes processes: $average a process, fixed costs included"
echo "one more process (of $added added, one executable): $per_added system calls"
if [[ -n $limit ]] && awk -v x="$per_added" -v m="$limit" 'BEGIN { exit !(x > m) }'; then
  # As the ratio checks mark a miss, so that bench/check.sh measures again: processes that
  # other work starts meanwhile move the count.
  echo "system calls a process  $per_added  (target <= $limit)  MISSED"
  exit 1
fi
