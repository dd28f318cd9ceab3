"""Two programs on the same files: every source of the loss table whose writers this machine
has and every form of the writers' list (loss_forms), plain and with each tail a reader must
pass over (tags, the zeros writers pad with and copies round up to, a free box, a Void
element), run through `-l` of each program and, where it exited 0, through the decodeaudio
beside it; with --damaged, each whole file also as downloads most often leave it. Prints each
undamaged file whose runs differ in exit code, words, length or windows 20 dB down, and each
damaged one where the second program reads less music or another length, as tables to paste
in a note."""
import concurrent.futures
import os
import shutil
import sys
import time

import loss_damage
import loss_forms
import loss_judge
import loss_run
import loss_sources

DOWN_DB = 20.0  # a window this far below the other program's, where that one sounds


def tails(family, length):
    """(name, bytes) of each tail after a whole file of that many bytes that this form's files
    may carry: taggers' tags, the zeros writers pad with, and what copies leave (zeros to the
    end of a 32 or 64 KiB block, as cards' clusters and recovery tools round a file up)."""
    found = [("ID3v1", loss_damage.id3v1_tag()), ("APEv2", loss_damage.ape_tag()),
             ("512 zeros", bytes(512)), ("2,048 zeros", bytes(2048))]
    found += loss_damage.copy_tails(length)
    if family == "m4a":
        found.append(("a free box", b"\0\0\0\x10free" + bytes(8)))
    if family == "matroska":
        found.append(("a Void element", b"\xec\x88" + bytes(8)))
    return found


PIECE = loss_damage.BLOCK_OF_DOWNLOAD


def middle_piece(data):
    """Where the 16 KiB piece in the middle of a file begins; None in a file of fewer than
    three pieces."""
    if len(data) < 3 * PIECE:
        return None
    return len(data) // 2 // PIECE * PIECE


def piece_zeroed(data):
    at = middle_piece(data)
    return None if at is None else data[:at] + bytes(PIECE) + data[at + PIECE:]


def every_third_zeroed(data):
    """Every third piece zeroed from the second, as a download whose pieces came from one
    peer of three leaves it."""
    if middle_piece(data) is None:
        return None
    damaged = bytearray(data)
    for at in range(PIECE, len(data) - PIECE + 1, 3 * PIECE):
        damaged[at:at + PIECE] = bytes(PIECE)
    return bytes(damaged)


def piece_twice(data):
    at = middle_piece(data)
    return None if at is None else data[:at + PIECE] + data[at:]


# The damage compare mode adds with --damaged: what downloads leave most often.
DAMAGE = [("a 16 KiB piece zeroed", piece_zeroed),
          ("every third 16 KiB piece zeroed", every_third_zeroed),
          ("16 KiB written twice", piece_twice)]


def measure(runner, program, path, folder, timeout, damaged=False):
    """Exit code, words, length and, where it exited 0 (of a damaged file, wherever it was
    decoded), the level track of one program."""
    home = os.path.join(folder, "home")
    code, out, err = loss_run.run(runner, [program, "-a", path, "-l"], home, timeout)
    found = loss_run.LENGTH.search(out)
    facts = {"code": code, "ms": int(found.group(1)) if found else None, "levels": None,
             "said": [l for l in out.split("\n") if not loss_run.PATTERNS["progress"].match(l)]}
    if code == 0 or damaged:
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


def music(facts, source):
    """Seconds of the undamaged file's music that a run of a damaged one kept: its length, up
    to the undamaged file's, less what came out silent where that sounds."""
    return loss_judge.seconds_read(source["ms"], facts["ms"], source["levels"], facts["levels"])


