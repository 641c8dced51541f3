#!/usr/bin/env bash
# Makes the Windows program's icon (host/win32/ruroviz.ico) from the tree's own picture of
# a process hierarchy (control/pictures/picture02.xpm): its mask colour made transparent,
# enlarged pixel for pixel to 16, 32 and 48 pixels. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
picture=control/pictures/picture02.xpm
convert "$picture" -transparent '#C0C0C0' \
  \( -clone 0 -filter point -resize 32x32 \) \
  \( -clone 0 -filter point -resize 48x48 \) \
  host/win32/ruroviz.ico
echo "host/win32/ruroviz.ico made from $picture"
