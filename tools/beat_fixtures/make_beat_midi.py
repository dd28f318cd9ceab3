#!/usr/bin/python3
"""Writes a steady piano piece as a Standard MIDI File, for rendering beat-detection fixtures.

Each bar holds one chord of a four-chord progression: a loud bass note and the full chord on
the downbeat, softer chord tones on the other beats and a melody note on every beat, so the
bar lines are audible as harmony changes. The first downbeat falls at LEAD seconds.
Prints the true beat times, one "time number" line per beat (number 1 = downbeat), and
writes the notes beside the MIDI file (OUT.mid.notes), one "onset key" line per note.

Usage: make_beat_midi.py OUT.mid METER BPM BARS [LEAD]
"""
import sys

import mido

TICKS = 480
# Chord roots and tones (MIDI keys) of C, G, A minor, F.
PROGRESSION = [(48, (60, 64, 67)), (43, (59, 62, 67)), (45, (60, 64, 69)), (41, (60, 65, 69))]
MELODY = [72, 74, 76, 79, 76, 74]


def main(argv):
    if len(argv) == 1 or {"-h", "--help"} & set(argv[1:]):
        print(__doc__, end="")
        return 0
    if len(argv) not in (5, 6):
        sys.stderr.write(__doc__)
        return 2
    path, meter, bpm, bars = argv[1], int(argv[2]), float(argv[3]), int(argv[4])
    lead = float(argv[5]) if len(argv) == 6 else 0.5
    beat_seconds = 60.0 / bpm
    tempo = int(round(beat_seconds * 1e6))
    lead_ticks = int(round(lead / beat_seconds * TICKS))

    events = []  # (tick, order, message); note-offs sort before note-ons at one tick
    note_lines = []
    for bar in range(bars):
        root, chord = PROGRESSION[bar % len(PROGRESSION)]
        for beat in range(meter):
            start = lead_ticks + (bar * meter + beat) * TICKS
            end = start + TICKS - 40
            downbeat = beat == 0
            notes = [(root, 105), (root - 12, 90)] if downbeat else []
            notes += [(k, 80 if downbeat else 55) for k in chord]
            notes.append((MELODY[(bar * meter + beat) % len(MELODY)], 85 if downbeat else 65))
            for key, velocity in notes:
                events.append((start, 1, mido.Message("note_on", note=key, velocity=velocity)))
                events.append((end, 0, mido.Message("note_off", note=key, velocity=0)))
                note_lines.append(f"{lead + (bar * meter + beat) * beat_seconds:.4f} {key}\n")
            print(f"{lead + (bar * meter + beat) * beat_seconds:.4f} {beat + 1}")
    print(f"{lead + bars * meter * beat_seconds:.4f} 1")

    midi = mido.MidiFile(ticks_per_beat=TICKS)
    track = mido.MidiTrack()
    midi.tracks.append(track)
    track.append(mido.MetaMessage("set_tempo", tempo=tempo, time=0))
    track.append(mido.MetaMessage("time_signature", numerator=meter, denominator=4, time=0))
    track.append(mido.Message("program_change", program=0, time=0))
    now = 0
    for tick, _, message in sorted(events, key=lambda e: (e[0], e[1])):
        track.append(message.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage("end_of_track", time=TICKS))
    midi.save(path)
    with open(path + ".notes", "w") as notes_file:
        notes_file.writelines(note_lines)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
