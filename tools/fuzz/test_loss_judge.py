"""The judgements of the mutation tool (loss, two programs compared, a decode held to
another decoder's), on level tracks of a made-up piece, and where its damage kinds fall."""
import random
import unittest

import numpy

import loss_compare
import loss_damage
import loss_judge


def piece(seconds=6.0, seed=5):
    """Phrases of notes that start at random and decay, each ended by a rest of silence."""
    rng = random.Random(seed)
    windows = int(seconds * 100)
    amplitude = numpy.full(windows, 1e-7)
    at = 0
    while at < windows:
        phrase = min(windows, at + rng.randint(80, 160))
        while at < phrase:
            decay = numpy.exp(-numpy.arange(phrase - at) / rng.uniform(10, 40))
            amplitude[at:phrase] += rng.uniform(0.05, 0.5) * decay
            at += rng.randint(15, 60)
        at = phrase + rng.randint(20, 40)
    return numpy.maximum(20 * numpy.log10(amplitude), -120.0)


SOURCE = piece()
OTHER = piece(4.0, seed=9)
# A phrase played three times: its music fits three places alike.
REPEATED = numpy.tile(piece(1.5, seed=3), 3)


def silenced(track, first, last):
    track = track.copy()
    track[first:last] = -120.0
    return track


def without(track, first, last):
    return numpy.concatenate([track[:first], track[last:]])


def gap(track, at, windows):
    """Silence put in before window at: nothing lost, what follows comes later."""
    return numpy.concatenate([track[:at], numpy.full(windows, -120.0), track[at:]])


class LossJudgement(unittest.TestCase):
    def test_runs_are_judged_by_what_they_kept(self):
        mid = len(SOURCE) // 2
        cases = [
            # (what, exit, said, source ms, kept ms, source track, kept track, verdict)
            ("undamaged", 0, [], 6000, 6000, SOURCE, SOURCE, "whole"),
            ("half a second silenced", 0, [], 6000, 6000, SOURCE, silenced(SOURCE, mid, mid + 50),
             "silent loss"),
            ("a twentieth silenced", 0, [], 6000, 6000, SOURCE, silenced(SOURCE, mid, mid + 5),
             "whole"),
            ("half a second passed over", 0, [], 6000, 5500, SOURCE,
             without(SOURCE, mid, mid + 50), "silent loss"),
            # Silence where the source has sound, after a stretch passed over: judged at the
            # place the music it holds stood, past the stretch.
            ("silenced after a stretch passed over", 0, [], 6000, 5950, SOURCE,
             silenced(without(SOURCE, 100, 105), mid, mid + 30), "silent loss"),
            ("two runs swapped", 0, [], 6000, 6000, SOURCE,
             numpy.concatenate([SOURCE[:mid], SOURCE[mid + 40:mid + 80], SOURCE[mid:mid + 40],
                                SOURCE[mid + 80:]]), "whole"),
            ("a run read twice", 0, [], 6000, 7000, SOURCE,
             numpy.concatenate([SOURCE[:mid], SOURCE[mid - 100:]]), "whole"),
            ("two songs joined, both read", 0, [], 10000, 10000,
             numpy.concatenate([SOURCE, OTHER]), numpy.concatenate([SOURCE, OTHER]), "whole"),
            ("two songs joined, the second left out", 0, [], 10000, 6000,
             numpy.concatenate([SOURCE, OTHER]), SOURCE, "silent loss"),
            ("shorter by its length alone", 0, [], 6000, 5800, SOURCE, SOURCE, "silent loss"),
            ("cut and told", 1, ["The file ends after 3.0 s of the 6.0 s it announces."], 6000,
             3000, SOURCE, None, "told"),
            ("said with exit 0", 0, ["a reason"], 6000, 3000, SOURCE, None, "told"),
        ]
        for what, code, said, source_ms, kept_ms, source, kept, verdict in cases:
            with self.subTest(what):
                self.assertEqual(
                    loss_judge.judge(code, said, source_ms, kept_ms, source, kept)[0], verdict)

    def test_a_file_that_holds_all_its_music_told_damaged_is_a_false_alarm(self):
        # Tags after a whole file: some readers decode their bytes as a moment of noise.
        noise_after = numpy.concatenate([SOURCE, numpy.full(3, -30.0)])
        cases = [
            # (what, exit, said, kept ms, kept track, verdict)
            ("read whole", 0, [], 6000, SOURCE, "whole"),
            ("read whole, the tag as noise", 0, [], 6030, noise_after, "whole"),
            ("told damaged", 0, ["The file is damaged."], 6000, None, "told, though whole"),
            ("refused", 1, ["The file is damaged."], None, None, "told, though whole"),
            ("read short", 0, [], 5000, without(SOURCE, 0, 100), "silent loss"),
        ]
        for what, code, said, kept_ms, kept, verdict in cases:
            with self.subTest(what):
                self.assertEqual(loss_judge.judge(code, said, 6000, kept_ms, SOURCE, kept,
                                                  holds_all=True)[0], verdict)

    def test_the_seconds_lost_are_those_silenced_where_the_source_sounds(self):
        mid = len(SOURCE) // 2
        loud = loss_judge.sounding(SOURCE)
        cases = [
            ("silenced", silenced(SOURCE, mid, mid + 80), loud[mid:mid + 80].sum() / 100.0),
            ("silenced after a stretch passed over",
             silenced(without(SOURCE, 100, 150), mid, mid + 80),
             loud[mid + 50:mid + 130].sum() / 100.0),
            ("silenced after a run read twice",
             silenced(numpy.concatenate([SOURCE[:200], SOURCE[100:]]), mid, mid + 80),
             loud[mid - 100:mid - 20].sum() / 100.0),
            ("passed over, nothing silent", without(SOURCE, mid, mid + 80), 0.0),
            # Each rest of the piece comes half a second early, where the source sounds.
            ("passed over, its rests kept", without(SOURCE, 100, 150), 0.0),
            ("two runs swapped", numpy.concatenate([SOURCE[:mid], SOURCE[mid + 40:mid + 80],
                                                    SOURCE[mid:mid + 40], SOURCE[mid + 80:]]),
             0.0),
            # A silent stretch keeps the place of the music before it: it is not moved to where
            # a stretch passed over after it would line it up with a rest of the source.
            ("silenced before a stretch passed over", silenced(without(SOURCE, 101, 108), 27, 78),
             loud[27:78].sum() / 100.0),
            ("passed over after a stretch silenced", without(silenced(SOURCE, 62, 93), 112, 156),
             loud[62:93].sum() / 100.0),
        ]
        for what, kept, lost in cases:
            with self.subTest(what):
                self.assertAlmostEqual(loss_judge.lost_by_content(SOURCE, kept), lost, delta=0.05)

    def test_silence_fits_any_rest_and_moves_no_music(self):
        """Silence put in, then music silenced, in a phrase played three times: silence says
        nothing of its place, so the music after it keeps the place it has, and the stretch
        silenced is judged there, not at a rest of another time through the phrase."""
        loud = loss_judge.sounding(REPEATED)
        cases = [
            # (what, kept track, the source's windows silenced)
            ("silenced after the gap, its first time through", silenced(gap(REPEATED, 143, 76), 187, 333),
             (143, 257)),
            ("silenced after the gap, its second time through", silenced(gap(REPEATED, 139, 78), 322, 461),
             (244, 383)),
            ("silenced on into the gap", silenced(gap(REPEATED, 241, 74), 122, 270), (122, 241)),
        ]
        for what, kept, (first, last) in cases:
            with self.subTest(what):
                self.assertAlmostEqual(loss_judge.lost_by_content(REPEATED, kept),
                                       loud[first:last].sum() / 100.0, delta=0.05)


