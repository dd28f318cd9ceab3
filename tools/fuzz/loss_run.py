"""The loss table: damaged copies of an undamaged file of every reader, each run through the
program's -l and, where it exited 0 and said nothing, through decodeaudio --levels, and judged
against the undamaged file's own run (loss_judge). Prints a table of reader by kind of damage
and a line for every silent loss, with the recipe of its file; those files are kept. Damaged
files of the resumed and timed forms run five times (loss_repeat), every run within a bound of
memory; files whose runs differ or pass it get a line and are kept too."""
import concurrent.futures
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

import numpy

import loss_boundaries
import loss_damage
import loss_judge
import loss_repeat
import loss_sources

LENGTH = re.compile(r"^AUDIO_LENGTH=(-?\d+) ms$", re.M)
KEPT_PER_CELL = 3  # silent-loss files kept of each reader and kind
PATTERNS = {}  # the caller's: lines that are no reason ("progress"), sanitizer reports
OTHER = {}  # with --against, the program each silent loss runs through too
BOUND = {"mb": loss_repeat.MEMORY_BOUND_MB}  # the peak a run may reach (--run-memory-mb)


def run(runner, argv, home, timeout):
    """(exit code or None for a hang, standard output, standard error)"""
    proc = subprocess.Popen(argv, env=runner.env(home), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, err = proc.communicate()
        return None, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")
    return proc.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")


def measure(runner, decodeaudio, path, folder, timeout, levels=True):
    """What the program made of a file: verdict-ready facts, and its level track where it
    exited 0 and said nothing."""
    home = os.path.join(folder, "home")
    facts = program_run(runner, path, home, timeout)
    if levels and facts["code"] == 0:
        track = os.path.join(folder, "levels.txt")
        code, out, err = run(runner, [decodeaudio, path, "--levels", track], home, timeout)
        if code == 0 and os.path.exists(track):
            facts["levels"] = loss_judge.read_levels(track)
    facts["ffmpeg ms"] = ffmpeg_ms(runner, path, home, timeout)
    return facts


def program_run(runner, path, home, timeout):
    """Exit, words, length and peak memory of one run of the program's -l."""
    code, out, err, peak = loss_repeat.run_measured(
        runner.env(home), [runner.program, "-a", path, "-l"], timeout)
    found = LENGTH.search(out)
    return {"code": code, "said": [l for l in out.split("\n") if not PATTERNS["progress"].match(l)],
            "ms": int(found.group(1)) if found else None, "levels": None, "peak mb": peak,
            "crash": code is None or code < 0 or code in (86, 87, 134, 139) or
            bool(PATTERNS["sanitizer"].search(err))}


def ffmpeg_ms(runner, path, home, timeout):
    """The length ffmpeg decodes of a file (its decode to nothing), in ms; 0 where none."""
    code, out, _ = run(runner, ["ffmpeg", "-nostdin", "-v", "quiet", "-progress", "pipe:1", "-i",
                                path, "-map", "0:a:0", "-f", "null", "-"], home, timeout)
    times = [int(t) for t in re.findall(r"^out_time_us=(\d+)$", out, re.M)]
    return times[-1] // 1000 if times else 0


def plan(sources, counts, seed):
    """Every case: (reader, kind, index, damaged bytes, recipe, extension, names of the
    undamaged files whose decodes, one after the other, it should hold)."""
    cases = []
    names = [r for r in sources]
    for reader, files in sources.items():
        family, extension = files["family"], files["extension"]
        a = files["a bytes"]
        bounds = loss_boundaries.boundaries(family, a)
        others = [r for r in names if sources[r]["family"] != family]
        for kind, damage, quick, full in loss_damage.KINDS:
            count = full if counts == "full" else quick
            rng = random.Random("%d/%s/%s" % (seed, reader, kind))
            if kind == "cut at a boundary":
                for i, at in enumerate(loss_damage.spread(bounds, count, rng)):
                    cases.append((reader, kind, i, a[:at], "cut at byte %d of %d, where a %s "
                                  "begins" % (at, len(a), loss_boundaries.UNITS[family]),
                                  extension, [(reader, "a")]))
                continue
            for i in range(count):
                if kind == "joined, same format":
                    second = "b" if i % 2 == 0 else "a"
                    cases.append((reader, kind, i, a + files[second + " bytes"],
                                  "cat a.%s %s.%s" % (extension, second, extension), extension,
                                  [(reader, "a"), (reader, second)]))
                elif kind == "joined, then cut":
                    # A download of two joined songs cut inside the second.
                    joined = a + files["b bytes"]
                    at = len(a) + len(files["b bytes"]) * rng.randrange(20, 80) // 100
                    cases.append((reader, kind, i, joined[:at],
                                  "cat a.%s b.%s, cut at byte %d of %d" % (
                                      extension, extension, at, len(joined)), extension,
                                  [(reader, "a"), (reader, "b")]))
                elif kind == "joined, other format":
                    if not others:
                        continue
                    other = others[rng.randrange(len(others))]
                    cases.append((reader, kind, i, a + sources[other]["b bytes"],
                                  "cat a.%s b.%s (%s)" % (extension, sources[other]["extension"],
                                                         other), extension,
                                  [(reader, "a"), (other, "b")]))
                else:
                    damaged, recipe = damage(a, bounds, rng)
                    if damaged is None:
                        continue
                    cases.append((reader, kind, i, damaged, recipe, extension, [(reader, "a")]))
    return cases


def run_case(runner, decodeaudio, sources, case, timeout, keep):
    reader, kind, index, data, recipe, extension, parts = case
    folder = os.path.join(runner.work, "runs", "%s-%s-%d" % (
        reader.replace(" ", "_"), kind.replace(" ", "_").replace(",", ""), index))
    os.makedirs(folder)
    path = os.path.join(folder, loss_sources.file_name("in", extension))
    with open(path, "wb") as f:
        f.write(data)
    facts = measure(runner, decodeaudio, path, folder, timeout)
    facts["outcomes"] = [loss_repeat.outcome(facts)]
    if sources[reader]["family"] in loss_repeat.REPEATED_FAMILIES:
        # Where the walk resumes and the times place the sound, a run must not depend on
        # when the platform answers: the same bytes again, each run bounded alike.
        for _ in range(loss_repeat.RUNS - 1):
            again = program_run(runner, path, os.path.join(folder, "home"), timeout)
            facts["outcomes"].append(loss_repeat.outcome(again))
            facts["peak mb"] = max(facts["peak mb"], again["peak mb"])
            facts["crash"] = facts["crash"] or again["crash"]
    facts["runs differ"] = bool(loss_repeat.differing(facts["outcomes"]))
    facts["past the bound"] = facts["peak mb"] > BOUND["mb"]
    source_ms = sum(sources[r][p + " facts"]["ms"] for r, p in parts)
    source_levels = numpy.concatenate([sources[r][p + " facts"]["levels"] for r, p in parts])
    if facts["crash"]:
        verdict, lost = "crash or hang", None
    else:
        verdict, lost = loss_judge.judge(facts["code"], facts["said"], source_ms, facts["ms"],
                                         source_levels, facts["levels"],
                                         kind in loss_damage.NOTHING_LOST)
    # How much of the song it read, beside what ffmpeg decodes of the same file.
    facts["read s"] = loss_judge.seconds_read(source_ms, facts["ms"], source_levels,
                                              facts["levels"])
    facts["source s"] = source_ms / 1000.0
    ffmpeg_source = sum(sources[r][p + " facts"]["ffmpeg ms"] for r, p in parts)
    facts["ffmpeg read s"] = loss_judge.seconds_read(ffmpeg_source, facts["ffmpeg ms"])
    facts["ffmpeg source s"] = ffmpeg_source / 1000.0
    if verdict == "silent loss" and OTHER:
        # What the other program made of the same file: a loss silent here may be told there.
        code, out, _ = run(runner, [OTHER["program"], "-a", path, "-l"],
                           os.path.join(folder, "home"), timeout)
        facts["other told"] = code != 0 or any(not PATTERNS["progress"].match(l)
                                               for l in out.split("\n"))
        facts["other said"] = "exit %s: %s" % (code, " / ".join(
            l for l in out.split("\n") if not PATTERNS["progress"].match(l)) or "nothing said")
    kept = None
    if (verdict in ("silent loss", "crash or hang") and index < KEPT_PER_CELL) or \
            facts["runs differ"] or facts["past the bound"]:
        kept = os.path.join(keep, "loss", reader.replace(" ", "_"),
                            loss_sources.file_name("%s-%d" % (
                                kind.replace(" ", "_").replace(",", ""), index), extension))
        os.makedirs(os.path.dirname(kept), exist_ok=True)
        shutil.copyfile(path, kept)
    shutil.rmtree(folder, ignore_errors=True)
    return case, verdict, lost, facts, source_ms, kept


def prepare_one(runner, decodeaudio, excerpts, folder, reader, family, extension, timeout):
    """(files of the reader's A and B with their runs, None) or (None, why it is left out)."""
    missing = [w for w in loss_sources.writers(reader) if not shutil.which(w)]
    if missing:
        return None, "no %s on this machine" % ", ".join(missing)
    files = {"family": family, "extension": extension}
    reader_folder = os.path.join(folder, reader.replace(" ", "_"))
    os.makedirs(reader_folder)
    for part in ("a", "b"):
        made = loss_sources.make_source(reader, excerpts[part], reader_folder, part)
        if made is None:
            return None, "its writer failed"
        facts = measure(runner, decodeaudio, made, os.path.join(reader_folder, "measure"),
                        timeout)
        name = os.path.basename(made)
        if facts["code"] != 0 or facts["said"] or facts["levels"] is None:
            return None, "the undamaged %s is not read whole and quietly (exit %s, %s)" % (
                name, facts["code"], " / ".join(facts["said"]) or "nothing said")
        # At its level: none of what ffmpeg's decode of it sounds silent in ours.
        reference = ffmpeg_levels(runner, made, os.path.join(reader_folder, "home"), timeout)
        down = loss_judge.seconds_silenced(facts["levels"], reference) \
            if reference is not None else 0.0
        if down > loss_judge.LOSS_S:
            return None, "the undamaged %s reads %.2f s of ffmpeg's decode of it 20 dB or " \
                "more down" % (name, down)
        files[part + " bytes"] = open(made, "rb").read()
        files[part + " facts"] = facts
    return files, None


def ffmpeg_levels(runner, path, home, timeout):
    """The level track of ffmpeg's decode of a file, placed at the stream's times (silence
    where they jump), as decodeaudio --levels gives it (10 ms windows of the channels' mean);
    None where ffmpeg decodes nothing."""
    proc = subprocess.Popen(["ffmpeg", "-nostdin", "-v", "quiet", "-i", path, "-map", "0:a:0",
                             "-af", "aresample=async=1:first_pts=0", "-ac", "1", "-ar", "48000",
                             "-f", "f32le", "pipe:1"],
                            env=runner.env(home), stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        out, _ = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        return None
    samples = numpy.frombuffer(out[:len(out) // 4 * 4], dtype="<f4").astype(numpy.float64)
    return loss_judge.window_levels(numpy.clip(samples, -1.0, 1.0), 480) if len(samples) else None


def prepare(runner, decodeaudio, wanted, timeout, jobs):
    """The undamaged sources of every reader wanted, and (reader, why) of those left out."""
    folder = os.path.join(runner.work, "sources")
    os.makedirs(folder)
    excerpts = loss_sources.make_excerpts(folder)
    readers = [r for r in loss_sources.READERS if not wanted or r[0] in wanted]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        made = list(pool.map(lambda r: prepare_one(runner, decodeaudio, excerpts, folder, *r[:3],
                                                   timeout), readers))
    sources = {r[0]: files for r, (files, _) in zip(readers, made) if files}
    left_out = [(r[0], why) for r, (_, why) in zip(readers, made) if why]
    for reader, why in left_out:
        print("%s: %s: left out" % (reader, why), file=sys.stderr)
    return sources, left_out


def table(results, sources):
    kinds = [k for k, _, _, _ in loss_damage.KINDS]
    counts = ("runs", "whole", "told", "silent loss", "told, though whole", "crash or hang",
              "runs differ", "past the bound")
    shares = ("read s", "source s", "ffmpeg read s", "ffmpeg source s")
    cells = {}
    for (reader, kind, *_), verdict, _, facts, *_ in results:
        cell = cells.setdefault((reader, kind), dict.fromkeys(counts + shares, 0))
        cell["runs"] += 1
        cell[verdict] += 1
        cell["runs differ"] += facts["runs differ"]
        cell["past the bound"] += facts["past the bound"]
        for key in shares:
            cell[key] += facts.get(key, 0.0)
    # Figures shown only where some run has them, in every cell then, so that they line up.
    extra = [v for v in counts[4:] if any(c[v] for c in cells.values())]
    lines = ["Each cell: runs / whole / told / silent loss%s." % "".join(
                 " / " + (v if v != "past the bound" else "past %.0f MB" % BOUND["mb"])
                 for v in extra),
             "Read on: the share of the undamaged songs' length that the program read of the "
             "damaged files (less what came out silent), beside the share ffmpeg decodes.",
             "", "| reader | " + " | ".join(kinds) + " | all | read on |",
             "|---|" + "---:|" * (len(kinds) + 2)]
    total = {k: dict.fromkeys(counts + shares, 0) for k in kinds + ["all"]}

    def read_on(cell):
        def share(read, of):
            return "%.0f%%" % (100.0 * cell[read] / cell[of]) if cell[of] else "-"
        return "%s / %s" % (share("read s", "source s"), share("ffmpeg read s",
                                                                "ffmpeg source s"))

    def show(cell):
        text = "%d / %d / %d / %s" % (cell["runs"], cell["whole"], cell["told"],
                                      ("**%d**" % cell["silent loss"]) if cell["silent loss"]
                                      else "0")
        return text + "".join(" / %d" % cell[v] for v in extra)

    for reader in sources:
        row = []
        whole_row = dict.fromkeys(counts + shares, 0)
        for kind in kinds:
            cell = cells.get((reader, kind))
            if not cell:
                row.append("")
                continue
            row.append(show(cell))
            for key in cell:
                whole_row[key] += cell[key]
                total[kind][key] += cell[key]
                total["all"][key] += cell[key]
        lines.append("| %s | %s | %s | %s |" % (reader, " | ".join(row), show(whole_row),
                                                read_on(whole_row)))
    lines.append("| all | %s | %s | %s |" % (" | ".join(show(total[k]) for k in kinds),
                                             show(total["all"]), read_on(total["all"])))
    lines.append("| read on | %s | %s | |" % (" | ".join(read_on(total[k]) for k in kinds),
                                              read_on(total["all"])))
    return "\n".join(lines), total["all"]


def main(runner, args, progress, sanitizer):
    PATTERNS.update(progress=progress, sanitizer=sanitizer)
    if args.against:
        OTHER["program"] = os.path.abspath(args.against)
    BOUND["mb"] = args.run_memory_mb
    decodeaudio = os.path.abspath(args.decodeaudio or
                                  os.path.join(os.path.dirname(runner.program), "decodeaudio"))
    wanted = set(args.readers.split(",")) if args.readers else set()
    started = time.time()
    sources, left_out = prepare(runner, decodeaudio, wanted, args.timeout, args.jobs)
    cases = plan(sources, "full" if args.full else "quick", args.seed)
    # Cases interleaved across readers, so the slow platform-decoder ones spread out.
    cases.sort(key=lambda case: (case[2], case[1], case[0]))
    results = []
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs)
    futures = [pool.submit(run_case, runner, decodeaudio, sources, case, args.timeout,
                           os.path.abspath(args.keep)) for case in cases]
    try:
        for future in concurrent.futures.as_completed(futures):
            results.append(future.result())
    except KeyboardInterrupt:
        for future in futures:
            future.cancel()
        pool.shutdown(wait=False)
        os._exit(1)  # running children are left to their own time limits
    pool.shutdown()
    shutil.rmtree(runner.work, ignore_errors=True)
    results.sort(key=lambda r: ([*sources].index(r[0][0]), r[0][1], r[0][2]))
    text, total = table(results, sources)
    print(text)
    print()
    print("%d readers' undamaged files read whole, quietly and at the level of ffmpeg's decode"
          "%s" % (len(sources), "; left out: %s." % "; ".join(
              "%s (%s)" % left for left in left_out) if left_out else "."))
    print()
    for (reader, kind, index, _, recipe, _, parts), verdict, lost, facts, source_ms, kept in \
            results:
        if verdict == "silent loss":
            print("silent loss: %s, %s: %s: read %s of %d ms with exit 0 and nothing said, "
                  "%.2f s of its sound silent or missing%s%s" % (
                      reader, kind, recipe, facts["ms"], source_ms, lost,
                      " (kept %s)" % kept if kept else "",
                      "; told by %s (%s)" % (OTHER["program"], facts["other said"])
                      if facts.get("other told") else ""))
        elif verdict == "told, though whole":
            print("told, though whole: %s, %s: %s: exit %s, said %s" % (
                reader, kind, recipe, facts["code"], " / ".join(facts["said"]) or "nothing"))
        elif verdict == "crash or hang":
            print("crash or hang: %s, %s: %s: exit %s%s" % (
                reader, kind, recipe, facts["code"], " (kept %s)" % kept if kept else ""))
        if facts["runs differ"]:
            print("runs differ: %s, %s: %s: %s%s" % (
                reader, kind, recipe, loss_repeat.describe(facts["outcomes"]),
                " (kept %s)" % kept if kept else ""))
        if facts["past the bound"]:
            print("past %.0f MB: %s, %s: %s: a run peaked at %.0f MB%s" % (
                BOUND["mb"], reader, kind, recipe, facts["peak mb"],
                " (kept %s)" % kept if kept else ""))
    if OTHER:
        # Of each kind's silent losses, those the other program told: a column that shows a
        # form as silent is then not taken for one no build ever told.
        by_kind = {}
        for (_, kind, *_), verdict, _, facts, *_ in results:
            if verdict == "silent loss":
                count = by_kind.setdefault(kind, [0, 0])
                count[0] += 1
                count[1] += bool(facts.get("other told"))
        print("Silent losses told by %s: %s." % (OTHER["program"], "; ".join(
            "%s %d of %d" % (kind, by_kind[kind][1], by_kind[kind][0])
            for kind, *_ in loss_damage.KINDS if kind in by_kind) or "none to run"))
    repeated = [r for r in results if len(r[3]["outcomes"]) > 1]
    peak = max(results, key=lambda r: r[3]["peak mb"]) if results else None
    print("Damaged files of FLV, AVI, ASF, Matroska, MP4 and TS forms run %d times: %d of %d "
          "differ. Files with a run past %.0f MB: %d; the highest peak %s." % (
              loss_repeat.RUNS, sum(r[3]["runs differ"] for r in repeated), len(repeated),
              BOUND["mb"], total["past the bound"],
              "%.0f MB (%s, %s)" % (peak[3]["peak mb"], peak[0][0], peak[0][1]) if peak
              else "-"))
    print("%d runs in %.0f s, %s set, seed %d, program %s" % (
        total["runs"], time.time() - started, "full" if args.full else "quick", args.seed,
        args.program))
    return 1 if total["crash or hang"] or total["runs differ"] or total["past the bound"] \
        else 0
