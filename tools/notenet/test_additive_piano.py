"""Checks of the additive piano: attacks where the labels put them, dampers, and a new
instrument from every seed (run: /usr/bin/python3 -m unittest discover tools/notenet)."""

import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import additive_piano  # noqa: E402
from midi_gen import Note  # noqa: E402
from test_generalisation import attack  # noqa: E402

RATE = additive_piano.RATE


def play(notes, offsets, seed=0, seconds=4.0):
    return additive_piano.render(notes, offsets, seconds, np.random.default_rng(seed))


def rms(x, start, stop):
    seg = x[int(start * RATE):int(stop * RATE)].astype(np.float64)
    return float(np.sqrt(np.mean(seg ** 2)))


class AdditivePianoTest(unittest.TestCase):
    def test_attack_sits_on_the_onset_at_every_register(self):
        for key in (21, 40, 60, 84, 108):
            for seed in range(3):
                x = play([Note(1.0, 2.0, key, 80)], [2.0], seed)
                self.assertEqual(float(np.abs(x[:RATE]).max()), 0.0, (key, seed))
                self.assertLess(abs(attack(x) - 1.0), 0.012, (key, seed))

    def test_dampers_end_notes_but_not_from_f_sharp_6(self):
        for key, damped in ((48, True), (72, True), (96, False)):
            short = play([Note(0.5, 1.0, key, 90)], [1.0])
            held = play([Note(0.5, 3.5, key, 90)], [3.5])
            ratio = rms(short, 2.5, 3.0) / rms(held, 2.5, 3.0)
            if damped:
                self.assertLess(ratio, 0.01, key)
            else:
                self.assertAlmostEqual(ratio, 1.0, places=3, msg=key)

    def test_every_seed_draws_its_own_instrument_the_same_each_time(self):
        notes, offsets = [Note(0.2, 1.5, 64, 70)], [1.5]
        self.assertTrue(np.array_equal(play(notes, offsets, 5), play(notes, offsets, 5)))
        spectra = [np.abs(np.fft.rfft(play(notes, offsets, s)[int(0.3 * RATE):int(1.3 * RATE)]))
                   for s in (5, 6)]
        bands = [np.add.reduceat(s, np.arange(0, 20000, 500)) for s in spectra]
        shape = [b / b.sum() for b in bands]
        self.assertGreater(np.abs(shape[0] - shape[1]).sum(), 0.1)


if __name__ == "__main__":
    unittest.main()
