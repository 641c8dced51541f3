#!/usr/bin/env bash
# ruroviz-print under an address-space limit of 64 MiB, on a snapshot whose records need
# about 100 MiB (twelve module names of 8 MiB each): reading runs out of memory and the
# printer says so in one line and exits 2 (trouble), without an abort.
#
#   out-of-memory.sh <ruroviz-print> [sanitized]
#
# Exit 77 (skipped) in a sanitizer build, whose shadow memory needs far more address space.
set -euo pipefail
printer=$1
if [ "${2:-}" = sanitized ]; then
  echo "out-of-memory: an address-space limit cannot work under the sanitizers: skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
snapshot=$work/large.json
{
  printf '{"format": "ruroviz-snapshot", "version": 1, "processes": [{"id": 4, "handle": 8, "modules": ['
  for i in $(seq 1 12); do
    [ "$i" = 1 ] || printf ', '
    printf '{"handle": %d, "fileName": "' "$i"
    head -c 8388608 /dev/zero | tr '\0' a
    printf '"}'
  done
  printf ']}]}\n'
} >"$snapshot"

status=0
(ulimit -v 65536; exec "$printer" --snapshot "$snapshot") >"$work/out" 2>"$work/err" || status=$?
expected="ruroviz-print: $snapshot: cannot read: out of memory"
if [ "$status" != 2 ] || [ -s "$work/out" ] || [ "$(cat "$work/err")" != "$expected" ]; then
  echo "out-of-memory: exit $status, expected 2 and the message: $expected"
  echo "standard error:"; head -c 2000 "$work/err"
  exit 1
fi
echo "out-of-memory: exit 2 with one message"
