#!/usr/bin/env bash
# One PNG showing every picture this tool makes (not the lesson pictures),
# each labelled with its path, on a mid-grey ground so white art shows.
#   tools/art/contact_sheet.sh OUT.png [RES_DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$1"
res="${2:-$(cd "$here/../.." && pwd)/res}"
cd "$res"
mapfile -t files < <(find . -type f \( -name '*.png' -o -name '*.jpg' \) \
  -not -path './iearnDrawing/[1-6]/*' -not -path './iearnDrawing/drawing/[1-6]/*' \
  -not -path './colourAndFreeDrawing/[1-6]/*' | sed 's|^\./||' | sort)
montage -font DejaVu-Sans -background '#7f97ad' -fill white -pointsize 10 -label '%d/%f' \
  "${files[@]}" -geometry 150x110+3+3 -tile 14x "$out"
echo "contact sheet: ${#files[@]} pictures in $out"
