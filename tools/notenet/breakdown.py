"""Where the extra and the missed notes are: precision and recall of one set of detected
notes split by passage (sustained chords, pedalled passages), by register, and by the
network's probability, to see whether the note threshold 0.5 means the same in every
register. Recall alone is also split by how hard a struck note sets itself apart: by its
velocity, and by how soon it strikes a key that has just been struck.

A note detection is (key 0..87, onset seconds, probability). Detections and labelled
notes are matched as detect.onset_f1 matches them (mir_eval, 50 ms onset tolerance, same
pitch), so the pooled figures agree with evaluate.py's.
"""

import numpy as np

from detect import MERGE_SECONDS
from targets import seconds_since_same_key

# Registers of the keyboard, by MIDI key: the lowest octave and a half (where misses
# gather), the bass, the middle and the treble.
REGISTERS = [("A0-B1", 21, 35), ("C2-B3", 36, 59), ("C4-B5", 60, 83), ("C6-C8", 84, 108)]
# A chord: at least 3 onsets within 30 ms, all sounding (key or pedal) for at least 1 s.
CHORD_NOTES = 3
CHORD_SPREAD = 0.03
CHORD_SECONDS = 1.0
# A passage begins a little before its first attack, within the onset tolerance.
LEAD = 0.05
PROBABILITY_BINS = [0.5, 0.6, 0.7, 0.8, 0.9, 1.0001]
VELOCITY_BANDS = [(1, 15), (16, 31), (32, 63), (64, 127)]
# Seconds since the same key was last struck: within the merge window, the program keeps
# one detection of the two strikes.
REPEAT_BANDS = [(0.0, MERGE_SECONDS), (MERGE_SECONDS, 0.3)]


def register_of(midi_key):
    for name, lo, hi in REGISTERS:
        if lo <= midi_key <= hi:
            return name
    raise ValueError(f"MIDI key {midi_key} is off the keyboard")


def pedal_intervals(labels):
    """(down, up) times of the sustain pedal."""
    out = []
    down = None
    for t, state in np.asarray(labels["pedal"]).reshape(-1, 2):
        if state >= 0.5 and down is None:
            down = float(t)
        elif state < 0.5 and down is not None:
            out.append((down - LEAD, float(t)))
            down = None
    if down is not None:
        out.append((down - LEAD, float(labels["duration"])))
    return out


def sustained_chord_intervals(labels):
    """From each held chord's attack to the end of its shortest sounding note: while it
    rings, every other detection of a key it does not hold is an extra note or a note
    struck over it."""
    onset = np.asarray(labels["onset"])
    sound_end = np.asarray(labels["sound_offset"])
    order = np.argsort(onset, kind="stable")
    out = []
    i = 0
    while i < len(order):
        j = i
        while j + 1 < len(order) and onset[order[j + 1]] - onset[order[i]] <= CHORD_SPREAD:
            j += 1
        group = order[i:j + 1]
        held = group[sound_end[group] - onset[group] >= CHORD_SECONDS]
        if len(held) >= CHORD_NOTES:
            out.append((float(onset[group].min()) - LEAD, float(sound_end[held].min())))
        i = j + 1
    return merge_intervals(out)


def is_recall_only(row):
    """Rows of labelled notes alone (by velocity, by repeat), which have no detections."""
    return " velocity " in row or " key struck again " in row


def merge_intervals(intervals):
    out = []
    for a, b in sorted(intervals):
        if out and a <= out[-1][1]:
            out[-1] = (out[-1][0], max(out[-1][1], b))
        else:
            out.append((a, b))
    return out


def inside(times, intervals):
    times = np.asarray(times, np.float64)
    hit = np.zeros(len(times), bool)
    for a, b in intervals:
        hit |= (times >= a) & (times < b)
    return hit


