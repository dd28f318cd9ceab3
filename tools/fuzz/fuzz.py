#!/usr/bin/env python3
"""Bounded mutation runs of every reader through the real program.

Makes one valid file per reader (audio of each codec, AIFF and M4A for the platform decoder's
helper process, project files of the current and the
previous version, MIDI, the English language file, Preferences.ini), then runs the program
on mutated copies: truncations, byte flips, extreme header and field values, structure-aware
edits of each format's own fields (WAV chunk sizes and form type, FLAC STREAMINFO, Ogg page
fields and lacing with the checksum kept valid, MIDI division, track lengths, varints and
tempos, project field lengths and values), and for the text formats deleted, doubled and
extreme tokens. Audio variants also run under other names (upper case, .aif, .m4a, .bin,
none). Seeds are fixed, so a run repeats.

Each run is judged: a success (exit 0), a clean error (exit 1 or 2 with a reason on
standard output), an error without a reason, a crash (a signal or a sanitizer report) or a
hang (no end within the time limit). Peak memory comes from wait4, each run started by
measured_start.py so that the tool's own memory is not counted. Reproducers of every crash,
hang, unexplained error, run above the memory limit and run whose platform-decoder helper
failed (crashed, ran out of memory or time, sent no valid stream) are kept.

    python3 tools/fuzz/fuzz.py --program build-fuzz/bin/partivox --variants 300

With --loss it judges loss instead (loss_run.py): files of every reader made from the demo
recording by the encoders real files come from, damaged as real files are (cuts, flipped bits,
holes, repeated and swapped runs, joins, stray bytes, what broken downloads leave, missing
pieces, ranges missing, doubled or zeroed in the middle, flipped container fields, tags), each
judged whole, told or a silent loss against the undamaged file's length and levels
(decodeaudio --levels, beside the program unless --decodeaudio names it), and the share of the
song each row read beside what ffmpeg decodes ("read on"). With --against, each silent loss
also runs through that program, and the lines say which it told. Damaged files of FLV, AVI,
ASF, Matroska, MP4 and TS run five times, and files whose runs differ are reported; every run
is held to a peak memory (--run-memory-mb, from wait4). A quick set by default, --full for
the long one:

    python3 tools/fuzz/fuzz.py --loss --full --program build/bin/partivox --jobs 6

With --compare, every undamaged source whose writers this machine has and the forms of the
writers' list (shared/writers/forms.py beside the checkout, or --forms) with the captures,
splits, pipe writes and renamed MP3s made of them (loss_forms.py), and the same with the tails
taggers and copies leave (tags, zeros, zeros to a 32 or 64 KiB block, a free box, a Void
element), run through both programs, and each file whose runs differ in exit code, words,
length or windows 20 dB down (decodeaudio --levels beside each program) is printed; with
--damaged, each whole file also with a 16 KiB piece zeroed, every third zeroed and 16 KiB
written twice, printed where --against reads less music or another length. Ready to paste in
a note (loss_compare.py):

    python3 tools/fuzz/fuzz.py --compare --damaged --program OLD/build/bin/partivox \\
        --against build/bin/partivox --jobs 6

Not part of the test suite: it takes minutes, and its figures go in docs/hostile-files.md.
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import wave
import math

import loss_repeat

# Lines the program prints on its way that are not reasons.
PROGRESS = re.compile(r"^(Using internal audio decoder|Using OS audio libs|AUDIO_LENGTH=.*|"
                      r"Warning: could not find input file .*|)$")
SANITIZER = re.compile(r"ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|"
                       r"ThreadSanitizer|AddressSanitizer:DEADLYSIGNAL")
# What the program writes on standard error when the platform decoder's helper failed.
HELPER_FAILED = re.compile(r"^partivox-decode (crashed|ended with|took longer|sent)", re.M)
EXTREMES = [0, 1, 16, 0x7F, 0xFF, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF]


def sine_wav(path, rate=22050, seconds=1.0, channels=1):
    frames = int(rate * seconds)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        data = bytearray()
        for i in range(frames):
            t = i / rate
            v = int(8000 * math.sin(2 * math.pi * 262 * t) * math.exp(-3 * (t % 0.5)))
            data += struct.pack("<h", v) * channels
        w.writeframes(bytes(data))


def midi_file():
    track = b""
    for key in (60, 64, 67, 72):
        track += bytes([0x00, 0x90, key, 80]) + bytes([0x83, 0x60, 0x80, key, 0])
    track += b"\x00\xff\x2f\x00"
    return (b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk" +
            struct.pack(">I", len(track)) + track)


def preferences_ini():
    return ("[General]\nvolume=60\nthread_count=2\noctave_shift=0\nsemitone_shift=2\n"
            "lowest_note_idx=3\nhighest_note_idx=80\nsmallest_notes_per_quarter=8\nfrets=19\n"
            "string_keys=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\vQList<int>\\0\\0\\0\\0\\x3\\0\\0\\0+"
            "\\0\\0\\0&\\0\\0\\0\\\")\n"
            "mainWindowGeometry=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3\\0\\0)\n"
            "recent_files=/a/one.pvxd, /b/two.pvxd\nlanguage_string=English\n"
            "midi_instrument=40\nmidi_tempo=2\nui_scale_factor=1.5\n").encode()


def ogg_crc(page):
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def ogg_pages(data):
    """(offset, length) of every whole Ogg page."""
    pages, at = [], 0
    while at + 27 <= len(data) and data[at:at + 4] == b"OggS":
        count = data[at + 26]
        if at + 27 + count > len(data):
            break
        length = 27 + count + sum(data[at + 27:at + 27 + count])
        pages.append((at, min(length, len(data) - at)))
        at += length
    return pages


def tagged_fields(data):
    """(offset, tag, length) of the top-level fields of a project file: tag u16, length u32."""
    fields, at = [], 0
    while at + 6 <= len(data):
        tag, length = struct.unpack(">HI", bytes(data[at:at + 6]))
        fields.append((at, tag, length))
        if length > len(data) - at - 6:
            break
        at += 6 + length
    return fields


def put(data, at, value, width, order):
    if at + width <= len(data):
        fmt = order + {1: "B", 2: "H", 4: "I", 8: "Q"}[width]
        data[at:at + width] = struct.pack(fmt, value & ((1 << (8 * width)) - 1))


def structured(reader, data, rng):
    """One header field, chunk or block length, lacing value or varint of the reader's own
    layout set to an extreme value; Ogg pages keep a valid checksum."""
    value = rng.choice(EXTREMES + [2, 3, 65, 255, 4000, 3999, 1536001])
    if reader == "audio wav":
        at, width = rng.choice([(4, 4), (8, 4), (16, 4), (20, 2), (22, 2), (24, 4), (28, 4),
                                (32, 2), (34, 2), (40, 4)])
        if at == 8:
            data[8 + rng.randrange(4)] ^= 1 << rng.randrange(8)  # the form type
        else:
            put(data, at, value, width, "<")
        return "structured wav"
    if reader == "audio flac":
        # STREAMINFO: block sizes, frame sizes, then rate (20 bits), channels, depth, total.
        at, width = rng.choice([(8, 2), (10, 2), (12, 2), (15, 2), (18, 4), (21, 1), (22, 4),
                                (4, 4)])
        put(data, at, value, width, ">")
        return "structured flac"
    if reader in ("audio ogg", "audio opus"):
        pages = ogg_pages(data)
        if not pages:
            return "structured ogg"
        at, length = rng.choice(pages[:4] if rng.random() < 0.7 else pages)
        field = rng.choice(["version", "type", "granule", "segments", "lacing", "body"])
        if field == "version":
            data[at + 4] = value & 0xFF
        elif field == "type":
            data[at + 5] = rng.choice([0, 1, 2, 4, 6, 0xFF])
        elif field == "granule":
            put(data, at + 6, rng.choice([0, 1, 2 ** 63 - 1, 2 ** 64 - 1, 2 ** 32]), 8, "<")
        elif field == "segments":
            data[at + 26] = value & 0xFF
        elif field == "lacing" and data[at + 26]:
            data[at + 27 + rng.randrange(data[at + 26])] = value & 0xFF
        else:
            # The identification header's rate and channels sit early in the first body.
            body = at + 27 + data[at + 26]
            put(data, body + rng.randrange(max(1, min(32, length - 27))), value,
                rng.choice([1, 2, 4]), "<")
        page = bytearray(data[at:at + length])
        if len(page) >= 26:
            page[22:26] = b"\0\0\0\0"
            data[at + 22:at + 26] = struct.pack("<I", ogg_crc(page))
        return "structured ogg"
    if reader == "midi":
        choice = rng.choice(["division", "format", "tracks", "track length", "varint", "tempo"])
        if choice == "division":
            put(data, 12, value, 2, ">")
        elif choice == "format":
            put(data, 8, value, 2, ">")
        elif choice == "tracks":
            put(data, 10, value, 2, ">")
        elif choice == "track length":
            put(data, 18, value, 4, ">")
        elif choice == "varint":
            at = 22 + 4 * rng.randrange(4)  # the delta before a note event
            data[at:at + 1] = rng.choice([b"\xff\xff\xff\x7f", b"\x9f\xff\xff\x7f",
                                          b"\x81\x80\x80\x00", b"\xff\xff\xff\xff\x7f"])
        else:
            tempo = rng.choice([0, 1, 0xFFFFFF, 500000, 0x7FFFFF])
            data[22:22] = b"\x00\xff\x51\x03" + struct.pack(">I", tempo)[1:]
        return "structured midi"
    if reader.startswith("project"):
        fields = tagged_fields(data)
        if not fields:
            return "structured project"
        at, tag, length = rng.choice(fields)
        if rng.random() < 0.4:
            put(data, at + 2, value, 4, ">")  # the field's length
        elif length:
            put(data, at + 6 + rng.randrange(length), value, rng.choice([1, 4, 8]), ">")
        return "structured project"
    return None


# Names an audio file is given besides its own: our decoders must know it by its content.
RENAMES = [".WAV", ".OGG", ".aif", ".m4a", ".bin", ".Flac", ""]


def mutate(data, rng, text, reader=""):
    if not text and data and rng.random() < 0.35:
        data = bytearray(data)
        kind = structured(reader, data, rng)
        if kind:
            return bytes(data), kind
        data = bytes(data)
    return plain_mutation(data, rng, text)


def plain_mutation(data, rng, text):
    data = bytearray(data)
    kind = rng.choice(["truncate", "flip", "extreme", "extreme", "splice"] +
                      (["token", "token", "token"] if text else []))
    if not data:
        return bytes(data), kind
    if kind == "truncate":
        return bytes(data[:rng.randrange(len(data))]), kind
    if kind == "flip":
        for _ in range(rng.randint(1, 8)):
            data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
        return bytes(data), kind
    if kind == "extreme":
        # Header fields sit near the start: prefer them.
        limit = min(len(data), rng.choice([64, 256, len(data)]))
        at = rng.randrange(max(1, limit - 3))
        width = rng.choice([1, 2, 4])
        value = rng.choice(EXTREMES) & ((1 << (8 * width)) - 1)
        order = rng.choice("<>")
        fmt = order + {1: "B", 2: "H", 4: "I"}[width]
        data[at:at + width] = struct.pack(fmt, value)[:len(data) - at]
        return bytes(data), kind
    if kind == "splice":
        a = rng.randrange(len(data))
        b = min(len(data), a + rng.randint(1, 64))
        if rng.random() < 0.5:
            del data[a:b]
        else:
            data[a:a] = data[a:b] * rng.randint(1, 4)
        return bytes(data), kind
    # token: a number in the text made extreme, or a line dropped or doubled
    s = data.decode("utf-8", "replace")
    numbers = list(re.finditer(r"-?\d+", s))
    if numbers and rng.random() < 0.6:
        m = rng.choice(numbers)
        repl = str(rng.choice([0, -1, 2147483647, -2147483648, 4294967295, 10 ** 12]))
        s = s[:m.start()] + repl + s[m.end():]
    else:
        lines = s.split("\n")
        i = rng.randrange(len(lines))
        if rng.random() < 0.5:
            del lines[i]
        else:
            lines.insert(i, lines[i] * rng.randint(2, 50))
        s = "\n".join(lines)
    return s.encode("utf-8", "replace"), kind


class Runner:
    def __init__(self, args):
        self.args = args
        self.program = os.path.abspath(args.program)
        self.work = tempfile.mkdtemp(prefix="partivox-fuzz-")
        self.keep = os.path.abspath(args.keep)
        os.makedirs(self.keep, exist_ok=True)

    def env(self, home):
        env = {"HOME": home, "XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
               "XDG_CACHE_HOME": home + "/cache", "TMPDIR": home + "/tmp",
               "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "QT_QPA_PLATFORM": "offscreen",
               # Leaks are checked by a run of their own (docs/testing.md); full stacks for the
               # suppressions would make every allocation here several times slower.
               "ASAN_OPTIONS": "exitcode=86:detect_leaks=%d:allocator_may_return_null=1" %
                               (1 if self.args.leaks else 0),
               "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1:exitcode=87",
               "LSAN_OPTIONS": "suppressions=" + os.path.join(
                   os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                   "lsan-suppressions.txt") + ":fast_unwind_on_malloc=0"}
        for d in ("data", "config", "cache", "tmp"):
            os.makedirs(os.path.join(home, d), exist_ok=True)
        return env

    def run(self, argv, home, timeout):
        started = time.time()
        proc = subprocess.Popen(argv, env=self.env(home), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True)
        try:
            out, err = proc.communicate(timeout=timeout)
            hung = False
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            out, err = proc.communicate()
            hung = True
        # communicate() reaped the child; its rusage is in the children's totals only, so
        # each run is measured in a process of its own (see run_one).
        return proc.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace"), \
            hung, time.time() - started

    def seeds(self):
        """(reader, file name, bytes, command template, is text) for every reader."""
        seed_dir = os.path.join(self.work, "seeds")
        os.makedirs(seed_dir)
        wav = os.path.join(seed_dir, "seed.wav")
        sine_wav(wav)
        result = []
        audio_args = ["-a", "{input}", "-x", "{out}/o.xml", "-m", "{out}/o.mid"]
        result.append(("audio wav", "in.wav", open(wav, "rb").read(), audio_args, False))
        codecs = [("flac", ["-c:a", "flac"]), ("ogg", ["-c:a", "libvorbis", "-q:a", "2"]),
                  ("opus", ["-c:a", "libopus", "-b:a", "24k"]), ("mp3", ["-c:a", "libmp3lame"]),
                  ("wv", ["-c:a", "wavpack"]),
                  # None of ours: these go to the platform decoder's helper process.
                  ("aiff", ["-c:a", "pcm_s16be"]), ("m4a", ["-c:a", "aac", "-b:a", "64k"]),
                  # handed to it as an M4A made of its packet table
                  ("caf", ["-c:a", "alac"])]
        for ext, codec in codecs:
            path = os.path.join(seed_dir, "seed." + ext)
            made = subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", wav] + codec + [path],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if made.returncode == 0:
                result.append(("audio " + ext, "in." + ext, open(path, "rb").read(), audio_args,
                               False))
            else:
                print("no %s seed: ffmpeg could not encode it" % ext, file=sys.stderr)
        home = os.path.join(self.work, "seed-home")
        project = os.path.join(seed_dir, "seed.pvxd")
        code, out, err, _, _ = self.run([self.program, "-a", wav, "-d", project], home, 300)
        if code != 0:
            sys.exit("could not make the seed project:\n" + out + err)
        v9 = open(project, "rb").read()
        project_args = ["-a", "{input}", "-x", "{out}/o.xml", "-m", "{out}/o.mid"]
        result.append(("project v9", "in.pvxd", v9, project_args, False))
        v8 = bytearray(v9)
        v8[9] = 8  # the version field opens the record: tag 1, length 4, big-endian value
        result.append(("project v8", "in.pvxd", bytes(v8), project_args, False))
        result.append(("midi", "in.mid", midi_file(), project_args, False))
        english = os.path.join(os.path.dirname(self.program), "languages", "English.json")
        if not os.path.exists(english):
            english = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                   "resources", "languages", "English.json")
        result.append(("language file", "English.json", open(english, "rb").read(),
                       ["-a", wav, "-l"], True))
        result.append(("preferences", "Preferences.ini", preferences_ini(),
                       ["-a", wav, "-l"], True))
        return result

    def install_copy(self, folder):
        """A program beside its own language folder, for the language-file reader."""
        os.makedirs(os.path.join(folder, "languages"), exist_ok=True)
        for name in ("partivox", "partivox-decode"):
            source = os.path.join(os.path.dirname(self.program), name)
            if name == "partivox":
                source = self.program
            if not os.path.exists(source):
                continue
            try:
                os.link(source, os.path.join(folder, name))
            except OSError:
                shutil.copy2(source, os.path.join(folder, name))
        return os.path.join(folder, "partivox")


def run_one(job):
    """One variant in a child process of its own, so wait4 measures it alone."""
    runner, reader, name, data, args, index = job
    folder = os.path.join(runner.work, "runs", "%s-%04d" % (reader.replace(" ", "_"), index))
    os.makedirs(os.path.join(folder, "out"))
    home = os.path.join(folder, "home")
    program = runner.program
    if reader == "language file":
        program = runner.install_copy(os.path.join(folder, "install"))
        input_path = os.path.join(folder, "install", "languages", name)
    elif reader == "preferences":
        data_dir = os.path.join(home, "data", "Partivox")
        os.makedirs(data_dir, exist_ok=True)
        input_path = os.path.join(data_dir, name)
    else:
        input_path = os.path.join(folder, name)
    with open(input_path, "wb") as f:
        f.write(data)
    argv = [program] + [a.replace("{input}", input_path).replace("{out}", folder + "/out")
                        for a in args]
    started = time.time()
    proc, report = loss_repeat.start_measured(argv, runner.env(home), stdout=subprocess.PIPE,
                                              stderr=subprocess.PIPE)
    out_chunks, err_chunks = [], []
    hung = False
    deadline = started + runner.args.timeout
    import selectors
    sel = selectors.DefaultSelector()
    sel.register(proc.stdout, selectors.EVENT_READ, out_chunks)
    sel.register(proc.stderr, selectors.EVENT_READ, err_chunks)
    open_pipes = 2
    while open_pipes:
        remaining = deadline - time.time()
        if remaining <= 0:
            os.killpg(proc.pid, signal.SIGKILL)
            hung = True
            break
        for key, _ in sel.select(timeout=min(remaining, 1.0)):
            chunk = os.read(key.fileobj.fileno(), 65536)
            if chunk:
                key.data.append(chunk)
            else:
                sel.unregister(key.fileobj)
                open_pipes -= 1
    code, peak_mb = loss_repeat.finish_measured(proc, report)
    out = b"".join(out_chunks).decode("utf-8", "replace")
    err = b"".join(err_chunks).decode("utf-8", "replace")
    reasons = [l for l in out.split("\n") if not PROGRESS.match(l)]
    if hung:
        verdict = "hang"
    elif code < 0 or code in (86, 87, 134, 139) or SANITIZER.search(err):
        verdict = "crash"
    elif code == 0:
        verdict = "success"
    elif reasons:
        verdict = "clean error"
    else:
        verdict = "no reason"
    helper_failed = bool(HELPER_FAILED.search(err))
    kept = None
    if verdict in ("crash", "hang", "no reason") or peak_mb > runner.args.memory_limit_mb or \
            helper_failed:
        kept = os.path.join(runner.keep, "%s-%04d-%s" % (
            reader.replace(" ", "_"), index,
            verdict.replace(" ", "_") + ("-helper" if helper_failed else "")))
        os.makedirs(kept, exist_ok=True)
        with open(os.path.join(kept, name), "wb") as f:
            f.write(data)
        with open(os.path.join(kept, "run.txt"), "w") as f:
            f.write("command: %s\nexit: %s\npeak: %.0f MB\n--- stdout\n%s\n--- stderr\n%s\n" %
                    (" ".join(argv), code, peak_mb, out, err[-20000:]))
    shutil.rmtree(folder, ignore_errors=True)
    return reader, verdict, peak_mb, time.time() - started, kept, helper_failed


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default="build-fuzz/bin/partivox")
    parser.add_argument("--variants", type=int, default=300, help="variants per reader")
    parser.add_argument("--seed", type=int, default=20261219)
    parser.add_argument("--timeout", type=float, default=120.0, help="seconds per run")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--memory-limit-mb", type=float, default=3072.0)
    parser.add_argument("--keep", default="fuzz-reproducers", help="folder for reproducers")
    parser.add_argument("--renamed", type=int, default=100,
                        help="variants per audio reader run again under other names")
    parser.add_argument("--readers", default="",
                        help="comma-separated names to run (all); with --loss or --compare, "
                             "the sources' readers (the rows of the loss table); with "
                             "--compare also the writers' forms, by their names")
    parser.add_argument("--loss", action="store_true",
                        help="judge what damaged files of every reader keep (the loss table)")
    parser.add_argument("--full", action="store_true", help="the loss table's long set")
    parser.add_argument("--compare", action="store_true",
                        help="run every undamaged source through --program and --against and "
                             "print each file whose runs differ")
    parser.add_argument("--against", default="",
                        help="the second program of --compare (its decodeaudio beside it); "
                             "with --loss, each silent loss runs through it too, to say which "
                             "it told")
    parser.add_argument("--run-memory-mb", type=float, default=320.0,
                        help="with --loss, the peak memory a run of a damaged file may reach "
                             "(from wait4, with the helper it waited for)")
    parser.add_argument("--damaged", action="store_true",
                        help="with --compare, also each source with a 16 KiB piece zeroed, "
                             "every third piece zeroed and 16 KiB written twice, reported where "
                             "--against reads less music or another length")
    parser.add_argument("--forms", default="",
                        help="with --compare, the writers' list of forms (shared/writers/"
                             "forms.py beside the checkout unless named)")
    parser.add_argument("--decodeaudio", default="",
                        help="the decodeaudio tool for --loss (beside the program)")
    parser.add_argument("--leaks", action="store_true", help="LeakSanitizer on (slow)")
    args = parser.parse_args()
    if args.compare and not args.against:
        parser.error("--compare needs --against PROGRAM")
    runner = Runner(args)
    if args.compare:
        import loss_compare
        return loss_compare.main(runner, args, PROGRESS, SANITIZER)
    if args.loss:
        import loss_run
        return loss_run.main(runner, args, PROGRESS, SANITIZER)
    seeds = runner.seeds()
    if args.readers:
        wanted = set(args.readers.split(","))
        seeds = [s for s in seeds if s[0] in wanted]
    jobs = []
    for reader, name, data, cmd, text in seeds:
        rng = random.Random("%d/%s" % (args.seed, reader))
        for i in range(args.variants):
            variant, _ = mutate(data, rng, text, reader)
            jobs.append((runner, reader, name, variant, cmd, i))
        if reader.startswith("audio") and args.renamed:
            # The same kind of variants again under other names, counted as a reader of their own.
            rng = random.Random("%d/%s renamed" % (args.seed, reader))
            for i in range(args.renamed):
                variant, _ = mutate(data, rng, text, reader)
                renamed = "in" + rng.choice(RENAMES)
                jobs.append((runner, reader + " renamed", renamed, variant, cmd, i))
    # Readers interleaved, so a run stopped early (SIGTERM or Ctrl-C) still covers them all.
    jobs.sort(key=lambda job: (job[5], job[1]))
    started = time.time()
    stats = {}
    stopped = False

    def stop(*_):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs)
    futures = [pool.submit(run_one, job) for job in jobs]
    try:
        for future in concurrent.futures.as_completed(futures):
            reader, verdict, peak, seconds, kept, helper_failed = future.result()
            s = stats.setdefault(reader, {"variants": 0, "success": 0, "clean error": 0,
                                          "no reason": 0, "crash": 0, "hang": 0, "peak": 0.0,
                                          "above": 0, "helper": 0})
            s["variants"] += 1
            s["helper"] += helper_failed
            s[verdict] += 1
            s["peak"] = max(s["peak"], peak)
            s["above"] += peak > args.memory_limit_mb
            if kept:
                print("kept %s (%s, %.0f MB)" % (kept, verdict, peak), file=sys.stderr)
    except KeyboardInterrupt:
        stopped = True
        for future in futures:
            future.cancel()
    pool.shutdown(wait=not stopped)
    shutil.rmtree(runner.work, ignore_errors=True)
    print("| reader | variants | clean errors | successes | no reason | crashes | hangs | "
          "peak memory | above %.0f MB | decoder helper failed |" % args.memory_limit_mb)
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    total = {k: 0 for k in ("variants", "clean error", "success", "no reason", "crash", "hang",
                            "above", "helper")}
    for reader in [r for seed in seeds for r in (seed[0], seed[0] + " renamed")]:
        s = stats.get(reader)
        if not s:
            continue
        for k in total:
            total[k] += s[k]
        print("| %s | %d | %d | %d | %d | %d | %d | %.0f MB | %d | %d |" % (
            reader, s["variants"], s["clean error"], s["success"], s["no reason"], s["crash"],
            s["hang"], s["peak"], s["above"], s["helper"]))
    print("| all | %d | %d | %d | %d | %d | %d | | %d | %d |" % (
        total["variants"], total["clean error"], total["success"], total["no reason"],
        total["crash"], total["hang"], total["above"], total["helper"]))
    print("%d runs in %.0f s, seed %d, program %s%s" % (
        total["variants"], time.time() - started, args.seed, args.program,
        " (stopped early)" if stopped else ""))
    sys.stdout.flush()
    if stopped:
        os._exit(1)  # running children are left to their own time limits
    return 1 if total["crash"] or total["hang"] else 0


if __name__ == "__main__":
    sys.exit(main())
