#!/usr/bin/env python3
"""Writes the demo piece: eight bars of a waltz-like melody over broken chords in C major,
as a MIDI file that fluidsynth renders into the demo recording.

Usage: make_demo.py OUT.mid
"""
import sys

import mido

TICKS = 480
TEMPO_BPM = 96

# (bar chord root, melody notes as (key, quarters))
BARS = [
    (48, [(64, 1), (67, 1), (72, 2)]),
    (53, [(69, 1), (72, 1), (77, 2)]),
    (55, [(74, 1), (71, 1), (67, 2)]),
    (48, [(64, 2), (60, 2)]),
    (45, [(69, 1), (72, 1), (76, 2)]),
    (50, [(74, 1), (77, 1), (74, 1), (72, 1)]),
    (55, [(71, 1), (74, 1), (79, 2)]),
    (48, [(72, 4)]),
]


def main(path: str) -> None:
    midi = mido.MidiFile(ticks_per_beat=TICKS)
    track = mido.MidiTrack()
    midi.tracks.append(track)
    track.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(TEMPO_BPM), time=0))
    track.append(mido.MetaMessage("time_signature", numerator=4, denominator=4, time=0))
    events = []  # (tick, order, message)
    for bar, (root, melody) in enumerate(BARS):
        start = bar * 4 * TICKS
        for i, offset in enumerate((0, 7, 12, 7)):  # broken chord, one per beat
            t = start + i * TICKS
            events.append((t, 1, mido.Message("note_on", note=root + offset, velocity=58)))
            events.append((t + TICKS - 20, 0, mido.Message("note_off", note=root + offset, velocity=0)))
        t = start
        for key, quarters in melody:
            events.append((t, 1, mido.Message("note_on", note=key, velocity=84)))
            events.append((t + quarters * TICKS - 20, 0, mido.Message("note_off", note=key, velocity=0)))
            t += quarters * TICKS
    events.sort(key=lambda e: (e[0], e[1]))
    now = 0
    for tick, _, message in events:
        track.append(message.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage("end_of_track", time=TICKS))
    midi.save(path)


if __name__ == "__main__":
    if len(sys.argv) == 1 or {"-h", "--help"} & set(sys.argv[1:]):
        print(__doc__, end="")
        sys.exit(0)
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
