"""Masters of quiet music with short loud hits, the undamaged files that a lossy decode's
level rules must read whole: a grid of clipped hits over a piano-like song, claps over a
rendered piece, and float masters whose hits pass full scale unclipped.

Each maker gives {name: (frames by 2 channels of floats, floating)}; a 16-bit master is
clipped at full scale, as a recorder clips a hit that was too loud for it."""
import os
import subprocess
import wave

import numpy as np

RATE = 44100
HERE = os.path.dirname(os.path.abspath(__file__))

CLIPS = (2, 4, 8, 16)  # how many times full scale the hit was before the recorder clipped it
HIT_MS = (20, 40, 80)
PIANO_DBFS = (-9, -18)
HIT_EVERY = 0.5  # seconds


def piano(seconds, dbfs, seed=7):
    """A piano-like song: notes with a hammer's attack and a long decay, chords under them."""
    rng = np.random.default_rng(seed)
    n = int(seconds * RATE)
    out = np.zeros((n, 2))
    t = np.arange(int(2.5 * RATE)) / RATE
    for k in range(int(seconds / 0.25)):
        start = int(k * 0.25 * RATE)
        for _ in range(1 + int(rng.integers(0, 3))):
            f = 110.0 * 2 ** (rng.integers(0, 36) / 12)
            length = min(n - start, len(t))
            tt = t[:length]
            env = np.exp(-tt / 0.6) * np.minimum(1, tt / 0.002) * rng.uniform(0.3, 1.0)
            tone = sum(np.sin(2 * np.pi * f * h * tt) * np.exp(-tt * h / 1.5) / h ** 1.5
                       for h in (1, 2, 3, 4, 5, 6))
            pan = rng.uniform(0.6, 1.0)
            out[start:start + length, 0] += env * tone * pan
            out[start:start + length, 1] += env * tone * (1.6 - pan)
    return out * (10 ** (dbfs / 20) / np.abs(out).max())


def hit(ms, kind, rng):
    """One hit of ms milliseconds, peak 1: a snare's noise and body, a clap's three bursts, a
    kick's falling tone, or a click."""
    n = int(ms * RATE / 1000)
    t = np.arange(n) / RATE
    if kind == 'snare':
        h = rng.uniform(-1, 1, n) * np.exp(-t / (ms / 3000)) + \
            0.6 * np.sin(2 * np.pi * 190 * t) * np.exp(-t / (ms / 2000))
    elif kind == 'clap':
        h = np.zeros(n)
        for at in (0, int(0.006 * RATE), int(0.012 * RATE)):
            if at < n:
                tt = t[:n - at]
                h[at:] += rng.uniform(-1, 1, n - at) * np.exp(-tt / 0.004)
    elif kind == 'kick':
        h = np.sin(2 * np.pi * np.cumsum(60 + 120 * np.exp(-t / 0.01)) / RATE) * \
            np.exp(-t / (ms / 2500))
    else:  # a click: a few samples
        h = np.zeros(n)
        h[:8] = [1, -0.8, 0.6, -0.4, 0.3, -0.2, 0.1, -0.05]
    h = h * np.minimum(1, t / 0.0005) if kind != 'click' else h
    return h / np.abs(h).max()


def with_hits(base, every, first, ms, level, kind, seed=3):
    """base with a hit peaking at level every every seconds from first."""
    rng = np.random.default_rng(seed)
    out = base.copy()
    at = first
    while at + ms / 1000 < len(base) / RATE:
        h = hit(ms, kind, rng) * level
        a = int(at * RATE)
        out[a:a + len(h), 0] += h
        out[a:a + len(h), 1] += 0.9 * h
        at += every
    return out


def hit_grid(seconds):
    """Snares clipped from CLIPS times full scale, HIT_MS long, every HIT_EVERY s, over the
    piano at PIANO_DBFS: 24 16-bit masters."""
    made = {}
    for dbfs in PIANO_DBFS:
        base = piano(seconds, dbfs)
        for clip in CLIPS:
            for ms in HIT_MS:
                take = with_hits(base, HIT_EVERY, 0.7, ms, clip, 'snare')
                made['hits-piano%d-clip%d-%dms' % (-dbfs, clip, ms)] = \
                    (np.clip(take, -1, 1), False)
    return made


def rendered_piece(work, seconds):
    """The demo piece (tools/demo) rendered by fluidsynth, at most seconds long; None where
    it could not be made."""
    folder = os.path.join(work, 'demo')
    wav = os.path.join(folder, 'demo.wav')
    if not os.path.exists(wav):
        script = os.path.join(HERE, '..', 'demo', 'make_demo.sh')
        if subprocess.run(['bash', script, folder], stdout=subprocess.DEVNULL).returncode:
            return None
    with wave.open(wav) as w:
        if w.getframerate() != RATE or w.getsampwidth() != 2:
            return None
        data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2') / 32768.0
        data = data.reshape(-1, w.getnchannels())
    if data.shape[1] == 1:
        data = np.repeat(data, 2, axis=1)
    return data[:int(seconds * RATE), :2]


def claps(work, seconds):
    """A clipped clap of 25 ms every 1.3 s over the rendered piece at -12 and -20 dBFS, and
    at -12 dBFS from two other places in it."""
    piece = rendered_piece(work, 3 * seconds)
    if piece is None:
        return {}
    made = {}
    n = int(seconds * RATE)
    for name, start, dbfs in (('a', 0, -12), ('a', 0, -20), ('b', n, -12), ('c', 2 * n, -12)):
        part = piece[start:start + n]
        if len(part) < n // 2:
            continue
        part = part * (10 ** (dbfs / 20) / max(np.abs(part).max(), 1e-9))
        take = with_hits(part, 1.3, 0.4, 25, 4, 'clap', seed=len(made))
        made['claps-%s-%ddb' % (name, -dbfs)] = (np.clip(take, -1, 1), False)
    return made


def float_hits(seconds):
    """Float masters at -6 dBFS with kicks, snares, claps and clicks of 20 and 40 ms past full
    scale by 9, 14 and 20 dB, unclipped, as a mix left unlimited is exported."""
    base = piano(seconds, -6, seed=21)
    made = {}
    for kind in ('kick', 'snare', 'clap', 'click'):
        for ms in (20, 40):
            if kind == 'click' and ms == 40:
                continue
            for db in (9, 14, 20):
                take = with_hits(base, 0.9, 0.6, ms, 10 ** (db / 20), kind)
                made['float-%s-%dms-plus%ddb' % (kind, ms, db)] = (take, True)
    return made


def snares(seconds):
    """Clipped snares every 0.5 s over the piano at -12 dBFS: the source of the flipped-bit
    runs, whose bursts decode far past what an encoder's overshoot reaches."""
    take = with_hits(piano(seconds, -12, seed=5), 0.5, 0.3, 30, 6, 'snare', seed=9)
    return {'clipped-snares': (np.clip(take, -1, 1), False)}
