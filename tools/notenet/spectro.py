"""Network inputs: the program's own main spectrogram of every render, computed by the C++
dev tool of the spectrogram code (never re-implemented here) and stored beside the WAV
file as <name>.spec.npy, float32 [352][frames].

Usage: spectro.py [--tool build/bin/spectrogram_dump] [--split val train] [--jobs 3]
"""

import argparse
import glob
import multiprocessing
import os
import shutil
import subprocess
import tempfile
import sys
import time

import numpy as np

import paths

BINS = 352
HEADER_BYTES = 48


def read_tool_output(path):
    """Reads spectrogram_dump's file: a 48-byte little-endian header ("PXSG", version 1,
    bin count, frame count, time step, start time, bins per key, frequency of bin 0)
    followed by float32 magnitudes [bin][frame]."""
    raw = open(path, "rb").read()
    if len(raw) < HEADER_BYTES or raw[:4] != b"PXSG":
        raise ValueError(f"{path}: not a spectrogram file")
    version, bins, frames = np.frombuffer(raw, "<u4", 3, 4)
    time_step, start, bins_per_key = np.frombuffer(raw, "<f8", 3, 16)
    if version != 1 or bins != BINS or time_step != 0.01 or start != 0 or bins_per_key != 4:
        raise ValueError(f"{path}: unexpected layout (version {version}, {bins} bins, "
                         f"step {time_step}, start {start}, {bins_per_key} bins per key)")
    if len(raw) != HEADER_BYTES + 4 * int(bins) * int(frames):
        raise ValueError(f"{path}: truncated")
    return np.frombuffer(raw, "<f4", offset=HEADER_BYTES).reshape(int(bins), int(frames))


def compute(job):
    tool, wav = job
    out = wav[:-4] + ".spec.npy"
    if os.path.exists(out):
        return 0
    tmp = out + ".bin"
    try:
        subprocess.run([tool, "--threads", "1", wav, tmp], check=True, capture_output=True)
        data = read_tool_output(tmp)
        if not np.isfinite(data).all():
            raise ValueError(f"{wav}: non-finite spectrogram values")
    except (OSError, ValueError, subprocess.CalledProcessError) as error:
        # One bad render must not end a run of hours; it is retried on the next run.
        print(f"skipped {wav}: {error}", file=sys.stderr, flush=True)
        return 0
    np.save(out + ".tmp.npy", np.ascontiguousarray(data, np.float32))
    os.replace(out + ".tmp.npy", out)
    os.remove(tmp)
    return data.shape[1]


def main():
    ap = argparse.ArgumentParser(description="Compute network inputs with the C++ tool.")
    ap.add_argument("--tool", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                  "../../build/bin/spectrogram_dump"))
    ap.add_argument("--corpus", default=paths.CORPUS)
    ap.add_argument("--split", nargs="+", default=["val", "train"])
    ap.add_argument("--jobs", type=int, default=3)
    args = ap.parse_args()
    # Run a private copy: rebuilding the project during a long run replaces the binary.
    private = tempfile.mkdtemp(prefix="spectro-tool-")
    tool = os.path.join(private, os.path.basename(args.tool))
    shutil.copy2(os.path.abspath(args.tool), tool)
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
    shutil.rmtree(private)
    return 0


if __name__ == "__main__":
    sys.exit(main())
