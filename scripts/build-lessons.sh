#!/usr/bin/env bash
# Regenerates every lesson's files under res/ from content/lessons/ (see
# docs/lesson-format.md): step pictures, thumbnails, data.plist and colouring
# regions. The same sources always give byte-identical files.
#
#   scripts/build-lessons.sh [--contact-sheet FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${DS_LESSONS_BUILD:-build/lessons}"
if [[ ! -f "$BUILD/build.ninja" ]]; then
  cmake -S . -B "$BUILD" -G Ninja >/dev/null
fi
cmake --build "$BUILD" --target lessonc
"$BUILD/lessonc" --source content/lessons --res res "$@"
