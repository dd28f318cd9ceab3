#!/usr/bin/env bash
# Makes the demo recording: a short piano piece of ours rendered with Debian's General MIDI
# soundfont. Usage: make_demo.sh OUTPUT_FOLDER (writes demo-source.mid and demo.wav there).
# The piece's MIDI file is named for what it is, the recording's source, so that it is not
# taken for a transcription of the recording (scripts/run.sh writes demo-notes.mid beside it).
set -euo pipefail
case "${1:-}" in
  ""|-h|--help)
    echo "usage: make_demo.sh OUTPUT_FOLDER"
    echo "Writes the demo piece (demo-source.mid) and its rendering (demo.wav) into OUTPUT_FOLDER."
    exit 0 ;;
esac
out="$1"
mkdir -p "$out"
here="$(cd "$(dirname "$0")" && pwd)"
/usr/bin/python3 "$here/make_demo.py" "$out/demo-source.mid"
fluidsynth -ni -q -g 0.8 -r 44100 -F "$out/demo.wav" /usr/share/sounds/sf2/FluidR3_GM.sf2 "$out/demo-source.mid" >/dev/null
