#!/usr/bin/env bash
# Regenerates every interface picture, scene file, sprite-sheet list and the
# particle effect under res/ (not the lesson files, which lessonc makes).
#   tools/art/build.sh [RES_DIR]
# Needs python3, rsvg-convert, ImageMagick and the Comic Neue font
# (scripts/setup-deps.sh --content). Same sources -> byte-identical files.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
res="${1:-$repo/res}"

for tool in python3 rsvg-convert convert fc-list; do
  command -v "$tool" >/dev/null || { echo "art: $tool is missing (scripts/setup-deps.sh --content)" >&2; exit 1; }
done
# Without the font, fontconfig would quietly substitute another one and every
# picture with text would change.
fc-list | grep "Comic Neue:style=Bold" >/dev/null || { echo "art: font Comic Neue Bold is missing (fonts-comic-neue)" >&2; exit 1; }

python3 "$here/make_art.py" --res "$res" --svg "$repo/build/content/svg"
python3 "$here/make_scenes.py" --res "$res"
