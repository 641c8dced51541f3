#!/usr/bin/env bash
# The window in a real X server: starts Xvfb on a free display, opens the window on the
# demo snapshot, takes a screenshot and checks the window's client size and the places of
# the four buttons and the tree in it, at 96 dpi (15 twips a pixel).
#
#   e2e.sh <demo_window> <snapshot.json> [screenshot.png]
#
# With a third argument the window's picture is kept there (docs/screenshot.png). Exit 77
# (skipped) where Xvfb or ImageMagick is missing.
set -euo pipefail
demo=$1 snapshot=$2 keep=${3:-}

for tool in Xvfb xdpyinfo xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is not installed: skipped"; exit 77; }
done

. "$(dirname "$0")/xserver.sh"
work=$(mktemp -d)
trap stop_started EXIT
start_x_server "$work"
display=$DISPLAY

export QT_QPA_PLATFORM=xcb
"$demo" "$snapshot" >"$work/demo.out" 2>"$work/demo.err" &
demo_pid=$!
started "$demo_pid"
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
failures=0
check() {  # what, actual, expected
  if [ "$2" != "$3" ]; then echo "e2e: $1 is $2, expected $3"; failures=$((failures + 1)); fi
}
check "the client width" "$width" 744   # 11160 twips
check "the client height" "$height" 514 # 7710 twips
check "the title" "$(xwininfo -id "$window" | sed -n 's/.*"\(.*\)".*/\1/p' | head -1)" "Ruroviz"
check "the window's place (centred)" "$left,$top" "$(((1280 - 744) / 2)),$(((1024 - 514) / 2))"

# Repaints settle before the picture is taken: two identical screenshots in a row.
shot() { import -display "$display" -window root -crop "${width}x${height}+${left}+${top}" +repage "$1"; }
shot "$work/a.png"
for _ in $(seq 50); do
  sleep 0.1
  shot "$work/b.png"
  [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)" = 0 ] && break
  mv "$work/b.png" "$work/a.png"
done
picture="$work/a.png"

# A control's edge is a line that stands out from the window's face two pixels outside it
# (darker for a button's border, lighter for the sunken panel's lower right).
brightness() {  # x y w h: mean grey of that strip
  convert "$picture" -crop "$3x$4+$1+$2" +repage -colorspace gray -format '%[fx:int(255*mean)]' info:
}
edges() {  # name left top width height (pixels)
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
px() { echo $((($1 * 96 + 720) / 1440)); }  # twips to pixels at 96 dpi, rounded
while read -r name l t w h; do
  edges "$name" "$(px "$l")" "$(px "$t")" "$(px "$w")" "$(px "$h")"
done <<'TABLE'
&Aktualisieren 9480 120 1635 432
&Informationen 9480 600 1632 432
Ü&ber... 9480 1080 1635 432
Be&enden 9480 1560 1635 432
Zevudar1 120 120 9255 7455
TABLE

if [ -n "$keep" ]; then
  cp "$picture" "$keep"
  echo "e2e: the window's picture is in $keep"
fi
[ "$failures" = 0 ] && echo "e2e: the window is as laid out"
exit $((failures > 0))
