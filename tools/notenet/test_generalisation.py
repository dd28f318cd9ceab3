"""Checks of the held-out piano's guards, the piece styles, the wider timbre chain and the
breakdown of the figures (run: /usr/bin/python3 -m unittest discover tools/notenet)."""

import os
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import breakdown  # noqa: E402
import corpus  # noqa: E402
import data  # noqa: E402
import render  # noqa: E402
import timbre  # noqa: E402
from midi_gen import (Note, Piece, STYLE_SEED_OFFSET, VALIDATION_SEED_BASE,  # noqa: E402
                      generate_piece, piece_arrays, style_of_seed, write_midi)

RATE = timbre.RATE


def attack(x):
    """Time of the first sample above 10 % of the peak."""
    a = np.abs(x)
    return float(np.argmax(a > 0.1 * a.max())) / RATE


def struck_tone(onset=1.0, seconds=3.0, freq=262.0):
    """A decaying tone with a sharp attack, like a piano note."""
    t = np.arange(int(seconds * RATE)) / RATE
    x = np.where(t >= onset, np.sin(2 * np.pi * freq * (t - onset)) * np.exp(-(t - onset) / 0.8), 0.0)
    return x.astype(np.float32)


class HeldOutTest(unittest.TestCase):
    def test_held_out_piano_only_in_its_own_split(self):
        rng = np.random.default_rng(0)
        self.assertEqual(corpus.instruments("heldout", rng, 2, False), ["freepats0", "freepats0"])
        for split, gm_bank in (("train", False), ("train", True), ("val", False)):
            picked = corpus.instruments(split, np.random.default_rng(1), 40, gm_bank)
            self.assertFalse(any(render.is_held_out(i) for i in picked), split)
        for step in ("timbre_chain", "low_cut", "note_partials"):
            with self.assertRaises(ValueError, msg=step):
                render.render(generate_piece(1, duration=2), "freepats0", [1, 0, 11], **{step: True})

    def test_training_split_refuses_held_out_renders(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = os.path.join(tmp, "train")
            os.makedirs(folder)
            np.savez(os.path.join(folder, "p3.npz"), **piece_arrays(generate_piece(3, duration=3)))
            spec = np.ones((352, 100), np.float32)
            np.save(os.path.join(folder, "p3_r0_salamander.spec.npy"), spec)
            self.assertEqual(len(data.load_split(tmp, "train")), 1)
            np.save(os.path.join(folder, "p3_r1_freepats0.spec.npy"), spec)
            with self.assertRaises(ValueError):
                data.load_split(tmp, "train")


class StyleTest(unittest.TestCase):
    def test_seeds_name_their_split_and_style(self):
        cases = [(0, "mixed"), (299_999, "mixed"), (300_000, "sustained"), (600_001, "pedal"),
                 (VALIDATION_SEED_BASE + 5, "mixed"), (VALIDATION_SEED_BASE + 300_007, "sustained"),
                 (VALIDATION_SEED_BASE + 600_000, "pedal")]
        for seed, style in cases:
            self.assertEqual(style_of_seed(seed), style, seed)

    def test_sustained_pieces_hold_chords_and_pedal_pieces_keep_the_pedal(self):
        for i in range(3):
            sustained = piece_arrays(generate_piece(STYLE_SEED_OFFSET["sustained"] + i))
            held = breakdown.sustained_chord_intervals(sustained)
            self.assertGreater(sum(b - a for a, b in held), 0.3 * float(sustained["duration"]))
            pedal = piece_arrays(generate_piece(STYLE_SEED_OFFSET["pedal"] + i))
            down = sum(b - a for a, b in breakdown.pedal_intervals(pedal))
            self.assertGreater(down, 0.6 * float(pedal["duration"]))
            mixed = generate_piece(i)
            for piece in (generate_piece(STYLE_SEED_OFFSET["sustained"] + i), mixed):
                self.assertTrue(all(21 <= n.pitch <= 108 and 1 <= n.velocity <= 127 for n in piece.notes))

    def test_detuning_is_a_pitch_bend_at_the_start(self):
        import mido
        piece = Piece(seed=0, notes=[Note(0.5, 1.0, 60, 80)], duration=2.0)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "p.mid")
            for cents, bend in ((0.0, None), (10.0, 410), (-300.0, -8191)):
                write_midi(piece, path, 0, cents)
                bends = [m.pitch for m in mido.MidiFile(path).tracks[0] if m.type == "pitchwheel"]
                self.assertEqual(bends, [] if bend is None else [bend])