def match(notes, labels):
    """Which detections and which labelled notes are matched: two boolean arrays."""
    import mir_eval
    ref_on = np.asarray(labels["onset"], np.float64)
    est_on = np.array([t for _, t, _ in notes], np.float64)
    est_hit = np.zeros(len(notes), bool)
    ref_hit = np.zeros(len(ref_on), bool)
    if len(notes) and len(ref_on):
        pairs = mir_eval.transcription.match_notes(
            np.stack([ref_on, ref_on + 0.1], 1),
            mir_eval.util.midi_to_hz(np.asarray(labels["pitch"], np.float64)),
            np.stack([est_on, est_on + 0.1], 1),
            mir_eval.util.midi_to_hz(np.array([k + 21 for k, _, _ in notes], np.float64)),
            onset_tolerance=0.05, offset_ratio=None)
        for r, e in pairs:
            ref_hit[r] = True
            est_hit[e] = True
    return est_hit, ref_hit


class Tally:
    """Matched detections, detections, matched labelled notes and labelled notes per row."""

    def __init__(self):
        self.rows = {}

    def add(self, row, est_hit, ref_hit):
        t = self.rows.setdefault(row, [0, 0, 0, 0])
        t[0] += int(np.sum(est_hit))
        t[1] += len(est_hit)
        t[2] += int(np.sum(ref_hit))
        t[3] += len(ref_hit)

    def figures(self, row):
        tp_e, est, tp_r, ref = self.rows[row]
        p = tp_e / est if est else 0.0
        r = tp_r / ref if ref else 0.0
        return p, r, (2 * p * r / (p + r) if p + r else 0.0), est, ref


def add_render(tally, group, notes, labels, thresholds=(0.5,)):
    """Adds one render's detections to rows "<group> <passage or register> @<threshold>".
    Detections below a threshold are dropped before matching, as the program would."""
    ref_keys = np.asarray(labels["pitch"])
    ref_on = np.asarray(labels["onset"])
    passages = {"sustained chords": sustained_chord_intervals(labels),
                "pedalled": pedal_intervals(labels)}
    for threshold in thresholds:
        kept = [n for n in notes if np.float32(n[2]) >= np.float32(threshold)]
        est_hit, ref_hit = match(kept, labels)
        est_on = np.array([t for _, t, _ in kept], np.float64)
        est_keys = np.array([k + 21 for k, _, _ in kept], np.int64)
        at = f"@{threshold:g}"
        tally.add(f"{group} all {at}", est_hit, ref_hit)
        for name, intervals in passages.items():
            tally.add(f"{group} {name} {at}", est_hit[inside(est_on, intervals)],
                      ref_hit[inside(ref_on, intervals)])
        for name, lo, hi in REGISTERS:
            tally.add(f"{group} {name} {at}", est_hit[(est_keys >= lo) & (est_keys <= hi)],
                      ref_hit[(ref_keys >= lo) & (ref_keys <= hi)])
        if threshold != thresholds[0]:
            continue
        no_detections = np.zeros(0, bool)
        velocity = np.asarray(labels["velocity"])
        for lo, hi in VELOCITY_BANDS:
            tally.add(f"{group} velocity {lo}-{hi}", no_detections,
                      ref_hit[(velocity >= lo) & (velocity <= hi)])
        gap = seconds_since_same_key(labels)
        for lo, hi in REPEAT_BANDS:
            tally.add(f"{group} key struck again {lo:g}-{hi:g} s after", no_detections,
                      ref_hit[(gap >= lo) & (gap < hi)])
        # Calibration: how often a detection of a given probability is a real note.
        prob = np.array([p for _, _, p in kept], np.float64)
        for name, lo, hi in REGISTERS:
            in_reg = (est_keys >= lo) & (est_keys <= hi)
            for a, b in zip(PROBABILITY_BINS[:-1], PROBABILITY_BINS[1:]):
                sel = in_reg & (prob >= a) & (prob < b)
                tally.add(f"{group} {name} p{a:.1f}-{min(b, 1.0):.1f}", est_hit[sel], np.zeros(0, bool))
