"""What a run of a damaged file kept, held against the decode of the undamaged source.

Both decodes are level tracks: one level a 10 ms window, in dB of full scale (decodeaudio
--levels). A cut, a hole the decoder passed over or a repeated run shifts everything after
it, so the places where tenths of a second of the damaged track match the source are found,
and each window of the damaged track is placed at one of them, along the path that fits the
levels best with the fewest jumps. A source window with sound counts as kept where a window of
the damaged track that is not silent lands on it, or where its stretch of such windows is
found elsewhere in the damaged track level for level; the rest of the source's sound was
lost, whether it came out silent or not at all. What the length says (-l) counts too: seconds
missing at the end are lost whatever the levels show. Music that repeats itself exactly can
hide a stretch lost where its twin was kept.
"""
import numpy

BLOCK = 10  # windows matched together: 0.1 s
STEP = 2  # windows from one block to the next: a run of 0.12 s holds a whole block
MATCH_DB = 4.0  # mean level difference of a block that matches
TIE_DB = 0.1  # places that match within this of the best are as good
KEEP_DB = 1.0  # a block this close to the place after the last one's stays in line
CLIP_DB = 30.0  # a window's difference counts up to this: silence is as far from any music
FOUND_WINDOWS = 8  # a stretch this long or longer is looked for anywhere in the damaged track
SAME_DB = 0.2  # and found where every window is this close: the same music decoded the same way
SWITCH_DB = 40.0  # what a change of offset costs in the alignment of windows
SILENCED_DB = 20.0  # a window this far below the source's there came out silent
LOSS_S = 0.1  # less than this is neither loss nor told, as the program's own rule


def read_levels(path):
    with open(path) as f:
        return numpy.array([float(line) for line in f if line.strip()], dtype=numpy.float64)


def sounding(source):
    """Windows of the source that hold sound: above -60 dB and within 50 dB of its loudest."""
    if not len(source):
        return numpy.zeros(0, dtype=bool)
    return source > max(-60.0, float(source.max()) - 50.0)


def block_offsets(source, kept):
    """The offsets into the source where blocks of the damaged track, one every STEP windows,
    match it: each where the one before matched, if it still matches there, else the best
    place (music repeats itself: of the places as good, the nearest to the last one)."""
    found, previous = {0}, None
    if len(source) < BLOCK:
        return found
    windows = numpy.lib.stride_tricks.sliding_window_view(source, BLOCK)
    for start in range(0, len(kept) - BLOCK + 1, STEP):
        block = kept[start:start + BLOCK]
        if previous is not None and 0 <= start + previous < len(windows) and \
                numpy.abs(windows[start + previous] - block).mean() < KEEP_DB:
            continue
        distance = numpy.abs(windows - block).mean(axis=1)
        best = float(distance.min())
        if best < MATCH_DB:
            matches = numpy.nonzero(distance <= best + TIE_DB)[0]
            near = start + (previous or 0)
            previous = int(matches[numpy.abs(matches - near).argmin()]) - start
            found.add(previous)
    return found


def window_offsets(source, kept):
    """An offset into the source for each window of the damaged track: of the offsets the
    blocks found, the run of them that fits the levels best, a change of offset costing as
    much as SWITCH_DB of difference (a block that straddles a cut holds both sides)."""
    candidates = numpy.array(sorted(block_offsets(source, kept)), dtype=numpy.int64)
    best = numpy.zeros(len(candidates))
    choice = numpy.zeros((len(kept), len(candidates)), dtype=numpy.int64)
    for i in range(len(kept)):
        places = i + candidates
        inside = (places >= 0) & (places < len(source))
        cost = numpy.full(len(candidates), CLIP_DB)
        cost[inside] = numpy.minimum(numpy.abs(kept[i] - source[places[inside]]), CLIP_DB)
        switch = int(best.argmin())
        stay = best <= best[switch] + SWITCH_DB
        choice[i] = numpy.where(stay, numpy.arange(len(candidates)), switch)
        best = numpy.where(stay, best, best[switch] + SWITCH_DB) + cost
    path = numpy.zeros(len(kept), dtype=numpy.int64)
    state = int(best.argmin()) if len(kept) else 0
    for i in range(len(kept) - 1, -1, -1):
        path[i] = candidates[state]
        state = choice[i][state]
    return path


def lost_by_content(source, kept):
    """Seconds of the source's sound that no window of the damaged track holds."""
    loud = sounding(source)
    if not len(kept):
        return float(loud.sum()) / 100.0
    places = numpy.arange(len(kept)) + window_offsets(source, kept)
    inside = (places >= 0) & (places < len(source))
    i, j = numpy.nonzero(inside)[0], places[inside]
    good = kept[i] >= source[j] - SILENCED_DB
    covered = numpy.zeros(len(source), dtype=bool)
    covered[j[good]] = True
    lost = loud & ~covered
    # A stretch the path missed that the damaged track holds elsewhere, level for level, was
    # kept: two short runs swapped ask for two jumps in a row, which the path may not take.
    edges = numpy.flatnonzero(numpy.diff(numpy.concatenate([[0], lost.astype(int), [0]])))
    for first, last in zip(edges[::2], edges[1::2]):
        if FOUND_WINDOWS <= last - first <= len(kept):
            tracks = numpy.lib.stride_tricks.sliding_window_view(kept, last - first)
            if (numpy.abs(tracks - source[first:last]).max(axis=1) <= SAME_DB).any():
                lost[first:last] = False
    return float(lost.sum()) / 100.0


def judge(code, said, source_ms, kept_ms, source_levels=None, kept_levels=None):
    """(verdict, seconds lost) of one run: "told" where it exited non-zero or said anything,
    else "silent loss" where it kept more than a tenth of a second less than the source
    holds, by its length or by its content, else "whole"."""
    if code != 0 or said:
        return "told", None
    lost = max(0.0, (source_ms - kept_ms) / 1000.0) if kept_ms is not None else source_ms / 1000.0
    if source_levels is not None and kept_levels is not None:
        lost = max(lost, lost_by_content(source_levels, kept_levels))
    return ("silent loss" if lost > LOSS_S else "whole"), lost
