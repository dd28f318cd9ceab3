"""The program's note detection around the network, for validation during training with
the PyTorch mirror: 720-frame chunks from frame -84 in steps of 552, zero padding past the
song's ends, output column i of a chunk at frame start + 86 + 4i, detections from 0.02,
merging of one key's detections within 0.13 s (the stronger stays), notes from 0.5.
The release figures come from the C++ path (evaluate.py); this copy only steers training.
"""

import numpy as np
import torch

from model import inference_slice

CHUNK = 720
FIRST_START = -84
CHUNK_STEP = 552
DETECTION_THRESHOLD = 0.02
NOTE_THRESHOLD = 0.5
MERGE_SECONDS = 0.13
FRAME_STEP = 0.01


def chunk_starts(frame_count):
    starts = []
    s = FIRST_START
    while True:
        starts.append(s)
        s += CHUNK_STEP
        if s >= frame_count:
            return starts


def network_output(model, spec, batch=4):
    """Channel 0 of every chunk's kept output: list of (start, [88][138] array)."""
    frames = spec.shape[1]
    out = []
    starts = chunk_starts(frames)
    with torch.no_grad():
        for i in range(0, len(starts), batch):
            xs = []
            for s in starts[i:i + batch]:
                x = np.zeros((spec.shape[0], CHUNK), np.float32)
                a, b = max(0, s), min(frames, s + CHUNK)
                x[:, a - s:b - s] = spec[:, a:b]
                xs.append(x)
            y = inference_slice(model(torch.from_numpy(np.stack(xs)[:, None])))
            for s, o in zip(starts[i:i + batch], y[:, 0].numpy()):
                out.append((s, o))
    return out


def detections(outputs, frame_count):
    """(key, time, probability) of every output value of at least 0.02."""
    found = []
    for start, o in outputs:
        for i in range(o.shape[1]):
            frame = 4 * i + 86 + start
            if frame < 0:
                continue
            if frame >= frame_count:
                break
            keys = np.nonzero(o[:, i].astype(np.float64) >= DETECTION_THRESHOLD)[0]
            for k in keys:
                found.append((int(k), frame * FRAME_STEP, float(o[k, i])))
    return found


def first_partner(run, i):
    """Index of the first detection of the time-ordered run, other than i, within
    0.13 s of detection i, or None."""
    t = run[i][1]
    j = i
    while j > 0 and abs(t - run[j - 1][1]) <= MERGE_SECONDS:
        j -= 1
    if j < i:
        return j
    if i + 1 < len(run) and abs(run[i + 1][1] - t) <= MERGE_SECONDS:
        return i + 1
    return None


def merge(found):
    """Merges near duplicates key by key, in time order within a key, as the program
    does: the examined detection removes the first partner within 0.13 s of lower or
    equal probability, or is removed by a stronger one."""
    result = []
    found = sorted(found, key=lambda d: (d[0], d[1]))
    i0 = 0
    while i0 < len(found):
        i1 = i0
        while i1 < len(found) and found[i1][0] == found[i0][0]:
            i1 += 1
        run = found[i0:i1]
        i = 0
        while i < len(run):
            j = first_partner(run, i)
            if j is None:
                i += 1
            elif run[j][2] > run[i][2]:
                del run[i]
            else:
                del run[j]
                if j > i:
                    i += 1
        result.extend(run)
        i0 = i1
    return result


def onset_f1(notes, labels, threshold=NOTE_THRESHOLD):
    """Note-onset precision, recall and F1 with a 50 ms tolerance (mir_eval)."""
    import mir_eval
    ref_on = labels["onset"]
    ref_pitch = labels["pitch"]
    est = [(k, t) for k, t, p in notes if np.float32(p) >= np.float32(threshold)]
    if len(ref_on) == 0 or len(est) == 0:
        return (0.0, 0.0, 0.0), len(est), len(ref_on)
    ref_int = np.stack([ref_on, ref_on + 0.1], 1)
    est_on = np.array([t for _, t in est])
    est_int = np.stack([est_on, est_on + 0.1], 1)
    ref_hz = mir_eval.util.midi_to_hz(ref_pitch.astype(np.float64))
    est_hz = mir_eval.util.midi_to_hz(np.array([k + 21 for k, _ in est], np.float64))
    p, r, f, _ = mir_eval.transcription.precision_recall_f1_overlap(
        ref_int, ref_hz, est_int, est_hz, onset_tolerance=0.05, offset_ratio=None)
    return (p, r, f), len(est), len(ref_on)


def counts(notes, labels, threshold):
    """True positives, estimates and references, to pool figures over many renders."""
    (p, r, f), n_est, n_ref = onset_f1(notes, labels, threshold)
    return round(p * n_est), n_est, n_ref


def pooled(tp, est, ref):
    p = tp / est if est else 0.0
    r = tp / ref if ref else 0.0
    return p, r, (2 * p * r / (p + r) if p + r else 0.0)
