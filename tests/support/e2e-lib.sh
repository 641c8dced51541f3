# What the end-to-end runs of the windows share, sourced by their scripts (bash, set -eu):
# an Xvfb of its own, a screenshot taken once repaints have settled, and the check that
# each control's edge stands out where the layout puts it.
#
#   e2e_require TOOL...             exit 77 (skipped) where one is not installed
#   e2e_start_xvfb WORKDIR          starts Xvfb (1280 x 1024, 96 dpi, black root) on a
#                                   free display: sets e2e_display and e2e_xvfb_pid
#   e2e_settled_shot OUT            runs the caller's `shot FILE` until two pictures in a
#                                   row are the same, and keeps the last in OUT
#   e2e_check_edges PICTURE X Y DPI reads "name left top width height" lines (twips) and
#                                   counts in e2e_failures each side of a control whose
#                                   edge does not stand out from the window's face two
#                                   pixels outside it; X Y: the client area's origin

e2e_failures=0

e2e_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is not installed: skipped"; exit 77; }
  done
}

# Xvfb picks a free display itself and writes its number to the descriptor it is given:
# no race with other X servers starting on this machine.
e2e_start_xvfb() {
  local work=$1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -br -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  e2e_xvfb_pid=$!
  until [ -s "$work/display" ]; do
    kill -0 "$e2e_xvfb_pid" 2>/dev/null || { echo "e2e: Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
    sleep 0.1
  done
  e2e_display=":$(tr -d '[:space:]' <"$work/display")"
  until xdpyinfo -display "$e2e_display" >/dev/null 2>&1; do
    kill -0 "$e2e_xvfb_pid" 2>/dev/null || { echo "e2e: Xvfb stopped:"; cat "$work/xvfb.log"; exit 1; }
    sleep 0.1
  done
}

e2e_settled_shot() {
  local out=$1 next="$1.next.png"
  shot "$out"
  for _ in $(seq 50); do
    sleep 0.2
    shot "$next"
    [ "$(compare -metric AE "$out" "$next" null: 2>&1 || true)" = 0 ] && break
    mv "$next" "$out"
  done
  rm -f "$next"
}

e2e_check_edges() {
  local picture=$1 ox=$2 oy=$3 dpi=$4 name l t w h
  px() { echo $((($1 * dpi + 720) / 1440)); }  # twips to pixels, rounded
  brightness() {  # x y w h (client pixels): mean grey of that strip
    convert "$picture" -crop "$3x$4+$((ox + $1))+$((oy + $2))" +repage -colorspace gray \
      -format '%[fx:int(255*mean)]' info:
  }
  while read -r name l t w h; do
    local x y inner outer side contrast
    x=$(px "$l") y=$(px "$t")
    w=$(($(px $((l + w))) - x)) h=$(($(px $((t + h))) - y))
    for side in left right top bottom; do
      case $side in
        left)   inner=$(brightness "$x" $((y + 3)) 1 $((h - 6)));           outer=$(brightness $((x - 2)) $((y + 3)) 1 $((h - 6))) ;;
        right)  inner=$(brightness $((x + w - 1)) $((y + 3)) 1 $((h - 6))); outer=$(brightness $((x + w + 1)) $((y + 3)) 1 $((h - 6))) ;;
        top)    inner=$(brightness $((x + 3)) "$y" $((w - 6)) 1);           outer=$(brightness $((x + 3)) $((y - 2)) $((w - 6)) 1) ;;
        bottom) inner=$(brightness $((x + 3)) $((y + h - 1)) $((w - 6)) 1); outer=$(brightness $((x + 3)) $((y + h + 1)) $((w - 6)) 1) ;;
      esac
      contrast=$((outer - inner))
      if [ "${contrast#-}" -lt 12 ]; then
        echo "e2e: no $side edge of $name at its place (edge $inner, outside $outer)"
        e2e_failures=$((e2e_failures + 1))
      fi
    done
  done
}