class TimbreTest(unittest.TestCase):
    def test_room_response_starts_with_the_direct_sound(self):
        for seed in range(5):
            ir = timbre.room_response(np.random.default_rng(seed))
            self.assertEqual(ir[0], 1.0)
            self.assertLess(np.max(np.abs(ir[1:])), 1.0)
            self.assertTrue(np.isfinite(ir).all())
        # The tail decays: its last tenth is far quieter than its first.
        ir = timbre.room_response(np.random.default_rng(7))
        tenth = len(ir) // 10
        self.assertLess(np.sum(ir[-tenth:] ** 2), 0.01 * np.sum(ir[1:tenth] ** 2))

    def test_curves_and_rooms_keep_the_attack(self):
        x = struck_tone()
        self.assertTrue(np.allclose(timbre.apply_curve(x, lambda f: np.zeros_like(f)), x, atol=1e-5))
        # A flat +6 dB curve is a gain of two and nothing else.
        self.assertTrue(np.allclose(timbre.apply_curve(x, lambda f: np.full_like(f, 6.0206)), 2 * x,
                                    atol=1e-4))
        for seed in range(12):
            y = timbre.augment(x, np.random.default_rng(seed))
            self.assertEqual(len(y), len(x))
            self.assertLess(abs(attack(y) - 1.0), 0.008, seed)

    def test_curve_shapes(self):
        # Resonances peak at their centre; the tilt makes treble darker or brighter.
        rng = np.random.default_rng(3)
        while True:
            curve = timbre.random_curve(rng)
            g = curve(np.array([30.0, 1000.0, 12000.0]))
            if np.all(np.isfinite(g)):
                break
        self.assertTrue(np.all(np.abs(g) < 40))

    def test_low_cut_thins_the_bass_and_keeps_attacks(self):
        # A0 with its first eight partials: the high-pass takes its fundamental, leaves
        # the middle alone and moves no attack.
        t = np.arange(3 * RATE) / RATE
        a0 = sum(np.sin(2 * np.pi * 27.5 * h * t) / h for h in range(1, 9))
        a0 = np.where(t >= 1.0, a0 * np.exp(-(t - 1.0) / 1.5), 0.0).astype(np.float32)
        for seed in range(8):
            curve = timbre.low_cut(np.random.default_rng(seed))
            below, middle = curve(np.array([27.5, 1000.0]))
            self.assertLess(below, -10.0, seed)
            self.assertGreater(middle, -0.1, seed)
            self.assertGreaterEqual(curve(np.array([0.0]))[0], timbre.LOW_CUT_FLOOR_DB)
            y = timbre.apply_curve(a0, curve)
            self.assertTrue(np.isfinite(y).all())
            self.assertLess(abs(attack(y) - 1.0), 0.011, seed)

    def test_voicing_detunes_by_cents(self):
        v = timbre.Voicing(10.0, np.zeros(88), 1.0)
        self.assertAlmostEqual(v.key_ratio(69), 2 ** (10 / 1200))
        v.key_cents[69 - 21] = -10.0
        self.assertAlmostEqual(v.key_ratio(69), 1.0)
        drawn = timbre.draw_voicing(np.random.default_rng(0))
        self.assertTrue(abs(drawn.cents) <= 12 and 0.4 <= drawn.release_scale <= 3)

    def test_sympathetic_resonance_needs_the_pedal_and_has_no_attack(self):
        x = struck_tone()
        note = [Note(1.0, 1.5, 48, 100)]
        untouched = timbre.sympathetic_resonance(x, note, [], np.random.default_rng(0))
        self.assertTrue(np.array_equal(untouched, x))
        added = timbre.sympathetic_resonance(x, note, [(0.5, True), (2.5, False)],
                                             np.random.default_rng(0)) - x
        # Energy after the strike, none before it or after the pedal's release fade.
        self.assertEqual(np.max(np.abs(added[:RATE])), 0.0)
        self.assertEqual(np.max(np.abs(added[int(2.61 * RATE):])), 0.0)
        self.assertGreater(np.max(np.abs(added)), 0.0)
        # A swell: the first 10 ms hold far less than the 10 ms at 0.3 s.
        first = np.sum(added[RATE:RATE + 441] ** 2)
        later = np.sum(added[int(1.3 * RATE):int(1.3 * RATE) + 441] ** 2)
        self.assertLess(first, 0.1 * later)


    def test_strong_partials_start_with_their_note_above_it(self):
        x = struck_tone(freq=261.6)
        note = [Note(1.0, 2.0, 60, 110)]
        added = timbre.strong_partials(x, note, [2.0], np.random.default_rng(4)) - x
        if not np.any(added):   # this draw skipped the note; the next one does not
            added = timbre.strong_partials(x, note, [2.0], np.random.default_rng(5)) - x
        self.assertEqual(np.max(np.abs(added[:RATE])), 0.0)
        self.assertEqual(np.max(np.abs(added[int(2.06 * RATE):])), 0.0)
        self.assertLess(abs(attack(added) - 1.0), 0.005)
        spectrum = np.abs(np.fft.rfft(added[RATE:RATE + 8192] * np.hanning(8192), 1 << 17))
        peak = np.argmax(spectrum) * RATE / (1 << 17)
        # The second (523 Hz) or third (785 Hz) partial, a little sharp.
        self.assertTrue(any(-0.5 < peak - 261.6 * h < 15 for h in (2, 3)), peak)

    def test_note_partials_follow_their_own_note(self):
        # The added partial's level comes from its note's fundamental: a tone ten times
        # softer gets a partial ten times softer, and it never exceeds the drawn range.
        note = [Note(1.0, 2.0, 72, 100)]
        loud = struck_tone(freq=523.25)
        tried = 0
        for seed in range(6):
            added = timbre.note_partials(loud, note, [2.0], np.random.default_rng(seed)) - loud
            if not np.any(added):   # this draw skipped the note
                continue
            tried += 1
            soft = timbre.note_partials(loud / 10, note, [2.0], np.random.default_rng(seed)) - loud / 10
            self.assertAlmostEqual(np.max(np.abs(soft)) * 10, np.max(np.abs(added)), delta=1e-3)
            self.assertEqual(np.max(np.abs(added[:RATE])), 0.0)
            self.assertLess(abs(attack(added) - 1.0), 0.005)
            peak_db = 20 * np.log10(np.max(np.abs(added)))
            low, high = timbre.NOTE_PARTIAL_DB
            self.assertTrue(low - 1.5 < peak_db < high + 1.5, (seed, peak_db))
        self.assertGreater(tried, 0)


