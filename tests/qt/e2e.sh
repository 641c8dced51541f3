#!/usr/bin/env bash
# The window in a real X server (Xvfb, no window manager): opens the window on the demo
# snapshot, takes a screenshot and checks the window's client size, its place and the
# places of the four buttons and the tree in it, at 96 dpi (15 twips a pixel). With
# --program, the ruroviz program itself as a user starts it: a snapshot file and a
# program as its source (the titles), the window's icon, the "Suchen" box going to a node
# that "Informationen" then shows, "Be&enden", standard input kept for a refresh, a
# program's endless output stopped with a box, a server's snapshot, and --version and the
# message without a display.
#
#   e2e.sh [--program ruroviz] <demo_window> <snapshot.json> [screenshot.png]
#
# With a screenshot path the window's picture is kept there (docs/screenshot.png). Exit 77
# (skipped) where Xvfb, ImageMagick or an X tool is missing.
set -euo pipefail
program=''
if [ "${1:-}" = --program ]; then program=$2; shift 2; fi
demo=$1 snapshot=$2 keep=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/e2e-lib.sh"
e2e_require Xvfb xdpyinfo xwininfo import convert compare
if [ -n "$program" ]; then e2e_require xprop xdotool xclip timeout; fi

work=$(mktemp -d)
e2e_xvfb_pid='' pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}" $e2e_xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
e2e_start_xvfb "$work"
export DISPLAY=$e2e_display QT_QPA_PLATFORM=xcb
# In the sanitizer build the program's exit status counts: the system's own leaks aside.
export LSAN_OPTIONS="suppressions=$here/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() { echo "e2e: $*"; e2e_failures=$((e2e_failures + 1)); }
check() {  # what, actual, expected
  if [ "$2" != "$3" ]; then fail "$1 is $2, expected $3"; fi
}

"$demo" "$snapshot" >"$work/demo.out" 2>"$work/demo.err" &
demo_pid=$!
pids+=("$demo_pid")
until grep -q '^ready ' "$work/demo.out" 2>/dev/null; do
  kill -0 "$demo_pid" 2>/dev/null || { echo "e2e: the window did not open:"; cat "$work/demo.err"; exit 1; }
  sleep 0.1
done
window=$(awk '/^ready /{print $2}' "$work/demo.out")

# The window as the X server has it: no window manager, so the X window is the client area.
info=$(xwininfo -id "$window")
value() { echo "$info" | awk -F: -v k="$1" '$1 ~ k {gsub(/ /, "", $2); print $2}'; }
left=$(value 'Absolute upper-left X') top=$(value 'Absolute upper-left Y')
width=$(value 'Width') height=$(value 'Height')
check "the client width" "$width" 744   # 11160 twips
check "the client height" "$height" 514 # 7710 twips
check "the title" "$(echo "$info" | sed -n 's/.*"\(.*\)".*/\1/p' | head -1)" "Ruroviz"
check "the window's place (centred)" "$left,$top" "$(((1280 - 744) / 2)),$(((1024 - 514) / 2))"

shot() { import -window root -crop "${width}x${height}+${left}+${top}" +repage "$1"; }
e2e_settled_shot "$work/window.png"
e2e_check_edges "$work/window.png" 0 0 96 <<'TABLE'
&Aktualisieren 9480 120 1635 432
&Informationen 9480 600 1632 432
Ü&ber... 9480 1080 1635 432
Be&enden 9480 1560 1635 432
Zevudar1 120 120 9255 7455
TABLE
if [ -n "$keep" ]; then
  cp "$work/window.png" "$keep"
  echo "e2e: the window's picture is in $keep"
fi
kill "$demo_pid"