class TwoProgramsCompared(unittest.TestCase):
    def test_a_file_differs_by_its_exit_words_length_or_windows_silenced(self):
        mid = len(SOURCE) // 2

        def run(code=0, ms=6000, said=(), levels=SOURCE):
            return {"code": code, "ms": ms, "said": list(said), "levels": levels}
        cases = [
            # (what, run of A, run of B, what differs: exit, length, windows down, words)
            ("the same", run(), run(), None),
            ("refused by B", run(), run(1, None, ["The file is damaged."], None),
             ("0 / 1", "6000 / -", "", "nothing // The file is damaged.")),
            ("told by A, read quietly by B", run(said=["Damaged."]), run(),
             ("0 / 0", "6000 / 6000", "", "Damaged. // nothing")),
            ("a window longer", run(), run(ms=6010), ("0 / 0", "6000 / 6010", "", "")),
            ("half a second silenced in B", run(), run(levels=silenced(SOURCE, mid, mid + 50)),
             ("0 / 0", "6000 / 6000",
              "0 / %d" % loss_judge.sounding(SOURCE)[mid:mid + 50].sum(), "")),
            # Quieter by less than 20 dB, or silent where the other is silent too: no window.
            ("10 dB quieter in A", run(levels=SOURCE - 10.0), run(), None),
            ("a rest of the source silenced", run(),
             run(levels=numpy.where(loss_judge.sounding(SOURCE), SOURCE, -120.0)), None),
        ]
        for what, a, b, expected in cases:
            with self.subTest(what):
                self.assertEqual(loss_compare.differences(a, b), expected)


