#!/usr/bin/env bash
# The window under a real window manager: starts Xvfb and openbox, and reads with the X
# tools what the window tells the window manager, then drives it with the keyboard, the
# mouse and the clipboard as a user would, on the demo snapshot.
#
#   wm-e2e.sh <demo_window> <snapshot.json> [screenshot.png]
#
#  1. 20 launches: before the window is first mapped it asks for no taskbar entry and says,
#     in the Motif hints, that it has the close box only; mapped, the window manager keeps
#     it out of the taskbar, and the whole frame is centred on the work area to a pixel.
#  2. The keyboard: End as the first key in the tree, "&Informationen" (Alt+I) shows that
#     node; the box is transient for the window and has no taskbar entry, Ctrl+C copies its
#     text; after Enter closed it the window is active again; Home, Right, Down and Alt+I
#     show the arrowed node; Ctrl+C and Ctrl+Shift+C in the tree copy its text and path.
#  3. A click on "&Informationen" right behind one on "&Aktualisieren" opens its box.
#  4. At twice the scale the window is larger than the screen: its frame starts at the work
#     area's top left corner, title bar on the screen.
#
# With a third argument the picture of the window with its "Eigenschaften" box is kept
# there. Exit 77 (skipped) where Xvfb, openbox or one of the X tools is missing.
set -euo pipefail
demo=$1 snapshot=$2 keep=${3:-}

for tool in Xvfb openbox xdpyinfo xprop xwininfo xdotool xclip import timeout; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is not installed: skipped"; exit 77; }
done

. "$(dirname "$0")/xserver.sh"
work=$(mktemp -d)
demo_pid=''
finish() {  # closes the demo window's input and ends it
  if [ -n "$demo_pid" ]; then
    exec 4>&-
    kill "$demo_pid" 2>/dev/null || true
    wait "$demo_pid" 2>/dev/null || true
    demo_pid=''
  fi
}
trap 'finish; stop_started' EXIT
start_x_server "$work"

exec 9>&1  # the test's own output, also from inside a wait_for
failures=0
fail() { echo "e2e: $*"; failures=$((failures + 1)); }

# Polls a command until it succeeds; 20 s at most, which only a failure takes.
wait_for() {  # what, command...
  local what=$1 tries=0
  shift
  until "$@" >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 400 ]; then
      echo "e2e: timed out waiting for $what"
      for log in "$work"/*.log "$work/demo.err"; do
        if [ -s "$log" ]; then echo "--- $log" && cat "$log"; fi
      done
      exit 1
    fi
    sleep 0.05
  done
}

# A property's value as xprop prints it after "=" or ":" ("" where it is not set).
prop() { xprop -id "$1" "$2" 2>/dev/null | sed -n 's/^[^=:]*[=:] *//p' | head -1; }
active() { xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}'; }
hex() { printf '0x%x' "$1"; }

# openbox with its stock configuration, and nothing of this machine's user.
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache HOME=$work
openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
started "$openbox_pid"
wm_running() {  # its check window, what it offers and the work area are all there
  local check
  if ! kill -0 "$openbox_pid"; then
    { echo "e2e: openbox stopped:" && cat "$work/openbox.log"; } >&9
    exit 1
  fi
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK | awk '{print $NF}')
  [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME | grep -q Openbox &&
    xprop -root _NET_SUPPORTED | grep -q _NET_REQUEST_FRAME_EXTENTS &&
    xprop -root _NET_WORKAREA | grep -q =
}
wait_for "openbox" wm_running
read -r area_x area_y area_w area_h _ < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')

export QT_QPA_PLATFORM=xcb
launch() {  # variable=value...: starts the demo with that environment, unmapped; sets win
  rm -f "$work/go" "$work/demo.out" && mkfifo "$work/go"
  env "$@" "$demo" "$snapshot" --as-started <"$work/go" >"$work/demo.out" 2>"$work/demo.err" &
  demo_pid=$!
  exec 4>"$work/go"
  wait_for "the window to be created" grep -q '^created ' "$work/demo.out"
  win=$(hex "$(awk '/^created /{print $2}' "$work/demo.out")")
}
mapped() { grep -q '^ready ' "$work/demo.out" && xprop -id "$win" WM_STATE | grep -q Normal; }
show() {
  echo >&4
  wait_for "the window to be mapped" mapped
}

# The frame around a window: x y width height.
frame() {
  local info x y w h l r t b
  info=$(xwininfo -id "$1")
  x=$(echo "$info" | awk -F: '/Absolute upper-left X/ {print $2}')
  y=$(echo "$info" | awk -F: '/Absolute upper-left Y/ {print $2}')
  w=$(echo "$info" | awk -F: '/Width/ {print $2}')
  h=$(echo "$info" | awk -F: '/Height/ {print $2}')
  read -r l r t b <<<"$(prop "$1" _NET_FRAME_EXTENTS | tr -d ,)"
  echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}

