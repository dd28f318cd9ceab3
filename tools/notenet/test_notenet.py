"""Checks of the training pipeline's own pieces (run: /usr/bin/python3 -m unittest
discover tools/notenet). The C++ agreement check needs the built program and lives in
check_cpp.py."""

import os
import sys
import tempfile
import unittest

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import data  # noqa: E402
import detect  # noqa: E402
import export  # noqa: E402
import spectro  # noqa: E402
from midi_gen import generate_piece, piece_arrays, VALIDATION_SEED_BASE  # noqa: E402
from model import NoteNet, inference_slice, residual  # noqa: E402
from targets import build_targets, onset_gaps, onset_velocities, NO_REPEAT  # noqa: E402
from train import loss_fn  # noqa: E402

# Shapes of every parameter array: [out][in][kh][kw] kernels and per-channel vectors.
KERNELS = {1: (12, 1, 7, 1), 2: (25, 12, 1, 7), 3: (25, 25, 5, 1), 4: (50, 25, 1, 5),
           5: (50, 50, 9, 1), 6: (50, 50, 1, 9), 7: (50, 50, 21, 1), 8: (50, 50, 1, 5),
           9: (50, 50, 31, 1), 10: (50, 50, 1, 11), 11: (50, 50, 41, 1), 12: (50, 50, 1, 11),
           13: (2, 50, 1, 45), 14: (1, 2, 1, 1)}


class ModelTest(unittest.TestCase):
    def setUp(self):
        torch.manual_seed(0)
        self.model = NoteNet().eval()

    def test_shapes_of_a_full_chunk(self):
        with torch.no_grad():
            y = self.model(torch.rand(1, 1, 352, 720))
        self.assertEqual(tuple(y.shape), (1, 2, 88, 180))
        self.assertEqual(tuple(inference_slice(y).shape), (1, 1, 88, 138))

    def test_silent_chunk_gives_ln_bias_after_normalisation(self):
        ln = self.model.blocks["g1"].norm
        with torch.no_grad():
            ln.bias.fill_(0.25)
            z = ln(torch.zeros(1, 1, 352, 720))
            y = self.model(torch.zeros(1, 1, 352, 720))
        self.assertTrue(torch.all(z == 0.25))
        self.assertTrue(torch.isfinite(y).all())

    def test_residual_repeats_shortcut_channels(self):
        s = torch.arange(2.0).reshape(1, 2, 1, 1)
        x = torch.zeros(1, 4, 1, 1)
        self.assertEqual(residual(s, x).flatten().tolist(), [0.0, 1.0, 0.0, 1.0])

    def test_export_names_shapes_and_round_trip(self):
        for m in self.model.modules():
            if isinstance(m, torch.nn.BatchNorm2d):
                m.running_mean.uniform_(-1, 1)
                m.running_var.uniform_(0.5, 2)
        out = export.arrays(self.model)
        self.assertEqual(len(out), 82)
        for g, shape in KERNELS.items():
            self.assertEqual(out[f"note_net_g{g}_kernel"].shape, shape)
            self.assertEqual(out[f"note_net_g{g}_bias"].shape, (shape[0],))
            roles = ["ln_bias", "ln_gain"] if g == 1 else ["beta", "mean", "var", "gamma"]
            for role in roles:
                self.assertEqual(out[f"note_net_g{g}_{role}"].shape, (1 if g == 1 else shape[1],))
        for name in [n for n in out if n.startswith("note_net_g14_")]:
            self.assertTrue(np.all(out[name] != 0) and np.isfinite(out[name]).all(), name)
        copy = export.load_arrays(NoteNet().eval(), out)
        x = torch.rand(1, 1, 352, 200)
        with torch.no_grad():
            self.assertTrue(torch.equal(self.model(x), copy(x)))


