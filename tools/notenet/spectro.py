"""Network inputs: the program's own main spectrogram of every render, computed by the C++
dev tool of the spectrogram code (never re-implemented here) and stored beside the WAV
file as <name>.spec.npy, float32 [352][frames].

The tool writes a small header followed by float32 values [bin][frame]; the reader finds
the header length from the file size and the frame count that the header holds.

Usage: spectro.py --tool build/tools/<tool>/<binary> [--split train val] [--jobs 3]
"""

import argparse
import glob
import multiprocessing
import os
import subprocess
import sys
import time

import numpy as np

BINS = 352


def read_tool_output(path):
    raw = open(path, "rb").read()
    for header in range(0, 257, 4):
        body = len(raw) - header
        if body <= 0 or body % (4 * BINS):
            continue
        frames = body // (4 * BINS)
        ints = np.frombuffer(raw[:header], "<i4") if header else np.zeros(0, np.int32)
        if header == 0 or (ints == frames).any():
            data = np.frombuffer(raw, "<f4", offset=header).reshape(BINS, frames)
            return data
    raise ValueError(f"{path}: not a spectrogram of {BINS} bins")


def compute(job):
    tool, wav = job
    out = wav[:-4] + ".spec.npy"
    if os.path.exists(out):
        return 0
    tmp = out + ".bin"
    subprocess.run([tool, wav, tmp], check=True, capture_output=True)
    data = read_tool_output(tmp)
    if not np.isfinite(data).all():
        raise ValueError(f"{wav}: non-finite spectrogram values")
    np.save(out + ".tmp.npy", np.ascontiguousarray(data, np.float32))
    os.replace(out + ".tmp.npy", out)
    os.remove(tmp)
    return data.shape[1]


def main():
    ap = argparse.ArgumentParser(description="Compute network inputs with the C++ tool.")
    ap.add_argument("--tool", required=True)
    ap.add_argument("--corpus", default="/work/data/notenet/corpus")
    ap.add_argument("--split", nargs="+", default=["val", "train"])
    ap.add_argument("--jobs", type=int, default=3)
    args = ap.parse_args()
    tool = os.path.abspath(args.tool)
    wavs = []
    for split in args.split:
        wavs += sorted(glob.glob(os.path.join(args.corpus, split, "*.wav")))
    start = time.time()
    frames = 0
    with multiprocessing.Pool(args.jobs) as pool:
        for i, n in enumerate(pool.imap_unordered(compute, [(tool, w) for w in wavs]), 1):
            frames += n
            if i % 20 == 0 or i == len(wavs):
                print(f"spectrograms: {i}/{len(wavs)}, {frames / 360000:.2f} h new, "
                      f"{time.time() - start:.0f} s", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
