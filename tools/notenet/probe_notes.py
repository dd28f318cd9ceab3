"""Isolated notes through a checkpoint: renders single notes (one a second, each key at
several velocities) with each piano source, dry and normalised, computes the program's own
spectrogram and prints the network's accepted-or-not probability at the struck key, an
octave above and two octaves above. It separates what a source's single notes already
trigger (extra octaves, missing low keys) from what only a piece's context does.

Usage: probe_notes.py CHECKPOINT [--keys 21 24 28 ...] [--velocities 30 60 90 115]
                      [--tool build/bin/spectrogram_dump] [--samples DIR]
"""

import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np
import torch

import detect
import paths
import render
import spectro
from midi_gen import Note, Piece
from model import NoteNet

SOURCES = ("freepats0", "salamander", "fluid0")
TOLERANCE = 0.05


def strongest(found, key, onset):
    return max([p for k, t, p in found if k == key - 21 and abs(t - onset) <= TOLERANCE] or [0.0])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Single notes of each source through a checkpoint.")
    ap.add_argument("checkpoint")
    ap.add_argument("--keys", type=int, nargs="+", default=[21, 24, 28, 33, 60, 72, 79, 84, 91])
    ap.add_argument("--velocities", type=int, nargs="+", default=[30, 60, 90, 115])
    ap.add_argument("--tool", default=os.path.join(here, "../../build/bin/spectrogram_dump"))
    ap.add_argument("--samples", default=paths.SAMPLES)
    ap.add_argument("--threads", type=int, default=4)
    # A command line of nothing asks for the usage.
    args = ap.parse_args(sys.argv[1:] or ["--help"])
    torch.set_num_threads(args.threads)
    model = NoteNet()
    model.load_state_dict(torch.load(args.checkpoint)["model"])
    model.eval()
    from sampler import Sampler
    sampler = Sampler(args.samples)

    notes = [Note(0.5 + i, 1.3 + i, k, v) for i, (k, v) in
             enumerate((k, v) for k in args.keys for v in args.velocities)]
    piece = Piece(seed=0, notes=notes, duration=len(notes) + 1.0)
    print("key: velocity: struck / octave above / two octaves above")
    for name in SOURCES:
        with tempfile.TemporaryDirectory(prefix="notenet-probe-") as tmp:
            rng = np.random.default_rng(0 if name == "salamander" else 1)
            x = render.render_source(piece, name, rng, tmp, sampler)
            x = x / (np.abs(x).max() or 1.0) * 0.5
            wav = os.path.join(tmp, "probe.wav")
            render.write_wav16(wav, x)
            subprocess.run([args.tool, wav, wav + ".bin"], check=True, capture_output=True)
            spec = spectro.read_tool_output(wav + ".bin").copy()
        found = detect.merge(detect.detections(detect.network_output(model, spec), spec.shape[1]))
        print(name)
        for key in args.keys:
            cells = [f"v{n.velocity} {strongest(found, key, n.onset):.2f}/"
                     f"{strongest(found, key + 12, n.onset):.2f}/{strongest(found, key + 24, n.onset):.2f}"
                     for n in notes if n.pitch == key]
            print(f"  {key:3d}: " + "  ".join(cells))
    return 0


if __name__ == "__main__":
    sys.exit(main())