class ShareRead(unittest.TestCase):
    def test_what_a_run_read_is_its_length_up_to_the_songs_less_what_came_out_silent(self):
        mid = len(SOURCE) // 2
        loud = loss_judge.sounding(SOURCE)
        cases = [
            # (what, kept ms, kept track, seconds read)
            ("all of it", 6000, SOURCE, 6.0),
            ("its first half", 3000, SOURCE[:mid], 3.0),
            ("half a second silenced", 6000, silenced(SOURCE, mid, mid + 50),
             6.0 - loud[mid:mid + 50].sum() / 100.0),
            # A run read twice reads no more of the song than the song holds.
            ("a run read twice", 7000, numpy.concatenate([SOURCE[:mid], SOURCE[mid - 100:]]),
             6.0),
            ("refused", None, None, 0.0),
            ("no length", -1, None, 0.0),
            ("a length without a level track", 4000, None, 4.0),
        ]
        for what, kept_ms, kept, read in cases:
            with self.subTest(what):
                self.assertAlmostEqual(loss_judge.seconds_read(6000, kept_ms, SOURCE, kept),
                                       read, delta=0.05)


def transport_stream(packets):
    """Packets of one PID, each 188 bytes; every tenth with an adaptation field and a clock."""
    data = bytearray()
    for k in range(packets):
        head = bytes([0x47, 0x41, 0x00, 0x10 | (k & 15)])
        if k % 10 == 0:
            head = bytes([0x47, 0x41, 0x00, 0x30 | (k & 15), 7, 0x10]) + bytes(6)
        data += head + bytes([0xAA]) * (188 - len(head))
    return bytes(data)


class DamageKinds(unittest.TestCase):
    def test_what_each_kind_changes_lies_where_its_recipe_says(self):
        rng = random.Random(7)
        plain = bytes(range(256)) * 1024  # 256 KiB, no byte zero but one in 256
        ts = transport_stream(1000)
        piece = loss_damage.BLOCK_OF_DOWNLOAD
        for seed in range(12):
            rng.seed(seed)
            with self.subTest("missing pieces", seed=seed):
                damaged, _ = loss_damage.missing_pieces(plain, [], rng)
                self.assertEqual(len(damaged), len(plain))
                changed = [at for at in range(0, len(plain), piece)
                           if damaged[at:at + piece] != plain[at:at + piece]]
                self.assertTrue(changed)
                for at in changed:
                    self.assertEqual(damaged[at:at + piece], bytes(piece))
                # One piece, or every third from one of the first three.
                if len(changed) > 1:
                    self.assertEqual({b - a for a, b in zip(changed, changed[1:])}, {3 * piece})
            with self.subTest("a range in the middle", seed=seed):
                at, size = loss_damage.middle_range(plain, rng)
                self.assertEqual(at % piece, 0)
                self.assertGreaterEqual(at, len(plain) * 35 // 100)
                self.assertLessEqual(at + size, len(plain) * 65 // 100)
            with self.subTest("a header field of a transport stream", seed=seed):
                damaged, recipe = loss_damage.header_bit(ts, [], rng)
                flipped = [k for k in range(len(ts)) if damaged[k] != ts[k]]
                self.assertEqual(len(flipped), 1)
                offset = flipped[0] % 188
                # The three header bytes after the sync, or a clock's six.
                self.assertTrue(1 <= offset <= 3 or (flipped[0] // 188 % 10 == 0 and
                                                     6 <= offset <= 11), recipe)


class AtItsLevel(unittest.TestCase):
    def test_a_decode_is_held_against_another_decoders_of_the_same_file(self):
        mid = len(SOURCE) // 2
        loud = loss_judge.sounding(SOURCE)
        cases = [
            # (what, this decode's track, the other decoder's, seconds silenced)
            ("alike", SOURCE, SOURCE, 0.0),
            ("a few milliseconds later", numpy.concatenate([numpy.full(2, -120.0), SOURCE]),
             SOURCE, 0.0),
            ("6 dB quieter, as a downmix may be", SOURCE - 6.0, SOURCE, 0.0),
            ("half a second silenced", silenced(SOURCE, mid, mid + 50), SOURCE,
             loud[mid:mid + 50].sum() / 100.0),
            # A song joined to itself after a pause: its music fits both halves.
            ("a song joined to itself after a pause",
             numpy.concatenate([SOURCE, numpy.full(150, -120.0), SOURCE[1:]]),
             numpy.concatenate([SOURCE, numpy.full(151, -120.0), SOURCE]), 0.0),
        ]
        for what, kept, reference, lost in cases:
            with self.subTest(what):
                self.assertAlmostEqual(loss_judge.seconds_silenced(kept, reference), lost,
                                       delta=0.05)

    def test_a_pause_in_the_sound_that_the_other_decoder_leaves_out_counts(self):
        # The levels cannot tell a pause put in from music lost: the source is left out, and
        # its line names it, rather than a loss passed.
        mid = len(SOURCE) // 2
        self.assertGreater(loss_judge.seconds_silenced(gap(SOURCE, mid, 50), SOURCE),
                           loss_judge.LOSS_S)
