"""Prints a Standard MIDI File as an independent reader (mido) sees it: a header line, then
per track "track N" and one line per message: absolute tick, type, fields in name order.
Exit status 1 with the reason on standard error when mido rejects the file."""
import sys

import mido

try:
    f = mido.MidiFile(sys.argv[1])
except Exception as e:  # any rejection is the answer the test wants to see
    print(f"rejected: {e}", file=sys.stderr)
    sys.exit(1)
print(f"type={f.type} ticks_per_beat={f.ticks_per_beat} tracks={len(f.tracks)}")
for i, track in enumerate(f.tracks):
    print(f"track {i}")
    tick = 0
    for msg in track:
        tick += msg.time
        fields = msg.dict()
        fields.pop("type")
        fields.pop("time")
        text = " ".join(f"{k}={fields[k]}" for k in sorted(fields))
        print(f"{tick} {msg.type} {text}".rstrip())