def damaged_differences(a, b, source):
    """Where B read less music of a damaged file than A, or a length more than a tenth of a
    second longer or shorter (or one of them none): (exit, length, music, what, words) texts,
    or None. Exit and words alone may change as rules tell more: they are shown, not
    counted."""
    read = music(a, source), music(b, source)
    found = []
    if read[1] < read[0] - loss_judge.LOSS_S:
        found.append("less music")
    if (a["ms"] is None) != (b["ms"] is None):
        found.append("no length" if b["ms"] is None else "a length where A gave none")
    elif a["ms"] is not None and abs(a["ms"] - b["ms"]) > 1000 * loss_judge.LOSS_S:
        found.append("longer" if b["ms"] > a["ms"] else "shorter")
    if not found:
        return None

    def both(x, y):
        return "%s / %s" % ("-" if x is None else x, "-" if y is None else y)

    def words(said):
        return " ".join(said) or "nothing"
    return (both(a["code"], b["code"]), both(a["ms"], b["ms"]), "%.1f / %.1f" % read,
            ", ".join(found), "%s // %s" % (words(a["said"]), words(b["said"])))


def folded(found):
    """The rows of the files that differ, a tail's folded into its whole file's row where it
    differs alike: (name, differences) from (name, kind, whole file's name, differences)."""
    own = {name: d for name, kind, _, d in found if kind == "whole"}
    alike = {}
    for name, kind, of, d in found:
        if kind == "tail" and d and d == own.get(of):
            alike[of] = alike.get(of, 0) + 1
    rows = []
    for name, kind, of, d in found:
        if not d or (kind == "tail" and d == own.get(of)):
            continue
        rows.append(("%s (and with %d tails alike)" % (name, alike[name]) if alike.get(name)
                     else name, d))
    return rows


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def variants(name, path, family, damaged):
    """(name, path, "tail" or "damaged", the whole file's name) of a whole file's copies with
    each tail, and with --damaged each damage, beside it."""
    data = open(path, "rb").read()
    stem, extension = os.path.splitext(path)
    found = []
    for k, (tail, bytes_after) in enumerate(tails(family, len(data))):
        found.append(("%s + %s" % (name, tail),
                      write("%s-tail%d%s" % (stem, k, extension), data + bytes_after), "tail",
                      name))
    for k, (kind, damage) in enumerate(DAMAGE if damaged else []):
        made = damage(data)
        if made is not None:
            found.append(("%s, %s" % (name, kind),
                          write("%s-damaged%d%s" % (stem, k, extension), made), "damaged",
                          name))
    return found


def make(reader, excerpts, folder, damaged):
    """The reader's files: its A and B, and A's variants, or a reason."""
    reader_folder = os.path.join(folder, reader.replace(" ", "_"))
    os.makedirs(reader_folder)
    files = []
    for part in ("a", "b"):
        made = loss_sources.make_source(reader, excerpts[part], reader_folder, part)
        if made is None:
            return reader, None, "its writer failed"
        files.append(("%s %s" % (reader, part.upper()), made, "whole", None))
    files += variants(files[0][0], files[0][1], loss_sources.family_of(reader), damaged)
    return reader, files, None


def reader_files(args, folder, wanted, pool):
    """The files of the loss table's sources, and those left out with why."""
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
    made = {r: (f, why) for r, f, why in pool.map(
        lambda r: make(r, excerpts, folder, args.damaged), readers)}
    skipped += ["%s (%s)" % (r, made[r][1]) for r in readers if not made[r][0]]
    return [f for r in readers if made[r][0] for f in made[r][0]], \
        sum(1 for r in readers if made[r][0]), skipped


def form_files(runner, args, folder, wanted, pool):
    """The files of the writers' forms and those made from them, and those left out."""
    list_path = os.path.abspath(args.forms or loss_forms.DEFAULT_LIST)
    if not os.path.exists(list_path):
        return [], 0, ["the writers' forms (no list at %s)" % list_path]
    env = loss_forms.writers_env(runner.work)
    made, skipped = loss_forms.make_all(folder, list_path, env, args.timeout, pool, wanted)
    files = []
    for name, path in made:
        files.append((name, path, "whole", None))
        files += variants(name, path, loss_forms.family_of(name), args.damaged)
    return files, len(made), skipped


