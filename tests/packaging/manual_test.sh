#!/usr/bin/env bash
# Each program's manual page names every option its --help names, and every exit status its
# --help gives ("Exit status: 0 ..., 1 ..., 2 ...").
#
#   manual_test.sh PROGRAM MANUAL [PROGRAM MANUAL ...]
set -uo pipefail
failures=0
while [ $# -ge 2 ]; do
  program=$1 manual=$2
  shift 2
  help=$("$program" --help) || { echo "manual: $program --help failed"; failures=$((failures + 1)); continue; }
  # roff writes a dash as "\-": the page's text with dashes as the terminal shows them.
  page=$(sed 's/\\-/-/g' "$manual")
  for option in $(grep -oE '(^|[ ,\[])--?[a-z][a-z-]*|(^| )--( |$)' <<<"$help" | tr -d ' ,[' | sort -u); do
    if ! grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$page"; then
      echo "manual: $(basename "$manual") does not name $option, which $(basename "$program") --help names"
      failures=$((failures + 1))
    fi
  done
  if grep -q '^Exit status:' <<<"$help"; then
    statuses=$(sed -n '/^Exit status:/,/^$/p' <<<"$help" | tr '\n' ' ' |
      grep -oE '(: |, )[0-9]+ ' | grep -oE '[0-9]+' | sort -u)
    section=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$manual" | sed '1d;$d')
    for status in $statuses; do
      if ! grep -qE "(^|[^0-9.])$status([^0-9]|$)" <<<"$section"; then
        echo "manual: $(basename "$manual") gives no exit status $status"
        failures=$((failures + 1))
      fi
    done
  fi
done
[ "$failures" = 0 ] && echo "manual: every option and exit status the programs name is in their pages"
exit $((failures > 0))