if [ -n "$program" ]; then
  # A window by its exact title; 20 s at most.
  window_named() {
    local tries=0 id
    until id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ]; do
      tries=$((tries + 1))
      if [ "$tries" -gt 200 ]; then fail "no window titled '$1'"; return 1; fi
      sleep 0.1
    done
    echo "$id"
  }
  # The exit status of a program that should end on its own now (in `status`).
  ended() {  # pid
    local tries=0
    while kill -0 "$1" 2>/dev/null && [ "$tries" -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done
    status=0
    wait "$1" || status=$?
  }

  # A snapshot file: its name in the title, the desktop's icon on the window.
  "$program" "$snapshot" >"$work/file.out" 2>&1 &
  pids+=($!)
  name=$(basename "$snapshot")
  if win=$(window_named "Ruroviz - $name"); then
    xprop -id "$win" _NET_WM_ICON >"$work/icon" 2>&1 || true
    grep -q '^_NET_WM_ICON(CARDINAL) = ' "$work/icon" ||
      fail "the window has no icon (_NET_WM_ICON)"
    # Ctrl+F: the box; the text, Enter lists, Enter goes to the first match.
    xdotool windowfocus --sync "$win" key ctrl+f
    if box=$(window_named Suchen); then
      xdotool windowfocus --sync "$box" type ntdll.dll
      xdotool key Return sleep 0.3 key Return
      sleep 0.3
      # That node was clicked: "Informationen" shows it; its box copies its text.
      xdotool windowfocus --sync "$win" key alt+i
      if info_box=$(window_named Eigenschaften); then
        xdotool windowfocus --sync "$info_box" key ctrl+c sleep 0.2
        copied=$(timeout 5 xclip -o -selection clipboard || true)
        case $copied in
          *"NodeText: ntdll.dll"*"FullPath: Prozesse@smss.exe@Module@ntdll.dll"*) ;;
          *) fail "the found node is not what Informationen shows: $copied" ;;
        esac
        xdotool key Return
      fi
    fi
    xdotool windowfocus --sync "$win" key alt+e  # Be&enden
    ended "${pids[-1]}"
    check "the exit status after Beenden" "$status" 0
    if [ "$status" != 0 ]; then cat "$work/file.out"; fi
  fi

  # A program's snapshot: the program's name in the title.
  "$program" --command cat "$snapshot" >"$work/command.out" 2>&1 &
  pids+=($!)
  if win=$(window_named "Ruroviz - cat"); then
    xdotool windowfocus --sync "$win" key alt+e
    ended "${pids[-1]}"
    check "the exit status of the command's window" "$status" 0
  fi

  # Standard input: read once, titled as such; "Aktualisieren" rebuilds from what it held.
  "$program" - <"$snapshot" >"$work/stdin.out" 2>&1 &
  pids+=($!)
  if win=$(window_named 'Ruroviz - \(Standardeingabe\)'); then
    xdotool windowfocus --sync "$win" key alt+a sleep 0.5
    if xdotool search --onlyvisible --name '^Ruroviz$' >/dev/null 2>&1; then
      fail "a refresh of standard input showed a box"
    fi
    xdotool windowfocus --sync "$win" key alt+e
    ended "${pids[-1]}"
    check "the exit status of the standard input's window" "$status" 0
  fi

  # An endless output that is no snapshot: a box says so, the program is killed, the window
  # still answers and ends.
  "$program" --command sh -c 'echo $$ >'"$work/endless.pid"'; exec cat /dev/zero' \
    >"$work/endless.out" 2>&1 &
  pids+=($!)
  if win=$(window_named "Ruroviz - sh") && box=$(window_named Ruroviz); then
    sleep 0.3
    if kill -0 "$(cat "$work/endless.pid")" 2>/dev/null; then
      fail "the endless program still runs after its box"
    fi
    xdotool windowfocus --sync "$box" key Return
    xdotool windowfocus --sync "$win" key alt+e
    ended "${pids[-1]}"
    check "the exit status of the endless program's window" "$status" 0
  fi

  # A server's snapshot: the host in the title (a web server of the tests on 127.0.0.1).
  python3 "$here/capture_server.py" --snapshot "$snapshot" --lifetime 60 >"$work/server.out" &
  pids+=($!)
  tries=0
  until grep -q '^port ' "$work/server.out" 2>/dev/null || [ "$tries" -gt 100 ]; do
    sleep 0.1; tries=$((tries + 1))
  done
  port=$(awk '/^port /{print $2}' "$work/server.out")
  "$program" "http://127.0.0.1:$port/capture" >"$work/url.out" 2>&1 &
  pids+=($!)
  if win=$(window_named "Ruroviz - 127.0.0.1"); then
    tries=0
    until grep -q '^GET /capture' "$work/server.out" || [ "$tries" -gt 100 ]; do
      sleep 0.1; tries=$((tries + 1))
    done
    xdotool windowfocus --sync "$win" key alt+a sleep 0.5 key alt+e
    ended "${pids[-1]}"
    check "the exit status of the URL's window" "$status" 0
    check "the server's requests" "$(grep -c '^GET /capture' "$work/server.out")" 2
  fi

  # Without a display: --version prints, anything else says so and fails.
  check "--version without a display" \
    "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version | head -1)" \
    "ruroviz $(sed -n 's/^ruroviz //p;q' <("$program" --version))"
  set +e
  message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$snapshot" 2>&1)
  status=$?
  set -e
  check "the exit status without a display" "$status" 1
  check "the message without a display" "$message" \
    "ruroviz: cannot open the display; ruroviz-print prints the same tree"
  # What follows --command is the program's, never Qt's; a display that does not answer is
  # no display; an option nobody knows is refused, with or without a display.
  while read -r expected platform arguments; do  # platform: a variable set, "-" for none
    set +e
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${platform#-} timeout 20 "$program" \
      $arguments >/dev/null 2>&1
    status=$?
    set -e
    check "the exit status of 'ruroviz $arguments' ($platform)" "$status" "$expected"
  done <<'TABLE'
1 - --command true -platform offscreen
1 DISPLAY=:9999 --command true
2 QT_QPA_PLATFORM=offscreen --bogus
2 - --bogus
2 - --snapshot
2 - one.json two.json
2 QT_QPA_PLATFORM=offscreen --cacert /dev/null https://127.0.0.1:1/capture
2 QT_QPA_PLATFORM=offscreen http://
0 - -platform offscreen --help
TABLE
fi

[ "$e2e_failures" = 0 ] && echo "e2e: the window is as laid out"
exit $((e2e_failures > 0))
