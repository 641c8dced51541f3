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
wine_run=$here/../../../cmake/wine-run.sh

for tool in Xvfb xdpyinfo import convert compare wine; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is not installed: skipped"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid='' demo_pid=''
cleanup() {
  if [ -n "$demo_pid" ]; then kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the descriptor it is given:
# no race with other X servers starting on this machine. -br: a black root, so that the
# window stands out from it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -br -nolisten tcp 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
until [ -s "$work/display" ]; do
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "e2e: Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
  sleep 0.1
done
display=":$(tr -d '[:space:]' <"$work/display")"
until xdpyinfo -display "$display" >/dev/null 2>&1; do
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "e2e: Xvfb stopped:"; cat "$work/xvfb.log"; exit 1; }
  sleep 0.1
done

export DISPLAY=$display RUROVIZ_WINE_GRAPHICS=x11
"$wine_run" "$demo" "$snapshot" >"$work/demo.out" 2>"$work/demo.err" &
demo_pid=$!
for _ in $(seq 1800); do  # the first run also makes the Wine prefix
  grep -q '^ready ' "$work/demo.out" 2>/dev/null && break
  kill -0 "$demo_pid" 2>/dev/null || { echo "e2e: the window did not open:"; cat "$work/demo.err"; exit 1; }
  sleep 0.1
done
grep -q '^ready ' "$work/demo.out" || { echo "e2e: the window did not open in time"; exit 1; }
read -r _ fl ft fr fb cx cy cw ch dpi < <(grep '^ready ' "$work/demo.out" | tr -d '\r')

failures=0
check() {  # what, actual, expected
  if [ "$2" != "$3" ]; then echo "e2e: $1 is $2, expected $3"; failures=$((failures + 1)); fi
}
px() { echo $((($1 * dpi + 720) / 1440)); }  # twips to pixels, rounded
check "the dpi" "$dpi" 96
check "the client area" "${cw}x${ch}" "$(px 11160)x$(px 7710)"
check "the window's place (centred)" "$fl,$ft" "$(((1280 - (fr - fl)) / 2)),$(((1024 - (fb - ft)) / 2))"

# Repaints settle before the picture is taken: two identical screenshots in a row.
shot() { import -display "$display" -window root "$1"; }
shot "$work/a.png"
for _ in $(seq 50); do
  sleep 0.2
  shot "$work/b.png"
  [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)" = 0 ] && break
  mv "$work/b.png" "$work/a.png"
done
screen="$work/a.png"

# What is drawn on the black root is the window: its extent is the frame the system
# reports around the client area.
read -r drawn_w drawn_h drawn_x drawn_y < <(convert "$screen" -trim -format '%w %h %X %Y\n' info: | tr -d '+')
check "the window drawn (from the pixels)" "${drawn_w}x${drawn_h}+${drawn_x}+${drawn_y}" \
  "$((fr - fl))x$((fb - ft))+$fl+$ft"

# A control's edge is a line that stands out from the window's face two pixels outside
# it (a button's light or dark border, the tree's sunken edge).
brightness() {  # x y w h (client pixels): mean grey of that strip
  convert "$screen" -crop "$3x$4+$((cx + $1))+$((cy + $2))" +repage -colorspace gray \
    -format '%[fx:int(255*mean)]' info:
}
edges() {  # name left top width height (client pixels)
  local name=$1 x=$2 y=$3 w=$4 h=$5 inner outer
  for side in left right top bottom; do
    case $side in
      left)   inner=$(brightness "$x" $((y + 3)) 1 $((h - 6)));           outer=$(brightness $((x - 2)) $((y + 3)) 1 $((h - 6))) ;;
      right)  inner=$(brightness $((x + w - 1)) $((y + 3)) 1 $((h - 6))); outer=$(brightness $((x + w + 1)) $((y + 3)) 1 $((h - 6))) ;;
      top)    inner=$(brightness $((x + 3)) "$y" $((w - 6)) 1);           outer=$(brightness $((x + 3)) $((y - 2)) $((w - 6)) 1) ;;
      bottom) inner=$(brightness $((x + 3)) $((y + h - 1)) $((w - 6)) 1); outer=$(brightness $((x + 3)) $((y + h + 1)) $((w - 6)) 1) ;;
    esac
    local contrast=$((outer - inner))
    if [ "${contrast#-}" -lt 12 ]; then
      echo "e2e: no $side edge of $name at its place (edge $inner, outside $outer)"
      failures=$((failures + 1))
    fi
  done
}
while read -r name l t w h; do
  left=$(px "$l") top=$(px "$t")
  edges "$name" "$left" "$top" $(($(px $((l + w))) - left)) $(($(px $((t + h))) - top))
done <<'TABLE'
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
[ "$failures" = 0 ] && echo "e2e: the window is as laid out"
exit $((failures > 0))
