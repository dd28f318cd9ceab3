"""A small piano sampler over the Salamander Grand Piano V3 samples (CC BY 3.0,
Alexander Holm), fetched by tools/samples/fetch_salamander.sh.

The samples exist for every third key (A, C, D#, F#) in 16 velocity layers. A note takes
the layer of its velocity (with a random neighbour now and then, as a real piano never
strikes twice alike), the sample of the nearest sampled key, pitch-shifted by resampling
(at most a semitone and a half), and ends with a damper release whose length grows
towards the bass. Keys from F#6 up have no dampers on a grand piano and ring on. The
sustain pedal holds every sounding note until it is released.

Samples are decoded once with sox to 44100 Hz mono float32, trimmed to start at their
attack, and cached as .npy files that every process maps read-only.
"""

import os
import re
import subprocess

import numpy as np

RATE = 44100
NAMES = {"C": 0, "D#": 3, "F#": 6, "A": 9}
LAYERS = 16
NO_DAMPER_FROM = 90  # MIDI key F#6


def sample_key(name):
    m = re.match(r"([A-G]#?)(\d)v\d+\.ogg$", name)
    return 12 * (int(m.group(2)) + 1) + NAMES[m.group(1)]


def build_cache(package_dir, cache_dir):
    """Decodes every sample into cache_dir/v<layer>_<key>.npy (idempotent)."""
    os.makedirs(cache_dir, exist_ok=True)
    for layer in range(1, LAYERS + 1):
        audio = os.path.join(package_dir, f"piano-velocity{layer}", "audio")
        for name in sorted(os.listdir(audio)):
            key = sample_key(name)
            out = os.path.join(cache_dir, f"v{layer}_{key}.npy")
            if os.path.exists(out):
                continue
            raw = subprocess.run(
                ["sox", os.path.join(audio, name), "-t", "f32", "-r", str(RATE), "-c", "1", "-"],
                check=True, capture_output=True).stdout
            x = np.frombuffer(raw, np.float32)
            # Start 1 ms before the first sample above 2 % of the peak: the note's time is
            # then its audible attack, as for a synthesiser note.
            peak = float(np.max(np.abs(x))) or 1.0
            first = int(np.argmax(np.abs(x) > 0.02 * peak))
            x = x[max(0, first - RATE // 1000):]
            np.save(out + ".tmp.npy", x.astype(np.float32))
            os.replace(out + ".tmp.npy", out)


def resample_linear(x, ratio, length):
    """Reads x at positions 0, ratio, 2 ratio, ... with linear interpolation (a pitch
    shift by resampling); positions past the end read 0."""
    pos = np.arange(length, dtype=np.float64) * ratio
    i = pos.astype(np.int64)
    frac = (pos - i).astype(np.float32)
    src = np.zeros(int(i[-1]) + 2, np.float32)
    n = min(len(src), len(x))
    src[:n] = x[:n]
    return src[i] * (1 - frac) + src[i + 1] * frac


class Sampler:
    def __init__(self, cache_dir):
        self.samples = {}
        for name in os.listdir(cache_dir):
            m = re.match(r"v(\d+)_(\d+)\.npy$", name)
            if m:
                self.samples[(int(m.group(1)), int(m.group(2)))] = np.load(
                    os.path.join(cache_dir, name), mmap_mode="r")
        self.keys = sorted({k for _, k in self.samples})
        if len(self.samples) != LAYERS * len(self.keys) or not self.keys:
            raise RuntimeError(f"incomplete sample cache in {cache_dir}")

    def render(self, notes, sound_offsets, duration, rng, voicing=None):
        """Renders notes (objects with onset, pitch, velocity) whose sound lasts until
        sound_offsets (pedal included); returns mono float32 audio at 44100 Hz. A voicing
        (timbre.Voicing) detunes keys and scales the damper release times."""
        out = np.zeros(int(duration * RATE) + RATE, np.float32)
        layer_jitter = rng.uniform(0.0, 1.2)
        for n, off in zip(notes, sound_offsets):
            layer = 1 + (n.velocity - 1) * (LAYERS - 1) / 126.0 + rng.normal(0, layer_jitter)
            layer = int(np.clip(round(layer), 1, LAYERS))
            key = min(self.keys, key=lambda k: (abs(k - n.pitch), k))
            x = self.samples[(layer, key)]
            ratio = 2.0 ** ((n.pitch - key) / 12.0)
            if voicing is not None:
                ratio *= voicing.key_ratio(n.pitch)
            if n.pitch >= NO_DAMPER_FROM:
                length = len(x) / ratio
            else:
                release = 0.08 + 0.4 * (NO_DAMPER_FROM - n.pitch) / (NO_DAMPER_FROM - 21)
                release *= rng.uniform(0.7, 1.3) * (voicing.release_scale if voicing else 1.0)
                length = min(len(x) / ratio, (off - n.onset + 5 * release) * RATE)
            length = int(length)
            start = int(round(n.onset * RATE))
            length = min(length, len(out) - start)
            if length <= 1:
                continue
            y = resample_linear(x, ratio, length)
            if n.pitch < NO_DAMPER_FROM:
                t_off = int((off - n.onset) * RATE)
                if t_off < length:
                    tail = np.arange(length - t_off, dtype=np.float32) / RATE
                    y[t_off:] *= np.exp(-tail / release).astype(np.float32)
            y *= np.float32(10 ** (rng.normal(0, 1.0) / 20))
            out[start:start + length] += y
        return out
