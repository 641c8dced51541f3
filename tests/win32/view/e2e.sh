#!/usr/bin/env bash
# The Win32 window in a real X server: starts Xvfb on a free display, opens the window on
# the demo snapshot under Wine (its X11 driver, the frame drawn by Wine itself: no window
# manager), takes a screenshot and checks from its pixels that the window drawn has the
# frame the system reports around a client area of 11160 x 7710 twips, centred on the
# screen, and that the four buttons and the tree have their edges at their twip places.
#
#   e2e.sh <demo_window_win32.exe> <snapshot.json> [screenshot.png]
#
# With a third argument the window's picture is kept there (docs/screenshot-windows.png).
# Exit 77 (skipped) where Xvfb, ImageMagick or Wine is missing.
set -euo pipefail
demo=$1 snapshot=$2 keep=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../support/e2e-lib.sh"
e2e_require Xvfb xdpyinfo import convert compare wine

work=$(mktemp -d)
e2e_xvfb_pid='' demo_pid=''
cleanup() {
  if [ -n "$demo_pid" ]; then kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true; fi
  if [ -n "$e2e_xvfb_pid" ]; then kill "$e2e_xvfb_pid" 2>/dev/null || true; wait "$e2e_xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
e2e_start_xvfb "$work"

export DISPLAY=$e2e_display RUROVIZ_WINE_GRAPHICS=x11
"$here/../../../cmake/wine-run.sh" "$demo" "$snapshot" >"$work/demo.out" 2>"$work/demo.err" &
demo_pid=$!
for _ in $(seq 1800); do  # the first run also makes the Wine prefix
  grep -q '^ready ' "$work/demo.out" 2>/dev/null && break
  kill -0 "$demo_pid" 2>/dev/null || { echo "e2e: the window did not open:"; cat "$work/demo.err"; exit 1; }
  sleep 0.1
done
grep -q '^ready ' "$work/demo.out" || { echo "e2e: the window did not open in time"; exit 1; }
# The frame's corners and the client area's origin and size on the screen, as the system
# reports them.
read -r _ fl ft fr fb cx cy cw ch dpi < <(grep '^ready ' "$work/demo.out" | tr -d '\r')

check() {  # what, actual, expected
  if [ "$2" != "$3" ]; then echo "e2e: $1 is $2, expected $3"; e2e_failures=$((e2e_failures + 1)); fi
}
twips() { echo $((($1 * dpi + 720) / 1440)); }
check "the dpi" "$dpi" 96
check "the client area" "${cw}x${ch}" "$(twips 11160)x$(twips 7710)"
check "the window's place (centred)" "$fl,$ft" "$(((1280 - (fr - fl)) / 2)),$(((1024 - (fb - ft)) / 2))"

shot() { import -display "$e2e_display" -window root "$1"; }
screen="$work/screen.png"
e2e_settled_shot "$screen"

# What is drawn on the black root is the window: its extent is the frame the system
# reports around the client area.
read -r drawn_w drawn_h drawn_x drawn_y < <(convert "$screen" -trim -format '%w %h %X %Y\n' info: | tr -d '+')
check "the window drawn (from the pixels)" "${drawn_w}x${drawn_h}+${drawn_x}+${drawn_y}" \
  "$((fr - fl))x$((fb - ft))+$fl+$ft"

e2e_check_edges "$screen" "$cx" "$cy" "$dpi" <<'TABLE'
&Aktualisieren 9480 120 1635 432
&Informationen 9480 600 1632 432
Ü&ber... 9480 1080 1635 432
Be&enden 9480 1560 1635 432
Zevudar1 120 120 9255 7455
TABLE

if [ -n "$keep" ]; then
  convert "$screen" -crop "$((fr - fl))x$((fb - ft))+$fl+$ft" +repage "$keep"
  echo "e2e: the window's picture is in $keep"
fi
[ "$e2e_failures" = 0 ] && echo "e2e: the window is as laid out"
exit $((e2e_failures > 0))
