"""Checks that rendering and every augmentation step keep note onsets where the labels
put them: renders single notes at known times and measures the attack in the audio.
Usage: /usr/bin/python3 tools/notenet/check_alignment.py [salamander cache dir]"""

import sys
import tempfile

import numpy as np

import paths
import render
import timbre
from midi_gen import Piece, Note
from sampler import Sampler

CACHE = sys.argv[1] if len(sys.argv) > 1 else paths.SAMPLES


def attack(x, after=0.0):
    """Time of the first sample above 10 % of the peak."""
    a = np.abs(x)
    return float(np.argmax(a > 0.1 * a.max())) / render.RATE


def main():
    piece = Piece(seed=0, notes=[Note(1.0, 1.5, p, 100) for p in (33,)], duration=3.0)
    rng = np.random.default_rng(0)
    sampler = Sampler(CACHE)
    worst = 0.0
    late = []
    for pitch in (21, 45, 60, 84, 108):
        piece.notes = [Note(1.0, 1.5, pitch, 90)]
        sources = {"salamander": sampler.render(piece.notes, [1.5], piece.duration, rng)}
        with tempfile.TemporaryDirectory() as tmp:
            for name in ("fluid0", "fluid4", "gmbank0", "freepats0"):
                sources[name] = render.render_source(piece, name, np.random.default_rng(1), tmp)
            for name, x in sources.items():
                steps = {
                    "dry": x,
                    "reverb": render.sox_effects(x, ["reverb", "50", "50", "100", "100", "0", "-3"]),
                    "eq": render.sox_effects(x, ["equalizer", "1000", "1q", "-6", "highpass", "60"]),
                }
                for kind in range(2):
                    r = np.random.default_rng(kind)
                    # Force the lossy step: draw until it would run, then pick the codec.
                    while True:
                        y = render.lossy(x, np.random.default_rng(int(r.integers(1 << 30))), tmp)
                        if not np.array_equal(y, x):
                            break
                    steps[f"lossy{kind}"] = y
                for seed in range(3):
                    steps[f"timbre{seed}"] = timbre.augment(x, np.random.default_rng(seed))
                    steps[f"lowcut{seed}"] = timbre.apply_curve(x, timbre.low_cut(np.random.default_rng(seed)))
                # The second bank plays A0 from its D1 sample five semitones down, which
                # stretches the attack: 15 ms to 10 % of the peak dry, more under a room.
                budget = 0.020 if (name, pitch) == ("gmbank0", 21) else 0.012
                for step, y in steps.items():
                    err = attack(y) - 1.0
                    worst = max(worst, abs(err))
                    if abs(err) >= budget:
                        late.append(f"key {pitch} {name} {step}")
                    print(f"key {pitch:3d} {name:10s} {step:8s} attack error {err * 1000:+6.1f} ms")
    print(f"worst {worst * 1000:.1f} ms; over budget: {', '.join(late) or 'none'}")
    return 1 if late else 0


if __name__ == "__main__":
    if {"-h", "--help"} & set(sys.argv[1:]):
        print(__doc__)
        sys.exit(0)
    sys.exit(main())
