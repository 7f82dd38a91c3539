#!/usr/bin/env bash
# Makes every sound of the game (res/sounds/*.mp3, res/Loading/sound/*.mp3).
#   tools/sound/build.sh [RES_DIR]
# Needs python3, espeak-ng, sox and lame (scripts/setup-deps.sh --content).
# The output is byte-identical from run to run: the synthesis uses fixed
# seeds, sox runs in repeatable mode (-R) and lame writes no time stamps.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
res="${1:-$repo/res}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for tool in python3 espeak-ng sox lame; do
  command -v "$tool" >/dev/null || { echo "sound: $tool is missing (scripts/setup-deps.sh --content)" >&2; exit 1; }
done

mkdir -p "$res/sounds" "$res/Loading/sound"
python3 "$here/synth.py" "$work"

# Mono MP3 at 44.1 kHz. -q 2 is LAME's high-quality search; the bit rate is
# modest because these are short, soft sounds.
encode() {  # in.wav out.mp3 bitrate
  lame --quiet --noreplaygain -q 2 -m m -b "$3" --resample 44.1 "$1" "$2.tmp"
  mv "$2.tmp" "$2"
}

encode "$work/click.wav"    "$res/sounds/btn.mp3"   96
encode "$work/shutter.wav"  "$res/sounds/photo.mp3" 96
encode "$work/scribble.wav" "$res/sounds/draw.mp3"  96
encode "$work/music.wav"    "$res/sounds/bg.mp3"    96
encode "$work/jingle.wav"   "$res/Loading/sound/gb.mp3" 96

# The maker's name, spoken twice by two voices: a calm male voice, then a
# warm female one. Pitches are kept low-ish (espeak's default is 50) so neither
# turns shrill; sox softens the top end, adds a small room and evens the level.
voice() {  # espeak-voice pitch speed out.mp3
  espeak-ng -v "$1" -p "$2" -s "$3" -w "$work/raw.wav" "Tumble Nook"
  sox -R "$work/raw.wav" -r 44100 "$work/voice.wav" \
      highpass 90 lowpass 6500 gain -6 reverb 12 50 25 gain -n -4 pad 0.05 0.15
  encode "$work/voice.wav" "$4" 96
}
voice "en-us+Andy"  40 130 "$res/Loading/sound/tumble nook.mp3"
voice "en-gb+Annie" 42 135 "$res/Loading/sound/lumiyuzi.mp3"

echo "sound: 7 files into $res"
