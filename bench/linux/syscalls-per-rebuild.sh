#!/usr/bin/env bash
# The system calls a live process costs at each build after the first on one services
# object that keeps its process files (as an exporter's scrapes do), counted with strace.
# BUILDS_PROGRAM (ruroviz_repeated_builds) builds 1 + REPEATED times, once with the system
# as it stands and once with EXTRA more sleeping processes, and marks the end of each build
# with a line that says how many processes there were; each build after the first gives
# (processes, system calls), and the slope of the least-squares line through them is what
# one more unchanged process costs a repeated build (processes that come and go between the
# runs move the points along the line, not the line).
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

# "PROCESSES CALLS" for each build of a traced run, the first included (marked "first").
builds_of() {
  if ! strace -o "$work/trace" "$program" $((1 + repeated)) >/dev/null 2>&1; then
    echo "strace cannot trace here (no ptrace?)" >&2
    exit 77
  fi
  awk '/^write\(1, "build [0-9]+: [0-9]+ processes/ {
         match($0, /: [0-9]+ processes/); n = substr($0, RSTART + 2, RLENGTH - 12) + 0
         print n, calls, (++k == 1 ? "first" : ""); calls = 0; next }
       /^[a-z_0-9]+\(/ { calls++ }' "$work/trace"
}

builds_of >"$work/points"
for _ in $(seq "$extra"); do
  sleep 600 &
  children+=($!)
done
builds_of >>"$work/points"

awk -v limit="$limit" '
  $3 == "first" { first[++f] = $2; firstN[f] = $1; next }
  { n[++k] = $1; c[k] = $2; sn += $1; sc += $2 }
  END {
    mn = sn / k; mc = sc / k
    for (i = 1; i <= k; i++) { sxx += (n[i] - mn) ^ 2; sxy += (n[i] - mn) * (c[i] - mc) }
    if (sxx == 0) { print "the added processes did not show" > "/dev/stderr"; exit 1 }
    per = sxy / sxx
    printf "one more process, first build (opens its files and keeps them): %.1f system calls\n",
      (first[2] - first[1]) / (firstN[2] - firstN[1])
    printf "one more unchanged process, each of the builds after the first: %.1f system calls\n", per
    if (limit != "" && per > limit) {
      # Marked as the ratio checks mark a miss, so that bench/check.sh measures again:
      # processes that other work starts meanwhile move the count.
      printf "system calls a process and repeated build  %.1f  (target <= %s)  MISSED\n", per, limit
      exit 1
    }
  }' "$work/points"