class TargetTest(unittest.TestCase):
    def labels(self, onsets, pitch=60, length=0.5):
        on = np.array(onsets, np.float64)
        return {"onset": on, "sound_offset": on + length, "pitch": np.full(len(on), pitch)}

    def test_onset_column_and_near_side_mask(self):
        # Frames 40 (first of column 10), 45 (inside column 11), 51 (last of column 12).
        onset, mask, sounding = build_targets(self.labels([0.40, 0.452, 0.508]), 100)
        key = 60 - 21
        self.assertEqual(list(np.nonzero(onset[key])[0]), [10, 11, 12])
        self.assertEqual(list(np.nonzero(mask[key] == 0)[0]), [9, 13])
        self.assertEqual(sounding[key, 10], 1.0)
        self.assertEqual(onset.shape, (88, 25))

    def test_column_reported_at_inference_holds_the_onset(self):
        # The detector reports column i of a chunk starting at s at frame s + 86 + 4i;
        # chunk column 21 + i covers frames s + 84 + 4i .. s + 87 + 4i.
        for s in detect.chunk_starts(5000)[:4]:
            for i in (0, 5, 137):
                frame = s + 86 + 4 * i
                if frame < 0:
                    continue
                onset, _, _ = build_targets(self.labels([frame * 0.01]), 6000)
                self.assertEqual(onset[39].argmax() - s // 4, 21 + i)

    def test_soft_onsets_weigh_more_only_when_asked(self):
        labels = self.labels([0.40, 0.80])
        labels["velocity"] = np.array([20, 100])
        velocity = onset_velocities(labels, 100)
        self.assertEqual((velocity[39, 10], velocity[39, 20], velocity.sum()), (20, 100, 120))
        onset, mask, sounding = build_targets(labels, 100)
        y = torch.from_numpy(np.stack([onset, mask, sounding, velocity.astype(np.float32)])[None])
        logits = torch.zeros(1, 2, 88, 25)
        plain = loss_fn(logits, y, 2.0, 0.0, 0)[1]
        self.assertAlmostEqual(loss_fn(logits, y, 2.0, 0.0, 0, 3.0, 0)[1], plain, places=6)
        # The soft one of the two positives (weight 2; two neighbours masked) triples.
        boosted = loss_fn(logits, y, 2.0, 0.0, 0, 3.0, 32)[1]
        self.assertAlmostEqual(boosted - plain, 4 * np.log(2) / (88 * 25 - 2), places=6)

    def test_quick_repeats_weigh_more_only_when_asked(self):
        # Key 60 struck at 0.40, again 0.20 s later and again 1.40 s after that.
        labels = self.labels([0.40, 0.60, 2.00])
        gaps = onset_gaps(labels, 300)
        self.assertEqual((gaps[39, 10], gaps[39, 15], gaps[39, 50]), (NO_REPEAT, 20, 140))
        self.assertEqual(int((gaps != NO_REPEAT).sum()), 2)
        onset, mask, sounding = build_targets(labels, 300)
        velocity = onset_velocities(labels, 300)
        y = np.stack([onset, mask, sounding, velocity, gaps]).astype(np.float32)
        y = torch.from_numpy(y[None])
        logits = torch.zeros(1, 2, 88, 75)
        plain = loss_fn(logits, y, 2.0, 0.0, 0)[1]
        unchanged = loss_fn(logits, y, 2.0, 0.0, 0, repeat_weight=3.0)[1]
        self.assertAlmostEqual(unchanged, plain, places=6)
        # Only the strike 0.20 s after the last one (weight 2, no neighbour masked) triples.
        boosted = loss_fn(logits, y, 2.0, 0.0, 0, repeat_weight=3.0, repeat_seconds=0.3)[1]
        masked = int((mask == 0).sum())
        self.assertAlmostEqual(boosted - plain, 4 * np.log(2) / (88 * 75 - masked), places=6)


class DetectTest(unittest.TestCase):
    def test_merge_distances(self):
        # 3 columns (0.12 s) apart merge, 4 columns (0.16 s) do not; on equal
        # probabilities the examined detection stays.
        found = [(5, 1.00, 0.6), (5, 1.12, 0.9), (7, 1.00, 0.6), (7, 1.16, 0.9),
                 (9, 2.00, 0.5), (9, 2.12, 0.5)]
        merged = sorted(detect.merge(found))
        self.assertEqual(merged, [(5, 1.12, 0.9), (7, 1.00, 0.6), (7, 1.16, 0.9), (9, 2.00, 0.5)])

    def test_chunk_starts(self):
        self.assertEqual(detect.chunk_starts(468), [-84])
        self.assertEqual(detect.chunk_starts(469), [-84, 468])


class DataTest(unittest.TestCase):
    def test_chunk_pads_with_zeros_before_and_after(self):
        with tempfile.TemporaryDirectory() as tmp:
            np.savez(os.path.join(tmp, "p3.npz"), **piece_arrays(generate_piece(3, duration=5)))
            spec = np.random.default_rng(0).random((352, 300)).astype(np.float32) + 1
            np.save(os.path.join(tmp, "p3_r0_salamander.spec.npy"), spec)
            r = data.Render(os.path.join(tmp, "p3_r0_salamander.spec.npy"))
            x, y = r.chunk(-84, 720)
            self.assertTrue(np.all(x[:, :84] == 0) and np.all(x[:, 384:] == 0))
            self.assertTrue(np.array_equal(x[:, 84:384], spec))
            self.assertTrue(np.array_equal(y[0, :, 21:21 + 75], r.onset))


class SpectrogramFileTest(unittest.TestCase):
    def write(self, tmp, frames, version=1, cut=0):
        header = b"PXSG" + np.array([version, 352, frames], "<u4").tobytes() + \
            np.array([0.01, 0.0, 4.0, 25.0], "<f8").tobytes()
        values = np.arange(352 * frames, dtype="<f4")
        path = os.path.join(tmp, "s.bin")
        with open(path, "wb") as f:
            f.write((header + values.tobytes())[:len(header) + values.nbytes - cut])
        return path

    def test_reads_bins_by_frames_and_refuses_bad_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            data = spectro.read_tool_output(self.write(tmp, 5))
            self.assertEqual(data.shape, (352, 5))
            self.assertEqual(data[1, 0], 5.0)
            for kwargs in ({"version": 2}, {"cut": 4}):
                with self.assertRaises(ValueError):
                    spectro.read_tool_output(self.write(tmp, 5, **kwargs))


class GeneratorTest(unittest.TestCase):
    def test_seeded_and_in_range(self):
        a, b = generate_piece(11), generate_piece(11)
        self.assertEqual([(n.onset, n.pitch) for n in a.notes], [(n.onset, n.pitch) for n in b.notes])
        c = generate_piece(VALIDATION_SEED_BASE + 11)
        self.assertNotEqual(len(a.notes), 0)
        self.assertNotEqual([n.pitch for n in a.notes[:20]], [n.pitch for n in c.notes[:20]])
        for n in a.notes + c.notes:
            self.assertTrue(21 <= n.pitch <= 108 and 1 <= n.velocity <= 127 and n.offset > n.onset)


if __name__ == "__main__":
    unittest.main()
