#!/usr/bin/env bash
# Makes the program's icon for the desktop's icon theme from picture 2 of the control's
# image list (the process hierarchy): the mask colour made transparent, then each size
# scaled by whole pixels so the pixel art stays sharp. Run once after the picture changes;
# the PNGs are kept in packaging/icons/ (needs ImageMagick's convert).
set -euo pipefail
cd "$(dirname "$0")/.."

source=control/pictures/picture02.xpm
for size in 16 32 48 64 128 256; do
  mkdir -p "packaging/icons/${size}x${size}"
  # -strip and no time chunks: the same picture gives the same bytes every time.
  convert "$source" -transparent '#C0C0C0' -filter point -resize "${size}x${size}" \
    -strip -define png:exclude-chunks=date,time "packaging/icons/${size}x${size}/ruroviz.png"
done