class ScheduleTest(unittest.TestCase):
    def test_warm_restart_runs_its_own_cosine(self):
        from train import learning_rate
        cases = [(0, 6000, 0, 1e-3 + 1e-5), (3000, 6000, 0, 5e-4 + 1e-5), (6000, 6000, 0, 1e-5),
                 (126000, 130000, 126000, 1e-3 + 1e-5), (128000, 130000, 126000, 5e-4 + 1e-5),
                 (131000, 130000, 126000, 1e-5)]
        for step, steps, start, want in cases:
            self.assertAlmostEqual(learning_rate(1e-3, step, steps, start), want, places=9)


class BreakdownTest(unittest.TestCase):
    def labels(self):
        # A held C major chord at 1 s (sounding 3 s, pedal down), a short melody note at
        # 5 s without pedal, and a bass note at 6 s.
        onset = np.array([1.0, 1.01, 1.02, 5.0, 6.0])
        return {"onset": onset, "sound_offset": np.array([4.0, 4.0, 4.0, 5.3, 6.5]),
                "pitch": np.array([60, 64, 67, 72, 28]), "velocity": np.array([90, 70, 20, 10, 50]),
                "duration": np.float64(8.0),
                "pedal": np.array([[0.9, 1.0], [4.0, 0.0]])}

    def test_passages(self):
        labels = self.labels()
        self.assertEqual(breakdown.sustained_chord_intervals(labels), [(0.95, 4.0)])
        self.assertEqual(breakdown.pedal_intervals(labels), [(0.85, 4.0)])
        self.assertEqual([breakdown.register_of(k) for k in (21, 35, 36, 83, 108)],
                         ["A0-B1", "A0-B1", "C2-B3", "C4-B5", "C6-C8"])

    def test_extra_notes_count_where_they_sound(self):
        labels = self.labels()
        # The chord found, a harmonic of it (C6 at 2 s) added, the melody found at p 0.55,
        # the bass missed.
        notes = [(60 - 21, 1.00, 0.9), (64 - 21, 1.02, 0.9), (67 - 21, 1.03, 0.8),
                 (84 - 21, 2.00, 0.58), (72 - 21, 5.01, 0.55)]
        tally = breakdown.Tally()
        breakdown.add_render(tally, "g", notes, labels, (0.5, 0.6))
        fig = {row: tally.figures(row) for row in tally.rows}
        cases = [("g all @0.5", 4 / 5, 4 / 5), ("g sustained chords @0.5", 3 / 4, 1.0),
                 ("g pedalled @0.5", 3 / 4, 1.0), ("g C6-C8 @0.5", 0.0, 0.0),
                 ("g A0-B1 @0.5", 0.0, 0.0), ("g C4-B5 @0.5", 1.0, 1.0),
                 ("g all @0.6", 1.0, 3 / 5), ("g sustained chords @0.6", 1.0, 1.0)]
        for row, p, r in cases:
            self.assertAlmostEqual(fig[row][0], p, msg=row)
            self.assertAlmostEqual(fig[row][1], r, msg=row)
        # Calibration: of the detections of 0.5-0.6, the one in the middle is real, the
        # one in the treble is not.
        self.assertEqual(tally.rows["g C4-B5 p0.5-0.6"][:2], [1, 1])
        self.assertEqual(tally.rows["g C6-C8 p0.5-0.6"][:2], [0, 1])
        # Recall by velocity, counted at the first threshold only: the soft melody note is found,
        # the bass of 50 is not.
        self.assertEqual(tally.rows["g velocity 1-15"][2:], [1, 1])
        self.assertEqual(tally.rows["g velocity 32-63"][2:], [0, 1])
        self.assertEqual(tally.rows["g velocity 64-127"][2:], [2, 2])

    def test_time_since_the_same_key(self):
        labels = {"onset": np.array([2.0, 0.0, 2.1, 1.0, 2.0]),
                  "pitch": np.array([60, 60, 60, 62, 62])}
        gap = breakdown.seconds_since_same_key(labels)
        np.testing.assert_allclose(gap, [2.0, np.inf, 0.1, np.inf, 1.0])


if __name__ == "__main__":
    unittest.main()
