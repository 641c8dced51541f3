#!/usr/bin/env bash
# ruroviz-print run by an ordinary user (uid 65534) next to root's processes: what it may not
# open is left out, and standard error says how many and who would see them, one line, with
# the exit status unchanged (0 for the tree and a capture, 1 for a --find that matches
# nothing). Root is never pointed to root.
#
#   no-access.sh <ruroviz-print>
#
# Exit 77 (skipped) where the test does not run as root or setpriv(1) is missing.
set -uo pipefail
printer=$1
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
  echo "no-access: needs root and setpriv to run the printer as another user: skipped"
  exit 77
fi
work=$(mktemp -d)
chmod 755 "$work"
trap 'kill "$sleeper" 2>/dev/null; rm -rf "$work"' EXIT
# A process of root's that the user may not open, whatever else runs.
sleep 300 &
sleeper=$!

failures=0
check() {  # check WHAT ACTUAL EXPECTED
  if [ "$2" != "$3" ]; then
    echo "no-access: $1: got '$2', expected '$3'"
    failures=$((failures + 1))
  fi
}
note='^ruroviz-print: [1-9][0-9]* process(es)? not (shown|captured): no access \(ruroviz --all or root shows them\)$'

as_nobody() {
  setpriv --reuid=65534 --regid=65534 --clear-groups "$printer" "$@" >"$work/out" 2>"$work/err"
}
while read -r expected arguments; do
  # shellcheck disable=SC2086
  as_nobody $arguments
  check "the status of '$arguments'" "$?" "$expected"
  check "the lines on standard error of '$arguments'" "$(wc -l <"$work/err")" 1
  grep -Eq "$note" "$work/err" || check "the note of '$arguments'" "$(cat "$work/err")" "(the note)"
done <<'TABLE'
0
0 --format json
1 --find text-that-no-process-has
0 --capture -
TABLE
# The sleeper is not in the user's tree, and the document is whole all the same.
as_nobody --format json
grep -q "\"ProcessID: &H$(printf '%X' "$sleeper")\"" "$work/out" &&
  check "root's sleeper in the user's tree" yes no

# Root may still find a process it cannot open (one of another user namespace); it is told
# how many, but not to become root.
"$printer" >/dev/null 2>"$work/err"
check "the status as root" "$?" 0
if grep -q "(ruroviz --all or root" "$work/err"; then
  check "root told to become root" "$(cat "$work/err")" "no such advice"
fi

[ "$failures" = 0 ] && echo "no-access: the user is told what the tree leaves out"
exit $((failures > 0))