# 1. Launches.
close_box_only='0x3, 0x24, 0x1a, 0x0, 0x0'  # functions: move, close; border, title, menu
launches=20 kept_out=0
for launch_no in $(seq "$launches"); do
  launch
  before_state=$(prop "$win" _NET_WM_STATE) before_hints=$(prop "$win" _MOTIF_WM_HINTS)
  show
  after_state=$(prop "$win" _NET_WM_STATE)
  if [[ $before_state == *_NET_WM_STATE_SKIP_TASKBAR* && $after_state == *_NET_WM_STATE_SKIP_TASKBAR* ]]; then
    kept_out=$((kept_out + 1))
  else
    fail "launch $launch_no: taskbar state before the map '$before_state', after '$after_state'"
  fi
  [ "$before_hints" = "$close_box_only" ] ||
    fail "launch $launch_no: decoration hints '$before_hints', expected '$close_box_only'"
  read -r fx fy fw fh < <(frame "$win")
  dx=$((fx - (area_x + (area_w - fw) / 2))) dy=$((fy - (area_y + (area_h - fh) / 2)))
  [ "$dx,$dy" = "0,0" ] || fail "launch $launch_no: the frame is off centre by $dx,$dy"
  if [ "$launch_no" -lt "$launches" ]; then finish; fi
done
echo "e2e: $kept_out of $launches launches asked for no taskbar entry before the first map" \
  "and kept it; frame ${fw}x${fh} at $fx,$fy, off centre by $dx,$dy"

# 2. The keyboard, the box, the clipboard (the 20th window).
wait_for "the window to be active" test "$(active)" = "$win"
box=''
box_open() {
  box=$(active)
  [ "$box" != "$win" ] && [ "$(prop "$box" WM_NAME)" = '"Eigenschaften"' ]
}
clipboard() { timeout 5 xclip -o -selection clipboard; }
picture() {  # the window's frame, with what is open over it
  local fx fy fw fh
  read -r fx fy fw fh < <(frame "$win")
  import -window root -crop "${fw}x${fh}+$fx+$fy" +repage "$1"
}
box_says() {  # expected text [picture]: the box that opens, its text copied, then Enter
  wait_for "the Eigenschaften box" box_open
  [ "$(prop "$box" WM_TRANSIENT_FOR)" = "window id # $win" ] ||
    fail "the box is transient for '$(prop "$box" WM_TRANSIENT_FOR)'"
  [[ $(prop "$box" _NET_WM_STATE) == *_NET_WM_STATE_SKIP_TASKBAR* ]] ||
    fail "the box has a taskbar entry"
  xdotool key ctrl+c
  [ "$(clipboard)" = "$1" ] || fail "the box shows '$(clipboard)', expected '$1'"
  if [ -n "${2:-}" ]; then picture "$2"; fi
  xdotool key Return
  wait_for "the window to be active again after the box" test "$(active)" = "$win"
}
xdotool key Tab Tab Tab Tab End alt+i  # End: the first key in the tree
box_says $'NodeText: Device Driver\nFullPath: Device Driver\nParentText: '
system=$'NodeText: System\nFullPath: Prozesse@System\nParentText: Prozesse'
xdotool key Home Right Down alt+i
box_says "$system" "${keep:-}"
xdotool key ctrl+c
[ "$(clipboard)" = System ] || fail "Ctrl+C in the tree copied '$(clipboard)'"
xdotool key ctrl+shift+c
[ "$(clipboard)" = Prozesse@System ] || fail "Ctrl+Shift+C in the tree copied '$(clipboard)'"

# 3. Input during a rebuild (the demo's rebuild takes 300 ms): the second click 100 ms
#    after the first.
read -r cx cy < <(xwininfo -id "$win" | awk -F: '/Absolute upper-left/ {printf "%d ", $2} END {print ""}')
px() { echo $((($1 * 96 + 720) / 1440)); }  # twips to pixels at 96 dpi, rounded
button_x=$((cx + $(px $((9480 + 1635 / 2)))))
xdotool mousemove "$button_x" $((cy + $(px $((120 + 216))))) click 1 sleep 0.1 \
  mousemove "$button_x" $((cy + $(px $((600 + 216))))) click 1
box_says "$system"  # the node clicked before the rebuild
finish

# 4. Twice the scale: 1488 x 1028 pixels and a frame do not fit 1280 x 1024.
launch QT_SCALE_FACTOR=2
show
read -r fx fy fw fh < <(frame "$win")
if [ "$fx" -lt "$area_x" ] || [ "$fy" -lt "$area_y" ] || [ "$fx" -gt $((area_x + 2)) ] ||
  [ "$fy" -gt $((area_y + 2)) ]; then
  fail "at twice the scale the frame ${fw}x${fh} is at $fx,$fy, not at the work area's corner"
fi
finish

[ -n "$keep" ] && echo "e2e: the window's picture is in $keep"
[ "$failures" = 0 ] && echo "e2e: the window is as the window manager and the user need it"
exit $((failures > 0))
