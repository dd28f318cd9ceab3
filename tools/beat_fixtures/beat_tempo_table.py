#!/usr/bin/python3
"""Beat and downbeat F-measure of beat_dump on steady rendered piano music over a table of tempi.

For each meter and tempo, make_beat_midi.py writes a piece of about SECONDS seconds, fluidsynth
renders it with the General MIDI sound font, and beat_dump finds its beats. Found beats are
scored against the true ones within the span of the music (from the first true beat to the
closing bar line, 70 ms either side): F-measure with a 70 ms window for all beats and for
downbeats alone, and the ratio of the median found beat interval to the true one (2 would be
a doubled tempo, 0.5 a halved one). Prints a Markdown table; exits 1 when any row is below
the goals (beat F 0.99, downbeat F 0.98) or its tempo ratio is not 1.

With --band MIDI, a steady 4/4 piece of one tempo whose first note is a downbeat (such as
the beat reference clip's MIDI file, piano, bass and drums) is retimed to each tempo instead.

Usage: beat_tempo_table.py BEAT_DUMP [--tempi 60,70,...] [--meters 3,4] [--seconds 24]
                            [--band MIDI] [--keep FOLDER]
"""
import argparse
import os
import subprocess
import sys
import tempfile

import mido
import mir_eval
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
WINDOW = 0.07
LEAD = 0.5


def parse_beats(text):
    beats = []
    for line in text.splitlines():
        fields = line.split()
        if len(fields) == 2 and not line.startswith("#"):
            try:
                beats.append((float(fields[0]), int(fields[1])))
            except ValueError:
                pass
    return beats


def render(folder, meter, bpm, seconds):
    bars = max(4, int(round(seconds / (meter * 60.0 / bpm))))
    stem = os.path.join(folder, f"piano_{meter}_{bpm:g}")
    truth = subprocess.run([sys.executable, os.path.join(HERE, "make_beat_midi.py"), stem + ".mid", str(meter),
                            str(bpm), str(bars), str(LEAD)], check=True, capture_output=True, text=True).stdout
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.8", "-r", "44100", "-F", stem + ".wav", SOUND_FONT,
                    stem + ".mid"], check=True, capture_output=True)
    return stem + ".wav", parse_beats(truth)


def render_band(folder, midi_path, bpm):
    """The MIDI piece at bpm (4/4 from tick 0) and its true beats up to its closing bar line."""
    source = mido.MidiFile(midi_path)
    retimed = mido.MidiFile(type=source.type, ticks_per_beat=source.ticks_per_beat)
    last_onset = 0
    for track in source.tracks:
        copy, tick = mido.MidiTrack(), 0
        for message in track:
            tick += message.time
            if message.type == "set_tempo":
                message = message.copy(tempo=int(round(60e6 / bpm)))
            if message.type == "note_on" and message.velocity > 0:
                last_onset = max(last_onset, tick)
            copy.append(message)
        retimed.tracks.append(copy)
    stem = os.path.join(folder, f"band_4_{bpm:g}")
    retimed.save(stem + ".mid")
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.8", "-r", "44100", "-F", stem + ".wav", SOUND_FONT,
                    stem + ".mid"], check=True, capture_output=True)
    bars = last_onset // (4 * source.ticks_per_beat) + 1
    return stem + ".wav", [(k * 60.0 / bpm, k % 4 + 1) for k in range(bars * 4 + 1)]


def score(true_beats, found_beats):
    first, last = true_beats[0][0] - WINDOW, true_beats[-1][0] + WINDOW
    inside = [(t, n) for t, n in found_beats if first <= t <= last]
    ref = np.array([t for t, _ in true_beats])
    est = np.array([t for t, _ in inside])
    ref_down = np.array([t for t, n in true_beats if n == 1])
    est_down = np.array([t for t, n in inside if n == 1])
    beat_f = mir_eval.beat.f_measure(ref, est, WINDOW) if len(est) else 0.0
    down_f = mir_eval.beat.f_measure(ref_down, est_down, WINDOW) if len(est_down) else 0.0
    ratio = float(np.median(np.diff(est)) / np.median(np.diff(ref))) if len(est) > 1 else 0.0
    return beat_f, down_f, ratio, len(inside)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("beat_dump")
    parser.add_argument("--tempi", default=",".join(str(b) for b in range(60, 201, 10)))
    parser.add_argument("--meters", default="3,4")
    parser.add_argument("--seconds", type=float, default=24.0)
    parser.add_argument("--band", help="retime this 4/4 MIDI piece instead of writing piano pieces")
    parser.add_argument("--keep", help="folder to keep the renders in (default: a temporary one)")
    # A command line of nothing asks for the usage.
    args = parser.parse_args(argv[1:] or ["--help"])
    tempi = [float(b) for b in args.tempi.split(",")]
    meters = [4] if args.band else [int(m) for m in args.meters.split(",")]

    with tempfile.TemporaryDirectory() as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        print("| meter | bpm | true beats | found in span | beat F | downbeat F | tempo ratio | found meter |")
        print("|---|---|---|---|---|---|---|---|")
        failed = False
        for meter in meters:
            for bpm in tempi:
                wav, truth = (render_band(folder, args.band, bpm) if args.band
                              else render(folder, meter, bpm, args.seconds))
                out = subprocess.run([args.beat_dump, wav], check=True, capture_output=True, text=True).stdout
                found = parse_beats(out)
                found_meter = next((line.split()[-1] for line in out.splitlines()
                                    if line.startswith("# time signature")), "?")
                beat_f, down_f, ratio, inside = score(truth, found)
                ok = beat_f >= 0.99 and down_f >= 0.98 and abs(ratio - 1.0) < 0.05
                failed |= not ok
                print(f"| {meter}/4 | {bpm:g} | {len(truth)} | {inside} | {beat_f:.3f} | {down_f:.3f} | "
                      f"{ratio:.2f} | {found_meter}{'' if ok else ' **below goal**'} |", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
