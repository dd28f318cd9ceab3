"""What a run of a damaged file kept, held against the decode of the undamaged source.

Seconds missing come from the lengths (-l): what the run kept against what the source holds.
Seconds that came out silent come from level tracks of both decodes, one level a 10 ms window
in dB of full scale (decodeaudio --levels): windows silent in the damaged decode where the
source's, at the same place, has sound. A cut, a hole the decoder passed over or a repeated
run shifts everything after it, so the places where tenths of a second of the damaged track
match the source are found first, and each window of the damaged track is placed at one of
them, along the path that fits the levels best with the fewest jumps; a silent stretch keeps
the place of the music before it. Music that is not silent counts as kept, noise too, and a
stretch passed over whose length something else fills (read twice, or noise) is not seen.
"""
import numpy

BLOCK = 10  # windows matched together: 0.1 s
STEP = 2  # windows from one block to the next: a run of 0.12 s holds a whole block
MATCH_DB = 4.0  # mean level difference of a block that matches
TIE_DB = 0.1  # places that match within this of the best are as good
KEEP_DB = 1.0  # a block this close to the place after the last one's stays in line
CLIP_DB = 30.0  # a window's difference counts up to this: silence is as far from any music
SWITCH_DB = 40.0  # what a change of offset costs in the alignment of windows
SILENCED_DB = 20.0  # a window this far below the source's there came out silent
LOSS_S = 0.1  # less than this is neither loss nor told, as the program's own rule


def read_levels(path):
    with open(path) as f:
        return numpy.array([float(line) for line in f if line.strip()], dtype=numpy.float64)


def sounding(source, track=None):
    """Windows of track (the source unless named) that hold sound: above -60 dB and within
    50 dB of the source's loudest."""
    track = source if track is None else track
    if not len(source):
        return numpy.zeros(len(track), dtype=bool)
    return track > max(-60.0, float(source.max()) - 50.0)


def block_offsets(source, kept):
    """The offsets into the source where blocks of the damaged track, one every STEP windows,
    match it: each where the one before matched, if it still matches there, else the best
    place (music repeats itself: of the places as good, the nearest to the last one)."""
    found, previous = {0}, None
    if len(source) < BLOCK:
        return found
    windows = numpy.lib.stride_tricks.sliding_window_view(source, BLOCK)
    heard = sounding(source, kept)
    for start in range(0, len(kept) - BLOCK + 1, STEP):
        block = kept[start:start + BLOCK]
        if not heard[start:start + BLOCK].any():
            continue  # silence fits any rest: it says nothing of its place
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
    heard = sounding(source, kept)
    best = numpy.zeros(len(candidates))
    choice = numpy.zeros((len(kept), len(candidates)), dtype=numpy.int64)
    for i in range(len(kept)):
        places = i + candidates
        inside = (places >= 0) & (places < len(source))
        cost = numpy.full(len(candidates), CLIP_DB)
        cost[inside] = numpy.minimum(numpy.abs(kept[i] - source[places[inside]]), CLIP_DB)
        if not heard[i]:
            cost[:] = 0.0  # a silent window keeps the place of the music before it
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
    """Seconds of the source's sound that came out silent: windows with sound in the source
    whose place in the damaged track, as aligned, is silent. A silent stretch's place is that
    of the music before it and that of the music after it: where those differ (a cut at the
    start of a rest) it is lost only where both places have sound."""
    loud = sounding(source)
    if not len(kept):
        return 0.0
    offsets = window_offsets(source, kept)
    heard = numpy.flatnonzero(sounding(source, kept))
    if not len(heard):
        heard = numpy.array([0])
    index = numpy.arange(len(kept))
    # The nearest window with sound before each window (or at it), and after it.
    before = heard[numpy.maximum(numpy.searchsorted(heard, index, side="right") - 1, 0)]
    after = heard[numpy.minimum(numpy.searchsorted(heard, index, side="left"), len(heard) - 1)]
    silenced = numpy.ones(len(kept), dtype=bool)
    places = index + offsets[before]
    for where in (places, index + offsets[after]):
        inside = (where >= 0) & (where < len(source))
        at = numpy.clip(where, 0, len(source) - 1)
        silenced &= inside & loud[at] & (kept < source[at] - SILENCED_DB)
    lost = numpy.zeros(len(source), dtype=bool)
    lost[places[silenced]] = True
    return float(lost.sum()) / 100.0


def judge(code, said, source_ms, kept_ms, source_levels=None, kept_levels=None,
          holds_all=False):
    """(verdict, seconds lost) of one run: "told" where it exited non-zero or said anything
    ("told, though whole" of a file that holds all its music: a false alarm), else "silent
    loss" where it kept more than a tenth of a second less than the source holds, by its
    length or by its content, else "whole"."""
    if code != 0 or said:
        return ("told, though whole" if holds_all else "told"), None
    lost = max(0.0, (source_ms - kept_ms) / 1000.0) if kept_ms is not None else source_ms / 1000.0
    if source_levels is not None and kept_levels is not None:
        lost = max(lost, lost_by_content(source_levels, kept_levels))
    return ("silent loss" if lost > LOSS_S else "whole"), lost


def seconds_read(source_ms, kept_ms, source_levels=None, kept_levels=None):
    """Seconds of the source that a run read: its length, up to the source's (a run read
    twice reads no more of the song), less what came out silent where the source sounds."""
    if not source_ms or kept_ms is None or kept_ms <= 0:
        return 0.0
    read = min(kept_ms, source_ms) / 1000.0
    if source_levels is not None and kept_levels is not None:
        read -= lost_by_content(source_levels, kept_levels)
    return max(0.0, read)


def window_levels(samples, window):
    """The level of each whole window of samples (full scale 1), in dB, -120 where silent:
    decodeaudio --levels' measure."""
    count = len(samples) // window
    rms = numpy.sqrt((samples[:count * window].reshape(count, window) ** 2).mean(axis=1))
    return numpy.where(rms > 1e-6, 20 * numpy.log10(numpy.maximum(rms, 1e-12)), -120.0)


def seconds_below(kept, reference, slack=3):
    """Seconds of windows of kept SILENCED_DB or more below reference where reference sounds,
    window by window at the same place, against the quietest of reference's windows within
    slack of it: two decoders may start a few milliseconds apart, and an onset then falls in
    the next window."""
    n = min(len(kept), len(reference))
    if not n:
        return 0.0
    padded = numpy.pad(reference[:n], slack, mode="edge")
    quietest = numpy.lib.stride_tricks.sliding_window_view(padded, 2 * slack + 1).min(axis=1)
    loud = sounding(reference)[:n]
    return float((loud & (kept[:n] < quietest - SILENCED_DB)).sum()) / 100.0


def seconds_silenced(kept, reference):
    """Seconds of a decode's sound that another decoder's decode of the same file has and
    this one gives silent: the lesser of the measure at the same place and the measure with
    each window placed where it matches. A real loss shows in both; a pause the two place
    differently (a jump in the times) only in the first, and music that repeats after a join
    of a song to itself can mislead the second."""
    return min(seconds_below(kept, reference), lost_by_content(reference, kept))