def main(runner, args, progress, sanitizer):
    loss_run.PATTERNS.update(progress=progress, sanitizer=sanitizer)
    programs = [os.path.abspath(args.program), os.path.abspath(args.against)]
    for program in programs:
        if not os.access(program, os.X_OK):
            sys.exit("no program at %s" % program)
    wanted = set(args.readers.split(",")) if args.readers else set()
    started = time.time()
    folder = os.path.join(runner.work, "sources")
    os.makedirs(os.path.join(folder, "forms"))
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs)
    files, readers, skipped = reader_files(args, folder, wanted, pool)
    forms, form_count, left_out = form_files(runner, args, os.path.join(folder, "forms"),
                                             wanted, pool)
    files += forms
    skipped += left_out
    runs = [(path, program, os.path.join(runner.work, "runs", "%d-%d" % (i, p)),
             kind == "damaged")
            for i, (_, path, kind, _) in enumerate(files) for p, program in enumerate(programs)]
    facts = list(pool.map(lambda run: measure(runner, run[1], run[0], run[2], args.timeout,
                                              damaged=run[3]), runs))
    pool.shutdown()
    shutil.rmtree(runner.work, ignore_errors=True)
    pairs = {name: (facts[2 * i], facts[2 * i + 1]) for i, (name, *_) in enumerate(files)}
    whole = [(name, pairs[name]) for name, _, kind, _ in files if kind != "damaged"]
    damaged = [(name, pairs[name], pairs[of][0]) for name, _, kind, of in files
               if kind == "damaged"]
    print("A = %s, B = %s." % tuple(programs))
    print()
    print("Undamaged files whose runs differ:")
    print()
    rows = folded([(name, kind, of, differences(*pairs[name])) for name, _, kind, of in files
                   if kind != "damaged"])
    if rows:
        print("| file | exit A / B | length A / B (ms) | windows 20 dB down in A / in B | "
              "words A // B |")
        print("|---|---|---|---|---|")
        for name, found in rows:
            print("| %s | %s |" % (name, " | ".join(found)))
    else:
        print("None.")
    print()
    damaged_rows = [(name, damaged_differences(a, b, source)) for name, (a, b), source in
                    damaged]
    damaged_rows = [(name, found) for name, found in damaged_rows if found]
    if args.damaged:
        print("Damaged files where B reads less music than A, or another length:")
        print()
        if damaged_rows:
            print("| file | exit A / B | length A / B (ms) | music read A / B (s) | what | "
                  "words A // B |")
            print("|---|---|---|---|---|---|")
            for name, found in damaged_rows:
                print("| %s | %s |" % (name, " | ".join(found)))
        else:
            print("None.")
        print()
    quiet = [sum(pair[p]["code"] == 0 and not pair[p]["said"] for _, pair in whole)
             for p in (0, 1)]
    differing = sum(1 for name, _ in whole if differences(*pairs[name]))
    print("Undamaged: %d files, of %d readers' sources and of %d files of the writers' forms "
          "and those made from them, with their tails; %d differ; read with exit 0 and nothing "
          "said: A %d, B %d." % (len(whole), readers, form_count, differing, quiet[0],
                                 quiet[1]))
    if args.damaged:
        what = [found[3] for _, found in damaged_rows]
        print("Damaged: %d files, %d where B reads less music, %d a longer length, %d a shorter "
              "one, %d no length." % (
                  len(damaged), sum("less music" in w for w in what),
                  sum("longer" in w for w in what), sum("shorter" in w for w in what),
                  sum("no length" in w for w in what)))
    print("%.0f s, %d jobs." % (time.time() - started, args.jobs))
    # Undamaged files both told alike, gathered by what they were told.
    told = {}
    for name, (a, b) in whole:
        if not differences(a, b) and (a["code"] != 0 or a["said"]):
            told.setdefault("exit %s, \"%s\"" % (a["code"], " ".join(a["said"])), []).append(name)
    for words, names in told.items():
        print("Told alike by both, %s: %s." % (words, ", ".join(names)))
    if skipped:
        print("Left out: %s." % "; ".join(skipped))
    return 1 if differing or damaged_rows else 0
