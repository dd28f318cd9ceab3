"""Training chunks: spectrogram windows with their targets, zero-padded past the ends
of a render exactly as inference pads the first and last chunk of a song."""

import glob
import os
import re

import numpy as np

from render import is_held_out
from targets import build_targets, onset_gaps, onset_velocities, FRAMES_PER_COLUMN, NO_REPEAT

RENDER = re.compile(r"p(\d+)_r(\d+)_(\w+)\.spec\.npy$")


class Render:
    def __init__(self, spec_path):
        m = RENDER.search(os.path.basename(spec_path))
        self.path = spec_path
        self.seed = int(m.group(1))
        self.instrument = m.group(3)
        self.spec = np.load(spec_path, mmap_mode="r")
        labels = np.load(os.path.join(os.path.dirname(spec_path), f"p{self.seed}.npz"))
        self.labels = {k: labels[k] for k in labels.files}
        self.frames = self.spec.shape[1]
        # Kept as bytes: a few thousand renders' targets then fit in little memory.
        self.onset, self.mask, self.sounding = (
            t.astype(np.uint8) for t in build_targets(self.labels, self.frames))
        self.velocity = onset_velocities(self.labels, self.frames)
        self.gap = onset_gaps(self.labels, self.frames)

    def chunk(self, start, length):
        """Input [352][length] and targets [5][88][length / 4] (onset, loss mask, key
        sounding, onset velocity, hundredths of a second since the key's last strike) for
        chunk frames start .. start + length - 1; start is a multiple of 4 and may lie
        before the render."""
        x = np.zeros((self.spec.shape[0], length), np.float32)
        a, b = max(0, start), min(self.frames, start + length)
        if b > a:
            x[:, a - start:b - start] = self.spec[:, a:b]
        cols = length // FRAMES_PER_COLUMN
        g0 = start // FRAMES_PER_COLUMN
        y = np.zeros((5, self.onset.shape[0], cols), np.float32)
        y[4] = NO_REPEAT
        ga, gb = max(0, g0), min(self.onset.shape[1], g0 + cols)
        if gb > ga:
            y[0, :, ga - g0:gb - g0] = self.onset[:, ga:gb]
            y[1, :, ga - g0:gb - g0] = self.mask[:, ga:gb]
            y[2, :, ga - g0:gb - g0] = self.sounding[:, ga:gb]
            y[3, :, ga - g0:gb - g0] = self.velocity[:, ga:gb]
            y[4, :, ga - g0:gb - g0] = self.gap[:, ga:gb]
        # Columns past the end of the render: no sound, no onsets, no mask needed.
        y[1, :, :max(0, ga - g0)] = 1.0
        y[1, :, max(0, gb - g0):] = 1.0
        return x, y


def split_paths(corpus, split):
    return sorted(p for p in glob.glob(os.path.join(corpus, split, "*.spec.npy"))
                  if not p.endswith(".tmp.npy"))


def load_split(corpus, split):
    renders = [Render(p) for p in split_paths(corpus, split)]
    if split == "train":
        held_out = [r.path for r in renders if is_held_out(r.instrument)]
        if held_out:
            # The held-out piano measures generalisation only if training never hears it.
            raise ValueError(f"held-out piano in the training split: {held_out[0]}")
    return renders


class ChunkSampler:
    """Draws random chunks: render by length, start anywhere from half a chunk before
    the render to half a chunk past its end, on the 4-frame column grid."""

    def __init__(self, renders, length, seed):
        self.renders = renders
        self.length = length
        self.rng = np.random.default_rng(seed)
        w = np.array([r.frames for r in renders], np.float64)
        self.p = w / w.sum()

    def batch(self, size):
        xs, ys = [], []
        for _ in range(size):
            r = self.renders[self.rng.choice(len(self.renders), p=self.p)]
            lo = -self.length // 2
            hi = max(lo + 1, r.frames - self.length // 2)
            start = int(self.rng.integers(lo, hi)) // FRAMES_PER_COLUMN * FRAMES_PER_COLUMN
            x, y = r.chunk(start, self.length)
            xs.append(x)
            ys.append(y)
        return np.stack(xs)[:, None], np.stack(ys)
