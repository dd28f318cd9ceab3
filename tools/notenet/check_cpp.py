"""Checks that the program's C++ note network and the PyTorch mirror agree within 1e-3 on
the same chunks, for the weights compiled into params/.

WEIGHTS is the .npz that params/ was generated from; the check first compares its arrays
with the content hashes the generator compiled in (note_net_run --hashes), so it never
compares against other weights than the program holds. Chunks: a silent one, a random
one, and, with --spec, 720-frame windows of real spectrograms (zero-padded at the start
as the first chunk of a song is).

Usage: check_cpp.py WEIGHTS.npz [--tool build/bin/note_net_run] [--spec FILE.spec.npy ...]
"""

import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np
import torch

import export
from model import NoteNet, inference_slice

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "note_net_params"))
from generate_note_net_params import content_hash  # noqa: E402

TOLERANCE = 1e-3


def compiled_hashes(tool):
    out = subprocess.run([tool, "--hashes"], check=True, capture_output=True, text=True).stdout
    return {name: int(h) for name, h in (line.split() for line in out.splitlines())}


def run_cpp(tool, chunk):
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "chunk.f32"), os.path.join(tmp, "out.f32")
        chunk.astype("<f4").tofile(src)
        subprocess.run([tool, src, dst], check=True, capture_output=True)
        return np.fromfile(dst, "<f4").reshape(88, 138)


def main():
    ap = argparse.ArgumentParser(description="C++ network against the PyTorch mirror.")
    ap.add_argument("weights")
    ap.add_argument("--tool", default=os.path.join(HERE, "..", "..", "build", "bin", "note_net_run"))
    ap.add_argument("--spec", nargs="*", default=[])
    # A command line of nothing asks for the usage.
    args = ap.parse_args(sys.argv[1:] or ["--help"])

    weights = np.load(args.weights)
    compiled = compiled_hashes(args.tool)
    differing = [n for n in weights.files if compiled.get(n) != content_hash(weights[n])]
    if differing or len(compiled) != 82:
        print(f"params/ was not generated from {args.weights} (first differing array: "
              f"{(differing or ['?'])[0]}); regenerate it with "
              "tools/note_net_params/generate_note_net_params.py and rebuild", file=sys.stderr)
        return 1

    model = export.load_arrays(NoteNet().eval(), weights)
    rng = np.random.default_rng(0)
    chunks = {"silent": np.zeros((352, 720), np.float32),
              "random": (rng.random((352, 720)) ** 4 * 1000).astype(np.float32)}
    for path in args.spec:
        spec = np.load(path, mmap_mode="r")
        first = np.zeros((352, 720), np.float32)
        n = min(636, spec.shape[1])
        first[:, 84:84 + n] = spec[:, :n]
        chunks[os.path.basename(path) + " first chunk"] = first
        if spec.shape[1] >= 1200:
            chunks[os.path.basename(path) + " frames 468.."] = np.array(spec[:, 468:1188])
    worst = 0.0
    for name, chunk in chunks.items():
        cpp = run_cpp(args.tool, chunk)
        with torch.no_grad():
            ref = inference_slice(model(torch.from_numpy(chunk)[None, None]))[0, 0].numpy()
        diff = float(np.max(np.abs(cpp - ref)))
        worst = max(worst, diff)
        print(f"{name}: max |C++ - PyTorch| = {diff:.2e} (outputs {ref.min():.3f} .. {ref.max():.3f})")
    print(f"worst difference {worst:.2e}, tolerance {TOLERANCE:.0e}: {'agree' if worst <= TOLERANCE else 'DIFFER'}")
    return 0 if worst <= TOLERANCE else 1


if __name__ == "__main__":
    sys.exit(main())
