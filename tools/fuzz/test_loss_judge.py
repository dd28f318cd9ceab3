"""The judgements of the mutation tool (loss, two programs compared, a decode held to
another decoder's), on level tracks of a made-up piece, and where its damage kinds fall."""
import random
import unittest

import numpy

import loss_compare
import loss_damage
import loss_forms
import loss_judge
import loss_repeat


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

    def test_a_damaged_file_differs_where_b_reads_less_music_or_another_length(self):
        mid = len(SOURCE) // 2
        source = {"code": 0, "ms": 6000, "said": [], "levels": SOURCE}

        def run(code=0, ms=6000, said=(), levels=SOURCE):
            return {"code": code, "ms": ms, "said": list(said), "levels": levels}
        told = ["The file is damaged in the middle of its stream."]
        later = silenced(SOURCE, mid, mid + 60)
        cases = [
            # (what, run of A, run of B, what the row says or None)
            ("the same", run(), run(), None),
            # Rules may tell more: words and exit alone are no row.
            ("told by B, read alike", run(), run(1, said=told), None),
            ("read on by B, where A stopped", run(ms=3000, levels=SOURCE[:mid]), run(),
             "longer"),
            ("B stops at the damage", run(), run(1, 3000, told, SOURCE[:mid]),
             "less music, shorter"),
            # Its music silenced: the same length, less of the song.
            ("B silences what A read", run(), run(levels=later), "less music"),
            # A repeat read once where A read it twice: the same music, a shorter length.
            ("a repeat read once by B", run(ms=7000, levels=numpy.concatenate(
                [SOURCE[:mid], SOURCE[mid - 100:]])), run(), "shorter"),
            ("refused by B", run(), run(1, None, told, None), "less music, no length"),
            ("within a tenth of a second", run(), run(ms=6080), None),
        ]
        for what, a, b, expected in cases:
            with self.subTest(what):
                found = loss_compare.damaged_differences(a, b, source)
                self.assertEqual(found and found[3], expected)

    def test_a_tail_that_differs_as_its_whole_file_does_is_folded_into_its_row(self):
        cut = ("0 / 1", "20000 / 20000", "", "nothing // The file ends after 20.0 s.")
        other = ("0 / 1", "20000 / 20000", "", "nothing // The rest is missing.")
        found = [
            ("pipe.avi", "whole", None, cut), ("pipe.avi + ID3v1", "tail", "pipe.avi", cut),
            ("pipe.avi + APEv2", "tail", "pipe.avi", cut),
            ("pipe.avi + TAG+", "tail", "pipe.avi", other),
            # A whole file read alike whose tail is told: the tail's own row.
            ("raw.ac3", "whole", None, None), ("raw.ac3 + 64 KiB", "tail", "raw.ac3", other),
            ("raw.ac3 + ID3v1", "tail", "raw.ac3", None),
        ]
        self.assertEqual(loss_compare.folded(found), [
            ("pipe.avi (and with 2 tails alike)", cut), ("pipe.avi + TAG+", other),
            ("raw.ac3 + 64 KiB", other)])

    def test_the_tails_copies_and_taggers_leave(self):
        id3v1 = loss_damage.id3v1_tag()
        for length in (100000, 65536, 32768 * 3):
            tails = dict(loss_compare.tails("mp3", length))
            with self.subTest("rounded up", length=length):
                for block in (32, 64):
                    zeros = tails.get("zeros to a %d KiB block" % block)
                    # None where the file already ends on a block.
                    if length % (block * 1024):
                        self.assertEqual(zeros, bytes(len(zeros)))
                        self.assertEqual((length + len(zeros)) % (block * 1024), 0)
                    else:
                        self.assertIsNone(zeros)
        tails = dict(loss_compare.tails("mp3", 1000))
        extended = tails["TAG+ and ID3v1"]
        self.assertEqual((extended[:4], len(extended), extended[227:]), (b"TAG+", 355, id3v1))
        self.assertEqual(tails["ID3v1 after 12 KiB of zeros"], bytes(12288) + id3v1)

    def test_the_damage_compare_mode_adds_falls_on_whole_pieces(self):
        piece = loss_damage.BLOCK_OF_DOWNLOAD
        data = bytes(range(1, 256)) * 1000  # no zero byte, 249 KB
        pieces = range(0, len(data), piece)
        zeroed = [at for at in pieces if loss_compare.piece_zeroed(data)[at:at + piece] !=
                  data[at:at + piece]]
        self.assertEqual(zeroed, [len(data) // 2 // piece * piece])
        third = loss_compare.every_third_zeroed(data)
        self.assertEqual([at for at in pieces if third[at:at + piece] != data[at:at + piece]],
                         [at for at in pieces if at % (3 * piece) == piece and
                          at + piece <= len(data)])
        self.assertTrue(all(third[at:at + piece] == bytes(piece) for at in pieces
                            if at % (3 * piece) == piece and at + piece <= len(data)))
        twice = loss_compare.piece_twice(data)
        at = zeroed[0]
        self.assertEqual(twice, data[:at + piece] + data[at:at + piece] + data[at + piece:])
        for damage in (loss_compare.piece_zeroed, loss_compare.every_third_zeroed,
                       loss_compare.piece_twice):
            with self.subTest("a file of fewer than three pieces", damage=damage.__name__):
                self.assertIsNone(damage(data[:2 * piece]))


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


    def test_a_download_made_at_full_size_stops_anywhere_even_in_a_header(self):
        """Zeros from a point to the end: a random byte, a piece boundary, or 1-3 bytes into a
        unit the walk found, where a header was begun and left unfinished."""
        plain = bytes(range(1, 256)) * 1024
        frames = list(range(0, len(plain), 417))  # a frame every 417 bytes
        where = set()
        for seed in range(30):
            damaged, recipe = loss_damage.preallocated(plain, frames, random.Random(seed))
            at = len(damaged.rstrip(b"\0"))
            with self.subTest(recipe):
                self.assertEqual(len(damaged), len(plain))
                self.assertEqual(damaged[:at], plain[:at])
                into = at - max(f for f in frames if f <= at)
                if "bytes into the unit" in recipe:
                    self.assertIn(into, (1, 2, 3))
                    where.add("in a header")
                elif "16 KiB boundary" in recipe:
                    self.assertEqual(at % loss_damage.BLOCK_OF_DOWNLOAD, 0)
                    where.add("a piece boundary")
                else:
                    where.add("anywhere")
        self.assertEqual(where, {"in a header", "a piece boundary", "anywhere"})


    def test_a_copys_or_taggers_tail_keeps_the_whole_file_before_it(self):
        plain = bytes(range(1, 256)) * 400
        tails = dict(loss_damage.copy_tails(len(plain)))
        for seed in range(8):
            damaged, recipe = loss_damage.copy_tail(plain, [], random.Random(seed))
            with self.subTest(recipe):
                self.assertEqual(damaged[:len(plain)], plain)
                self.assertIn(damaged[len(plain):], tails.values())
        # Nothing is lost to it: a run told damaged is a false alarm.
        self.assertIn("a copy's or tagger's tail", loss_damage.NOTHING_LOST)
        self.assertIn("a copy's or tagger's tail", [k[0] for k in loss_damage.KINDS])


class RepeatedRuns(unittest.TestCase):
    def test_runs_of_one_file_differ_by_exit_words_or_length(self):
        whole = (0, (), 12016)
        cases = [
            # (what, the runs' outcomes, the distinct ones)
            ("five alike", [whole] * 5, []),
            ("one run of hours", [whole, whole, (1, ("without 8386.2 s",), 8400000), whole,
                                  whole], [whole, (1, ("without 8386.2 s",), 8400000)]),
            ("the same length, other words", [whole, (0, ("damaged",), 12016)],
             [whole, (0, ("damaged",), 12016)]),
            ("a hang among them", [whole, (None, (), None)], [whole, (None, (), None)]),
            ("one run", [whole], []),
        ]
        for what, outcomes, distinct in cases:
            with self.subTest(what):
                self.assertEqual(loss_repeat.differing(outcomes), distinct)
        line = loss_repeat.describe([whole, whole, (1, ("without 8386.2 s",), 8400000)])
        self.assertEqual(line, "2 of 3: exit 0, 12016 ms, nothing said; 1 of 3: exit 1, "
                               "8400000 ms, without 8386.2 s")

    def test_a_run_is_measured_by_wait4_with_the_children_it_waited_for(self):
        env = {"PATH": "/usr/bin:/bin"}
        grow = "import sys; b = b'x' * (64 << 20); sys.stdout.write('AUDIO_LENGTH=1 ms')"
        code, out, _, peak = loss_repeat.run_measured(
            env, ["/usr/bin/python3", "-c", "import subprocess, sys; sys.exit(subprocess.run("
                  "['/usr/bin/python3', '-c', %r]).returncode + 3)" % grow], 60)
        self.assertEqual((code, out), (3, "AUDIO_LENGTH=1 ms"))
        self.assertGreater(peak, 64)
        code, _, _, _ = loss_repeat.run_measured(env, ["/bin/sleep", "30"], 0.2)
        self.assertIsNone(code)

    def test_a_run_is_not_charged_with_the_tools_own_memory(self):
        # A child inherits its parent's high-water mark across fork and exec; the tool holds
        # many files, so a small program measured straight from it would seem to peak there.
        held = bytearray(256 << 20)
        held[::4096] = b"x" * len(held[::4096])
        env = {"PATH": "/usr/bin:/bin"}
        code, _, _, peak = loss_repeat.run_measured(env, ["/bin/true"], 60)
        self.assertEqual(code, 0)
        self.assertLess(peak, 64)
        code, _, _, _ = loss_repeat.run_measured(
            env, ["/usr/bin/python3", "-c", "import os; os.kill(os.getpid(), 9)"], 60)
        self.assertEqual(code, -9)
        del held


def packets(count, size):
    """TS packets (188 bytes) or M2TS packets (a 4-byte time, then the packet), numbered."""
    return b"".join(bytes(size - 188) + bytes([0x47, k & 0xFF]) + bytes(186)
                    for k in range(count))


class WritersForms(unittest.TestCase):
    def test_a_command_gets_our_source_and_output_where_it_names_s_and_o(self):
        cases = [
            ("sox S -e u-law O", "sox /w/song.wav -e u-law /w/out.au"),
            ("speexenc -w --quiet S_16k.wav O", "speexenc -w --quiet /w/song.wav_16k.wav /w/out.au"),
            ("gst-launch-1.0 -q filesrc location=S ! wavparse ! filesink location=O",
             "gst-launch-1.0 -q filesrc location=/w/song.wav ! wavparse ! filesink "
             "location=/w/out.au"),
            ("ffmpeg -i S -f avi - > O", "ffmpeg -i /w/song.wav -f avi - > /w/out.au"),
            # Other capitals and words that hold an S or an O stay as they are.
            ("speexenc --comment ARTIST=Someone --title \"A Song\" S O",
             "speexenc --comment ARTIST=Someone --title \"A Song\" /w/song.wav /w/out.au"),
            ("d=$(mktemp -d); cat $d/s*.ts > O", "d=$(mktemp -d); cat $d/s*.ts > /w/out.au"),
        ]
        for command, filled in cases:
            with self.subTest(command):
                self.assertEqual(loss_forms.filled(command, "/w/song.wav", "/w/out.au"), filled)
        for path in ("/w/a b.wav", "/w/$(rm -rf ~).wav", "/w/a;b.wav"):
            with self.subTest("a path the shell would read", path=path):
                with self.assertRaises(ValueError):
                    loss_forms.filled("sox S O", path, "/w/out.au")

    def test_captures_and_splits_end_on_packet_boundaries(self):
        for size in (188, 192):
            data = packets(1000, size)
            with self.subTest("capture", size=size):
                capture = loss_forms.captured(data)
                self.assertEqual(len(capture) % size, 0)
                self.assertEqual(capture[size - 188], 0x47)
                self.assertIn(capture, data)
                self.assertTrue(0 < len(capture) < len(data) - 2 * size)
                self.assertNotEqual(capture[:size], data[:size])
                self.assertNotEqual(capture[-size:], data[-size:])
            with self.subTest("split", size=size):
                parts = loss_forms.split_parts(data)
                self.assertEqual(b"".join(parts), data)
                self.assertEqual(len(parts), 3)
                self.assertTrue(all(len(p) % size == 0 and p[size - 188] == 0x47 for p in parts))
        self.assertIsNone(loss_forms.captured(b"RIFF" + bytes(4000)))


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
