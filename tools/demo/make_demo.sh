#!/usr/bin/env bash
# Makes the demo recording: a short piano piece of ours rendered with Debian's General MIDI
# soundfont. Usage: make_demo.sh OUTPUT_FOLDER (writes demo.mid and demo.wav there).
set -euo pipefail
out="$1"
mkdir -p "$out"
here="$(cd "$(dirname "$0")" && pwd)"
/usr/bin/python3 "$here/make_demo.py" "$out/demo.mid"
fluidsynth -ni -q -g 0.8 -r 44100 -F "$out/demo.wav" /usr/share/sounds/sf2/FluidR3_GM.sf2 "$out/demo.mid" >/dev/null
