#!/usr/bin/env bash
# The system calls a live process costs at each build after the first on one services
# object that keeps its process files (as an exporter's scrapes do), counted with strace:
# REPEATED builds more than one, with the system as it stands and with EXTRA more sleeping
# processes; the difference of the differences over REPEATED x EXTRA is what one more
# unchanged process costs a repeated build.
#   bench/linux/syscalls-per-rebuild.sh BUILDS_PROGRAM [EXTRA] [REPEATED] [--check MAX]
# --check: exit 1 when one more process costs a repeated build more than MAX system calls.
set -euo pipefail
program=$1
extra=${2:-200}
repeated=${3:-5}
limit=
if [[ ${4:-} == --check ]]; then limit=$5; fi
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

# The total of strace -c's summary for a run of BUILDS builds.
calls() {
  local out=$work/run
  if ! strace -f -c -o "$out.strace" "$program" "$1" >/dev/null 2>&1; then
    echo "strace cannot trace here (no ptrace?)" >&2
    exit 77
  fi
  awk '$NF == "total" { print $4 }' "$out.strace"
}

once=$(calls 1)
again=$(calls $((1 + repeated)))
for _ in $(seq "$extra"); do
  sleep 600 &
  children+=($!)
done
once_extra=$(calls 1)
again_extra=$(calls $((1 + repeated)))

first=$(awk -v a="$once_extra" -v b="$once" -v n="$extra" 'BEGIN { printf "%.1f", (a - b) / n }')
per=$(awk -v a="$again_extra" -v b="$once_extra" -v c="$again" -v d="$once" -v n="$extra" \
  -v r="$repeated" 'BEGIN { printf "%.1f", ((a - b) - (c - d)) / (n * r) }')
echo "one more process, first build (opens its files): $first system calls"
echo "one more unchanged process, each of $repeated builds after the first: $per system calls"
if [[ -n $limit ]] && awk -v x="$per" -v m="$limit" 'BEGIN { exit !(x > m) }'; then
  echo "FAILED: $per system calls a process and repeated build, target <= $limit" >&2
  exit 1
fi
