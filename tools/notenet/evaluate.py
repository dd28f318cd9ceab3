"""Note-onset precision, recall and F1 (mir_eval, 50 ms onset tolerance, pitch must match)
on the validation renders, pooled per instrument and over all.

Two sources of detected notes:
  --notes-cmd "PROGRAM ARGS... {wav} {out}"  the C++ path: a program of the project that
        decodes the WAV file, computes its spectrogram, runs the note network and the
        note detection, and writes one accepted note per line to {out} as
        "<onset seconds> <MIDI key>" (further columns are ignored). This is the figure
        that counts.
  --checkpoint CKPT  the PyTorch mirror on the C++ spectrograms (<name>.spec.npy) with
        the same chunking, thresholds and merging, for figures during training.

With --breakdown it also prints precision and recall on sustained chords and pedalled
passages and per register at several note thresholds, and how often detections of each
probability are real notes, per register, and the recall of soft and of quickly repeated
notes (breakdown.py). The command path only reports accepted notes, so its thresholds
start at 0.5.

Usage: evaluate.py (--notes-cmd CMD | --checkpoint CKPT) [--corpus DIR] [--split val]
                   [--jobs N]   (renders run by the command at once) [--breakdown]
"""

import argparse
import collections
import concurrent.futures
import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile

import numpy as np

import breakdown
import detect
import paths
from midi_gen import style_of_seed
from render import is_held_out

RENDER = re.compile(r"p(\d+)_r(\d+)_(\w+)\.wav$")


def notes_from_command(template, wav):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "notes.txt")
        args = [a.replace("{wav}", wav).replace("{out}", out) for a in shlex.split(template)]
        subprocess.run(args, check=True, capture_output=True)
        notes = []
        for line in open(out):
            parts = line.split()
            if len(parts) >= 2:
                # Accepted notes only: every one passes the note threshold, whatever the
                # rounding of the printed probability.
                p = max(detect.NOTE_THRESHOLD, float(parts[2])) if len(parts) >= 3 else 1.0
                notes.append((int(parts[1]) - 21, float(parts[0]), p))
        return notes


def notes_from_mirror(model, wav):
    spec = np.load(wav[:-4] + ".spec.npy", mmap_mode="r")
    spec = np.asarray(spec)
    return detect.merge(detect.detections(detect.network_output(model, spec), spec.shape[1]))


def main():
    ap = argparse.ArgumentParser(description="Note-onset F1 on the validation renders.")
    src = ap.add_mutually_exclusive_group(required=True)
    src.add_argument("--notes-cmd")
    src.add_argument("--checkpoint")
    ap.add_argument("--corpus", default=paths.CORPUS)
    ap.add_argument("--split", default="val")
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--breakdown", action="store_true",
                    help="figures by passage, register and probability (breakdown.py)")
    # A command line of nothing asks for the usage.
    args = ap.parse_args(sys.argv[1:] or ["--help"])

    model = None
    if args.checkpoint:
        import torch
        from model import NoteNet
        torch.set_num_threads(args.threads)
        model = NoteNet()
        model.load_state_dict(torch.load(args.checkpoint)["model"])
        model.eval()

    tallies = collections.defaultdict(lambda: [0, 0, 0])
    detail = breakdown.Tally()
    thresholds = (0.5, 0.6, 0.7) if model is None else (0.3, 0.4, 0.5, 0.6, 0.7)
    wavs = sorted(glob.glob(os.path.join(args.corpus, args.split, "*.wav")))
    if not wavs:
        print(f"no renders in {args.corpus}/{args.split}", file=sys.stderr)
        return 1
    if model is not None:
        found = map(lambda w: notes_from_mirror(model, w), wavs)
    else:
        pool = concurrent.futures.ThreadPoolExecutor(max(1, args.jobs))
        found = pool.map(lambda w: notes_from_command(args.notes_cmd, w), wavs)
    for done, (wav, notes) in enumerate(zip(wavs, found), 1):
        m = RENDER.search(os.path.basename(wav))
        seed, instrument = m.group(1), m.group(3)
        labels = np.load(os.path.join(os.path.dirname(wav), f"p{seed}.npz"))
        if done % 20 == 0:
            print(f"{done}/{len(wavs)} renders", file=sys.stderr, flush=True)
        tp, est, ref = detect.counts(notes, labels, detect.NOTE_THRESHOLD)
        group = ("salamander" if instrument == "salamander" else
                 "held out" if is_held_out(instrument) else "fluidsynth")
        style = style_of_seed(int(seed))
        if args.breakdown:
            breakdown.add_render(detail, instrument, notes, labels, thresholds)
            if style != "mixed":
                breakdown.add_render(detail, f"{instrument} ({style})", notes, labels, thresholds)
        rows = (instrument, group, "all") if style == "mixed" else (instrument, f"{instrument} ({style})", "all")
        # The sampler render is its own group: count it once.
        for key in dict.fromkeys(rows):
            t = tallies[key]
            t[0] += tp
            t[1] += est
            t[2] += ref
    print("| renders | notes | precision | recall | F1 |")
    print("|---|---|---|---|---|")
    for key in sorted(tallies, key=lambda k: (k == "all", k in ("salamander", "fluidsynth"), k)):
        p, r, f = detect.pooled(*tallies[key])
        print(f"| {key} | {tallies[key][2]} | {p:.4f} | {r:.4f} | {f:.4f} |")
    if args.breakdown:
        print_breakdown(detail)
    return 0


def print_breakdown(detail):
    print()
    print("| row | detections | notes | precision | recall | F1 |")
    print("|---|---|---|---|---|---|")
    calibration = []
    recall_only = []
    for row in sorted(detail.rows):
        p, r, f, est, ref = detail.figures(row)
        if " p0." in row:
            calibration.append((row, p, est))
        elif breakdown.is_recall_only(row):
            recall_only.append((row, r, ref))
        else:
            print(f"| {row} | {est} | {ref} | {p:.4f} | {r:.4f} | {f:.4f} |")
    print()
    print("| detections of probability | count | real notes |")
    print("|---|---|---|")
    for row, p, est in calibration:
        print(f"| {row} | {est} | {p:.3f} |")
    print()
    print("| labelled notes of | count | found |")
    print("|---|---|---|")
    for row, r, ref in recall_only:
        print(f"| {row} | {ref} | {r:.3f} |")


if __name__ == "__main__":
    sys.exit(main())
