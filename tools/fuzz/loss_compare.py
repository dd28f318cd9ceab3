"""Undamaged files through two programs: every source of the loss table whose writers this
machine has, plain and with each tail a reader must pass over (tags, the zeros writers pad
with, a free box, a Void element), run through `-l` of each program and, where it exited 0,
through the decodeaudio beside it. Prints each file whose runs differ in exit code, words,
length or windows 20 dB down, as a table to paste in a note."""
import concurrent.futures
import os
import shutil
import sys
import time

import numpy

import loss_damage
import loss_judge
import loss_run
import loss_sources

DOWN_DB = 20.0  # a window this far below the other program's, where that one sounds


def tails(family):
    """(name, bytes) of each tail after a whole file that this form's files may carry."""
    found = [("ID3v1", loss_damage.id3v1_tag()), ("APEv2", loss_damage.ape_tag()),
             ("512 zeros", bytes(512)), ("2,048 zeros", bytes(2048))]
    if family == "m4a":
        found.append(("a free box", b"\0\0\0\x10free" + bytes(8)))
    if family == "matroska":
        found.append(("a Void element", b"\xec\x88" + bytes(8)))
    return found


def measure(runner, program, path, folder, timeout):
    """Exit code, words, length and, where it exited 0, the level track of one program."""
    home = os.path.join(folder, "home")
    code, out, err = loss_run.run(runner, [program, "-a", path, "-l"], home, timeout)
    found = loss_run.LENGTH.search(out)
    facts = {"code": code, "ms": int(found.group(1)) if found else None, "levels": None,
             "said": [l for l in out.split("\n") if not loss_run.PATTERNS["progress"].match(l)]}
    if code == 0:
        decodeaudio = os.path.join(os.path.dirname(program), "decodeaudio")
        track = os.path.join(folder, "levels.txt")
        done, _, _ = loss_run.run(runner, [decodeaudio, path, "--levels", track], home, timeout)
        if done == 0 and os.path.exists(track):
            facts["levels"] = loss_judge.read_levels(track)
    shutil.rmtree(folder, ignore_errors=True)
    return facts


def windows_down(levels, other):
    """Windows of levels DOWN_DB or more below other's at the same place, where other sounds."""
    if levels is None or other is None:
        return 0
    n = min(len(levels), len(other))
    loud = loss_judge.sounding(other)[:n]
    return int((loud & (levels[:n] < other[:n] - DOWN_DB)).sum())


def differences(a, b):
    """What differs between two programs' runs of one file, as (exit, length, down, words)
    texts, or None where nothing does."""
    down_a, down_b = windows_down(a["levels"], b["levels"]), windows_down(b["levels"],
                                                                          a["levels"])
    if (a["code"], a["ms"], a["said"]) == (b["code"], b["ms"], b["said"]) and \
            not down_a and not down_b:
        return None

    def both(x, y):
        return "%s / %s" % ("-" if x is None else x, "-" if y is None else y)

    def words(said):
        return " ".join(said) or "nothing"
    return (both(a["code"], b["code"]), both(a["ms"], b["ms"]),
            "%d / %d" % (down_a, down_b) if down_a or down_b else "",
            "%s // %s" % (words(a["said"]), words(b["said"])) if a["said"] != b["said"] else "")


def make(reader, excerpts, folder):
    """The reader's files: its A and B and A with each tail, as (name, path), or a reason."""
    reader_folder = os.path.join(folder, reader.replace(" ", "_"))
    os.makedirs(reader_folder)
    files = []
    for part in ("a", "b"):
        made = loss_sources.make_source(reader, excerpts[part], reader_folder, part)
        if made is None:
            return reader, None, "its writer failed"
        files.append(("%s %s" % (reader, part.upper()), made))
    family = loss_sources.family_of(reader)
    a = open(files[0][1], "rb").read()
    for name, tail in tails(family):
        path = os.path.join(reader_folder, "a-%d%s" % (len(files), os.path.splitext(
            files[0][1])[1]))
        open(path, "wb").write(a + tail)
        files.append(("%s A + %s" % (reader, name), path))
    return reader, files, None


def main(runner, args, progress, sanitizer):
    loss_run.PATTERNS.update(progress=progress, sanitizer=sanitizer)
    programs = [os.path.abspath(args.program), os.path.abspath(args.against)]
    for program in programs:
        if not os.access(program, os.X_OK):
            sys.exit("no program at %s" % program)
    wanted = set(args.readers.split(",")) if args.readers else set()
    started = time.time()
    folder = os.path.join(runner.work, "sources")
    os.makedirs(folder)
    excerpts = loss_sources.make_excerpts(folder)
    readers, skipped = [], []
    for reader, *_ in loss_sources.READERS:
        if wanted and reader not in wanted:
            continue
        missing = [w for w in loss_sources.writers(reader) if not shutil.which(w)]
        if missing:
            skipped.append("%s (no %s)" % (reader, ", ".join(missing)))
        else:
            readers.append(reader)
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs)
    made = {r: (f, why) for r, f, why in pool.map(lambda r: make(r, excerpts, folder), readers)}
    files = [f for r in readers if made[r][0] for f in made[r][0]]
    skipped += ["%s (%s)" % (r, made[r][1]) for r in readers if not made[r][0]]
    runs = [(name, path, program, os.path.join(runner.work, "runs", "%d-%d" % (i, p)))
            for i, (name, path) in enumerate(files) for p, program in enumerate(programs)]
    facts = list(pool.map(lambda run: measure(runner, run[2], run[1], run[3], args.timeout),
                          runs))
    pool.shutdown()
    shutil.rmtree(runner.work, ignore_errors=True)
    print("Undamaged files through A = %s and B = %s: each file whose runs differ." % tuple(
        programs))
    print()
    quiet = [sum(f["code"] == 0 and not f["said"] for f in facts[p::2]) for p in (0, 1)]
    rows = [(name, differences(facts[2 * i], facts[2 * i + 1]))
            for i, (name, _) in enumerate(files)]
    rows = [(name, found) for name, found in rows if found]
    differing = len(rows)
    if rows:
        print("| file | exit A / B | length A / B (ms) | windows 20 dB down in A / in B | "
              "words A // B |")
        print("|---|---|---|---|---|")
        for name, found in rows:
            print("| %s | %s |" % (name, " | ".join(found)))
    else:
        print("No file differs.")
    print()
    print("%d files of %d readers, %d differ; read with exit 0 and nothing said: A %d, B %d. "
          "%.0f s, %d jobs." % (len(files), sum(1 for r in readers if made[r][0]), differing,
                                quiet[0], quiet[1], time.time() - started, args.jobs))
    # Files both told alike, gathered by what they were told.
    told = {}
    for i, (name, _) in enumerate(files):
        a = facts[2 * i]
        if not differences(a, facts[2 * i + 1]) and (a["code"] != 0 or a["said"]):
            told.setdefault("exit %s, \"%s\"" % (a["code"], " ".join(a["said"])), []).append(name)
    for words, names in told.items():
        print("Told alike by both, %s: %s." % (words, ", ".join(names)))
    if skipped:
        print("Left out: %s." % "; ".join(skipped))
    return 1 if differing else 0
