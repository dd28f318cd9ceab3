"""Targets of the note network from a piece's labels, on the spectrogram's frame grid.

The main spectrogram has one frame every 10 ms, frame f at time f * 0.01 s. Inference
cuts chunks starting at -84 + 552 k, all multiples of 4, so every output column of every
chunk covers four frames 4g .. 4g + 3 of one global grid of columns g. A note's onset
frame is the frame nearest its onset time; its column g = frame // 4 gets target 1.

An onset on the first or last frame of its column is as close to the neighbouring
column on that side as to its own column's reported frame, and the detector merges two
outputs of one key within 0.13 s anyway: the loss ignores that one neighbour (mask 0)
instead of punishing the network for it.

Channel 1, which inference drops, learns whether the key sounds (key down or held by the
sustain pedal) anywhere in the column: it helps the network tell a new attack from a
note that goes on.
"""

import numpy as np

FRAME_STEP = 0.01
FRAMES_PER_COLUMN = 4
KEYS = 88
LOWEST_KEY = 21


def onset_frame(seconds):
    return np.floor(np.asarray(seconds) / FRAME_STEP + 0.5).astype(np.int64)


def column_count(frame_count):
    return (frame_count + FRAMES_PER_COLUMN - 1) // FRAMES_PER_COLUMN


def labelled_onsets(labels, frame_count):
    """Per note: key index, onset frame and whether the note is on a key and within the
    render (the others get no targets)."""
    keys = labels["pitch"] - LOWEST_KEY
    frames = onset_frame(labels["onset"])
    return keys, frames, (keys >= 0) & (keys < KEYS) & (frames < frame_count)


def build_targets(labels, frame_count):
    """Returns (onset, mask, sounding), each float32 [88][columns] with
    columns = ceil(frame_count / 4)."""
    columns = column_count(frame_count)
    onset = np.zeros((KEYS, columns), np.float32)
    mask = np.ones((KEYS, columns), np.float32)
    sounding = np.zeros((KEYS, columns), np.float32)
    keys, f_on, used = labelled_onsets(labels, frame_count)
    f_off = np.maximum(onset_frame(labels["sound_offset"]), f_on + 1)
    for k, a, b, use in zip(keys, f_on, f_off, used):
        if not use:
            continue
        g = a // FRAMES_PER_COLUMN
        onset[k, g] = 1.0
        c0 = g
        c1 = min(columns, (min(b, frame_count) - 1) // FRAMES_PER_COLUMN + 1)
        sounding[k, c0:c1] = 1.0
        within = a % FRAMES_PER_COLUMN
        if within == 0 and g > 0:
            mask[k, g - 1] = 0.0
        elif within == FRAMES_PER_COLUMN - 1 and g + 1 < columns:
            mask[k, g + 1] = 0.0
    # A masked neighbour that is itself an onset stays a positive target.
    mask[onset > 0] = 1.0
    return onset, mask, sounding


def onset_velocities(labels, frame_count):
    """uint8 [88][columns]: the velocity of the onset in each onset column (the louder of
    two), 0 elsewhere; labels without velocities count as mezzo-forte (64)."""
    velocity = np.zeros((KEYS, column_count(frame_count)), np.uint8)
    keys, frames, used = labelled_onsets(labels, frame_count)
    v = labels["velocity"] if "velocity" in labels else np.full(len(keys), 64)
    for k, a, vel in zip(keys[used], frames[used], v[used]):
        c = a // FRAMES_PER_COLUMN
        velocity[k, c] = max(velocity[k, c], int(vel))
    return velocity


def seconds_since_same_key(labels):
    """For each labelled note, the time since its key was last struck (inf for the first)."""
    onset = np.asarray(labels["onset"], np.float64)
    pitch = np.asarray(labels["pitch"])
    order = np.lexsort((onset, pitch))
    gap = np.full(len(onset), np.inf)
    same = pitch[order][1:] == pitch[order][:-1]
    gap[order[1:][same]] = np.diff(onset[order])[same]
    return gap


NO_REPEAT = 255


def onset_gaps(labels, frame_count):
    """uint8 [88][columns]: in each onset column, the time in hundredths of a second since
    the same key was last struck (the shorter of two onsets in one column), NO_REPEAT where
    there is no onset, the key's first strike, or a gap of 2.55 s or more."""
    gaps = np.full((KEYS, column_count(frame_count)), NO_REPEAT, np.uint8)
    keys, frames, used = labelled_onsets(labels, frame_count)
    previous = seconds_since_same_key(labels)
    for k, a, gap in zip(keys[used], frames[used], previous[used]):
        c = a // FRAMES_PER_COLUMN
        gaps[k, c] = min(gaps[k, c], int(min(NO_REPEAT, np.floor(gap * 100 + 0.5))))
    return gaps
