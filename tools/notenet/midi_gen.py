"""Seeded generator of piano pieces for training and validating the note network.

A piece is a list of sections; each section has a key, a chord progression, a tempo, a
dynamic level, a pedalling style and one texture for each hand: melodies over block
chords, broken chords and arpeggios, scales and runs, repeated notes and trills, octaves,
dense chords of up to 10 notes, stride bass, chorales, and a few clusters. Registers are
drawn so that every key from A0 (MIDI 21) to C8 (MIDI 108) is used. Piece seeds decide the
split: seeds below VALIDATION_SEED_BASE are training pieces, seeds from it on are held
out for validation.

The same seed always gives the same piece (numpy's PCG64 generator).
"""

import argparse
import os
import sys
from dataclasses import dataclass, field

import numpy as np

LOW_KEY = 21
HIGH_KEY = 108
VALIDATION_SEED_BASE = 1_000_000

MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]  # natural minor; the leading tone is raised in V chords
PROGRESSIONS = [
    [0, 4, 5, 3], [0, 3, 4, 0], [1, 4, 0, 0], [0, 5, 3, 4], [0, 3, 0, 4],
    [5, 3, 0, 4], [0, 4, 5, 2, 3, 0, 3, 4], [0, 0, 3, 3, 4, 4, 0, 0], [0, 6, 5, 4],
    [0, 2, 3, 4], [3, 4, 2, 5], [0, 1, 4, 0],
]


@dataclass
class Note:
    onset: float     # seconds
    offset: float    # seconds, key release (the pedal may hold the sound longer)
    pitch: int       # MIDI key number 21..108
    velocity: int    # 1..127


@dataclass
class Piece:
    seed: int
    notes: list = field(default_factory=list)
    pedal: list = field(default_factory=list)   # (time, down) sustain-pedal changes
    duration: float = 0.0


def clip_key(k):
    return int(min(HIGH_KEY, max(LOW_KEY, k)))


class Section:
    """Harmony and timing of one section: beats in seconds, chord tones per bar."""

    def __init__(self, rng, start, tempo, bars, beats_per_bar):
        self.rng = rng
        self.start = start
        self.beat = 60.0 / tempo
        self.bars = bars
        self.beats_per_bar = beats_per_bar
        self.tonic = int(rng.integers(0, 12))
        self.scale = MAJOR if rng.random() < 0.6 else MINOR
        prog = PROGRESSIONS[rng.integers(len(PROGRESSIONS))]
        self.degrees = [prog[i % len(prog)] for i in range(bars)]

    @property
    def bar_len(self):
        return self.beat * self.beats_per_bar

    @property
    def end(self):
        return self.start + self.bars * self.bar_len

    def scale_pitches(self):
        """All scale pitches between the lowest and highest key."""
        return [p for p in range(LOW_KEY, HIGH_KEY + 1) if (p - self.tonic) % 12 in self.scale]

    def chord_classes(self, bar, seventh=False):
        d = self.degrees[bar]
        classes = []
        for step in (0, 2, 4, 6) if seventh else (0, 2, 4):
            idx = (d + step) % 7
            pc = (self.tonic + self.scale[idx]) % 12
            if self.scale is MINOR and d == 4 and step == 2:
                pc = (pc + 1) % 12  # raised leading tone
            classes.append(pc)
        return classes

    def chord_tones(self, bar, lo, hi, seventh=False):
        classes = self.chord_classes(bar, seventh)
        return [p for p in range(max(lo, LOW_KEY), min(hi, HIGH_KEY) + 1) if p % 12 in classes]


def humanize(rng, t, amount=0.008):
    return max(0.0, t + rng.normal(0, amount))


def vel(rng, base, spread=8):
    return int(min(127, max(6, round(base + rng.normal(0, spread)))))


def add(notes, rng, onset, length, pitch, velocity, legato):
    onset = humanize(rng, onset)
    dur = max(0.03, length * legato * rng.uniform(0.85, 1.05))
    notes.append(Note(onset, onset + dur, clip_key(pitch), velocity))


# ---- textures: each writes the notes of one hand over one section ----

def tex_melody(rng, sec, notes, center, level, legato):
    pitches = [p for p in sec.scale_pitches() if abs(p - center) <= 12]
    if not pitches:
        return
    idx = len(pitches) // 2
    rhythms = [[1, 1, 1, 1], [2, 1, 1], [1.5, 0.5, 1, 1], [0.5] * 8, [1, 0.5, 0.5, 2], [3, 1], [4]]
    for bar in range(sec.bars):
        beats = list(rhythms[rng.integers(len(rhythms))])
        scale_beats = sec.beats_per_bar / 4.0
        t = sec.start + bar * sec.bar_len
        chord = sec.chord_classes(bar)
        for b in beats:
            length = b * scale_beats * sec.beat
            if rng.random() < 0.12:
                t += length  # rest
                continue
            idx = int(np.clip(idx + rng.choice([-2, -1, -1, 0, 1, 1, 2, 3, -3]), 0, len(pitches) - 1))
            p = pitches[idx]
            if rng.random() < 0.5:  # lean towards chord tones on strong beats
                near = [q for q in pitches if q % 12 in chord and abs(q - p) <= 2]
                if near:
                    p = near[0]
            add(notes, rng, t, length, p, vel(rng, level), legato)
            if rng.random() < 0.15:  # melody in octaves
                add(notes, rng, t, length, p + 12 * rng.choice([-1, 1]), vel(rng, level - 5), legato)
            t += length


def tex_block_chords(rng, sec, notes, center, level, legato, size=None):
    hits = rng.choice([1, 2, 4]) if sec.beats_per_bar == 4 else rng.choice([1, 3])
    for bar in range(sec.bars):
        tones = sec.chord_tones(bar, center - 9, center + 9, seventh=rng.random() < 0.3)
        if not tones:
            continue
        n = size or int(rng.integers(2, 6))
        chord = sorted(rng.choice(tones, size=min(n, len(tones)), replace=False))
        step = sec.bar_len / hits
        v = vel(rng, level)
        for h in range(hits):
            for p in chord:
                add(notes, rng, sec.start + bar * sec.bar_len + h * step, step, p, vel(rng, v, 4), legato)


def tex_dense_chords(rng, sec, notes, center, level, legato):
    """Both hands at once: 6 to 10 notes, often with octave doublings."""
    for bar in range(sec.bars):
        for half in range(rng.choice([1, 2])):
            lo_tones = sec.chord_tones(bar, center - 24, center - 6)
            hi_tones = sec.chord_tones(bar, center, center + 20)
            n = int(rng.integers(6, 11))
            pool = sorted(set(lo_tones[:5] + hi_tones))
            if not pool:
                continue
            chord = sorted(rng.choice(pool, size=min(n, len(pool)), replace=False))
            if rng.random() < 0.5 and lo_tones:
                chord = sorted(set(chord[:n - 1]) | {lo_tones[0]})
            t = sec.start + bar * sec.bar_len + half * sec.bar_len / 2
            v = vel(rng, level)
            arpeggiate = rng.random() < 0.2
            for i, p in enumerate(chord):
                add(notes, rng, t + (0.02 * i if arpeggiate else 0), sec.bar_len / 2, p,
                    vel(rng, v, 6), legato)


def tex_broken(rng, sec, notes, center, level, legato):
    """Alberti bass, broken chords and arpeggios over one or several octaves."""
    sub = rng.choice([2, 3, 4])
    span = rng.choice([8, 14, 26])
    pattern = rng.choice(["alberti", "up", "updown", "wide"])
    for bar in range(sec.bars):
        tones = sec.chord_tones(bar, center - span // 2, center + span // 2)
        if len(tones) < 3:
            continue
        if pattern == "alberti":
            seq = [tones[0], tones[2], tones[1], tones[2]]
        elif pattern == "up":
            seq = tones[:8]
        elif pattern == "updown":
            seq = tones[:6] + tones[4:0:-1]
        else:
            seq = tones
        n = int(sec.beats_per_bar * sub)
        step = sec.beat / sub
        for i in range(n):
            p = seq[i % len(seq)]
            accent = 8 if i % sub == 0 else 0
            add(notes, rng, sec.start + bar * sec.bar_len + i * step, step * rng.uniform(1, 3), p,
                vel(rng, level + accent, 6), legato)


def tex_run(rng, sec, notes, center, level, legato):
    """Scales and runs: diatonic or chromatic, up and down, in one or two hands."""
    chromatic = rng.random() < 0.25
    pitches = list(range(LOW_KEY, HIGH_KEY + 1)) if chromatic else sec.scale_pitches()
    idx = int(np.argmin([abs(p - center) for p in pitches]))
    sub = rng.choice([2, 4, 4, 6, 8])
    step = sec.beat / sub
    while step < 0.05:
        step *= 2
    doubled = rng.random() < 0.3
    direction = rng.choice([-1, 1])
    t = sec.start
    v = level
    while t < sec.end - step * 0.5:
        if rng.random() < 0.08 or not (4 <= idx < len(pitches) - 4):
            direction = -direction
        idx = int(np.clip(idx + direction, 0, len(pitches) - 1))
        v = float(np.clip(v + rng.normal(0, 3), 10, 125))
        add(notes, rng, t, step, pitches[idx], vel(rng, v, 4), legato)
        if doubled:
            add(notes, rng, t, step, pitches[idx] - 12, vel(rng, v, 4), legato)
        t += step


def tex_repeat_trill(rng, sec, notes, center, level, legato):
    """Repeated notes, repeated chords and trills."""
    kind = rng.choice(["repeat", "trill", "chordrep"])
    pitches = [p for p in sec.scale_pitches() if abs(p - center) <= 7] or [clip_key(center)]
    rate = rng.uniform(5, 14) if kind == "trill" else rng.uniform(3, 7)
    step = 1.0 / rate
    t = sec.start
    while t < sec.end - step * 0.5:
        seg_end = min(sec.end, t + rng.uniform(0.8, 3.0))
        p = int(rng.choice(pitches))
        q = p + int(rng.choice([1, 2])) if kind == "trill" else p
        chord = [p, p + 4, p + 7] if kind == "chordrep" else [p]
        i = 0
        v = level
        while t < seg_end:
            base = (q if i % 2 else p) if kind == "trill" else None
            for c in ([base] if base else chord):
                add(notes, rng, t, step, c, vel(rng, v, 6), legato)
            v = float(np.clip(v + rng.normal(0, 4), 8, 127))
            t += step
            i += 1
        t += rng.choice([0, step, sec.beat])


def tex_bass(rng, sec, notes, center, level, legato):
    """Bass line: roots on the beat, octaves, or stride/waltz bass with off-beat chords."""
    style = rng.choice(["roots", "octaves", "stride", "walking"])
    for bar in range(sec.bars):
        root_pc = sec.chord_classes(bar)[0]
        roots = [p for p in range(center - 8, center + 8) if p % 12 == root_pc]
        root = roots[0] if roots else clip_key(center)
        t0 = sec.start + bar * sec.bar_len
        if style == "roots":
            add(notes, rng, t0, sec.bar_len, root, vel(rng, level), legato)
        elif style == "octaves":
            for b in range(0, sec.beats_per_bar, 2):
                for p in (root, root + 12):
                    add(notes, rng, t0 + b * sec.beat, 2 * sec.beat, p, vel(rng, level), legato)
        elif style == "stride":
            tones = sec.chord_tones(bar, root + 10, root + 22)
            for b in range(sec.beats_per_bar):
                if b % 2 == 0:
                    add(notes, rng, t0 + b * sec.beat, sec.beat, root - 12 * (b % 4 == 2), vel(rng, level + 5), legato)
                else:
                    for p in tones[:3]:
                        add(notes, rng, t0 + b * sec.beat, sec.beat * 0.6, p, vel(rng, level - 8), legato)
        else:
            pitches = [p for p in sec.scale_pitches() if abs(p - root) <= 7]
            for b in range(sec.beats_per_bar):
                p = root if b == 0 else int(rng.choice(pitches))
                add(notes, rng, t0 + b * sec.beat, sec.beat, p, vel(rng, level), legato)


def tex_cluster(rng, sec, notes, center, level, legato):
    """Atonal material: random notes and clusters, so the network learns keys, not styles."""
    t = sec.start
    while t < sec.end:
        n = int(rng.choice([1, 1, 2, 3, 4, 6]))
        for p in rng.integers(center - 15, center + 16, size=n):
            add(notes, rng, t, rng.uniform(0.1, 1.5), int(p), vel(rng, level, 15), legato)
        t += rng.choice([0.08, 0.15, 0.25, 0.5, 1.0]) * rng.uniform(0.7, 1.3)


def tex_sustained_chords(rng, sec, notes, center, level, legato):
    """Chords of both hands held for one to eight beats, often loud, sometimes with a
    quiet melody moving over them, sometimes followed by a rest in which they decay:
    the harmonics of a held chord must not read as new notes."""
    t = sec.start
    bar = 0
    while t < sec.end - 0.05:
        bar = min(sec.bars - 1, int((t - sec.start) / sec.bar_len))
        beats = int(rng.choice([1, 2, 3, 4, 4, 6, 8]))
        length = beats * sec.beat
        lo = sec.chord_tones(bar, center - 26, center - 8)
        hi = sec.chord_tones(bar, center - 4, center + 14)
        pool = sorted(set(lo[:4] + hi))
        if len(pool) >= 3:
            n = int(rng.integers(3, 9))
            chord = sorted(rng.choice(pool, size=min(n, len(pool)), replace=False))
            v = vel(rng, level + rng.choice([0, 0, 20, 35]), 6)
            for p in chord:
                add(notes, rng, t, length, p, vel(rng, v, 5), max(legato, 1.0))
            if rng.random() < 0.4:
                tex_melody_over(rng, sec, notes, t, length, chord[-1], v - rng.uniform(15, 40))
        t += length
        if rng.random() < 0.25:
            t += float(rng.uniform(0.5, 2.5)) * sec.beat   # let it ring out


def tex_melody_over(rng, sec, notes, start, length, top, level):
    """A few quiet notes above a held chord."""
    pitches = [p for p in sec.scale_pitches() if top < p <= top + 12]
    if not pitches:
        return
    step = length / int(rng.choice([2, 3, 4]))
    t = start + step
    while t < start + length - 0.05:
        add(notes, rng, t, step, int(rng.choice(pitches)), vel(rng, max(10, level)), 0.95)
        t += step


RIGHT = [tex_melody, tex_melody, tex_block_chords, tex_broken, tex_run, tex_repeat_trill, tex_cluster]
LEFT = [tex_bass, tex_bass, tex_block_chords, tex_broken, tex_run, tex_repeat_trill]


def pedal_events(rng, sec, style):
    if style == "none":
        return []
    if style == "held":
        return [(sec.start + 0.02, True), (sec.end - 0.05, False)]
    events = []
    per = 1 if style == "bar" else 2
    step = sec.bar_len / per
    for i in range(sec.bars * per):
        t = sec.start + i * step
        events.append((t + rng.uniform(0.03, 0.12), True))   # legato pedalling: down after the attack
        events.append((t + step - rng.uniform(0.0, 0.06), False))
    return events


# Styles of pieces: "mixed" draws every texture and pedalling; "sustained" holds chords of
# both hands (with the pedal more often than not); "pedal" keeps the sustain pedal in
# every section. Each style has its own seeds (STYLE_SEED_OFFSET within a split).
STYLES = ("mixed", "sustained", "pedal")
STYLE_SEED_OFFSET = {"mixed": 0, "sustained": 300_000, "pedal": 600_000}


def style_of_seed(seed):
    """The style that a piece seed belongs to (its offset within the split)."""
    within = seed % VALIDATION_SEED_BASE
    return max((o, s) for s, o in STYLE_SEED_OFFSET.items() if within >= o)[1]


def generate_piece(seed, duration=None):
    style = style_of_seed(seed)
    rng = np.random.default_rng(seed)
    piece = Piece(seed=seed)
    target = duration or float(rng.uniform(20, 50))
    t = float(rng.uniform(0.0, 1.0))
    # Register centres for the two hands; sometimes pushed to the very ends of the keyboard.
    while t < target:
        tempo = float(rng.choice([rng.uniform(40, 80), rng.uniform(70, 130), rng.uniform(120, 200)]))
        sec = Section(rng, t, tempo, int(rng.integers(2, 7)), int(rng.choice([3, 4, 4])))
        r = rng.random()
        if r < 0.15:
            rc, lc = rng.integers(84, 103), rng.integers(60, 85)       # high
        elif r < 0.3:
            rc, lc = rng.integers(45, 65), rng.integers(24, 40)        # low
        else:
            rc, lc = rng.integers(62, 86), rng.integers(36, 58)        # middle
        # Dynamics: from pp to ff; sometimes the accompaniment is the loud part.
        level = float(rng.choice([rng.uniform(15, 45), rng.uniform(40, 85), rng.uniform(80, 120)]))
        left_level = float(np.clip(level + rng.choice([-25, -12, -5, 0, 15, 30]), 8, 125))
        legato = float(rng.choice([0.35, 0.7, 0.95, 1.1]))
        notes = []
        if style == "sustained":
            tex_sustained_chords(rng, sec, notes, int(rng.integers(52, 80)), level, legato)
        elif rng.random() < 0.12:
            tex_dense_chords(rng, sec, notes, int(rng.integers(50, 80)), level, legato)
        else:
            RIGHT[rng.integers(len(RIGHT))](rng, sec, notes, int(rc), level, legato)
            if rng.random() < 0.85:
                LEFT[rng.integers(len(LEFT))](rng, sec, notes, int(lc), left_level, legato)
        # Crescendo or diminuendo across the section.
        if rng.random() < 0.3 and notes:
            f = rng.uniform(0.4, 1.6)
            for n in notes:
                x = (n.onset - sec.start) / max(1e-3, sec.end - sec.start)
                n.velocity = int(np.clip(n.velocity * (1 + (f - 1) * x), 1, 127))
        piece.notes.extend(n for n in notes if n.onset < sec.end + 0.05)
        pedalling = {"mixed": ["none", "none", "bar", "half", "held"],
                     "sustained": ["none", "bar", "held", "held"],
                     "pedal": ["bar", "half", "held"]}[style]
        piece.pedal.extend(pedal_events(rng, sec, rng.choice(pedalling)))
        t = sec.end
        if rng.random() < 0.15:
            t += float(rng.uniform(0.5, 3.0))  # silence between sections
    piece.notes.sort(key=lambda n: (n.onset, n.pitch))
    piece.notes = limit_polyphony(drop_overlapping_repeats(piece.notes), 10)
    piece.pedal = normalise_pedal(piece.pedal)
    piece.duration = max([n.offset for n in piece.notes] + [t]) + 1.5
    return piece


def drop_overlapping_repeats(notes):
    """A key cannot start again before a player could release and strike it: keep at
    least 50 ms between onsets of one key and end the earlier note at the next onset."""
    out = []
    last = {}
    for n in notes:
        prev = last.get(n.pitch)
        if prev is not None and n.onset - prev.onset < 0.05:
            continue
        if prev is not None and prev.offset > n.onset - 0.005:
            prev.offset = max(prev.onset + 0.02, n.onset - 0.005)
        last[n.pitch] = n
        out.append(n)
    return out


def limit_polyphony(notes, limit):
    """At most `limit` onsets within 30 ms of each other (a chord of the two hands)."""
    out = []
    window = []
    for n in notes:
        window = [m for m in window if n.onset - m.onset < 0.03]
        if len(window) >= limit:
            continue
        window.append(n)
        out.append(n)
    return out


def normalise_pedal(events):
    events = sorted(events)
    out = []
    state = False
    for t, down in events:
        if down != state:
            out.append((t, down))
            state = down
    if state:
        out.append((out[-1][0] + 0.5, False))
    return out


def write_midi(piece, path, program=0, cents=0.0):
    """A one-track MIDI file of the piece; cents detunes the whole instrument by a pitch
    bend at the start (synthesisers bend by two semitones at most, by default)."""
    import mido
    tpq = 480
    mid = mido.MidiFile(ticks_per_beat=tpq)
    track = mido.MidiTrack()
    mid.tracks.append(track)
    tempo = 500000  # 120 bpm: one tick = 1/960 s
    track.append(mido.MetaMessage("set_tempo", tempo=tempo, time=0))
    track.append(mido.Message("program_change", program=program, time=0))
    if cents:
        bend = int(round(np.clip(cents / 200.0, -1.0, 1.0) * 8191))
        track.append(mido.Message("pitchwheel", pitch=bend, time=0))
    events = []
    for n in piece.notes:
        events.append((n.onset, 1, mido.Message("note_on", note=n.pitch, velocity=n.velocity)))
        events.append((n.offset, 0, mido.Message("note_off", note=n.pitch, velocity=0)))
    for t, down in piece.pedal:
        events.append((t, 0 if not down else 2, mido.Message("control_change", control=64, value=127 if down else 0)))
    events.sort(key=lambda e: (e[0], e[1]))
    now = 0
    for t, _, msg in events:
        tick = int(round(mido.second2tick(t, tpq, tempo)))
        msg.time = max(0, tick - now)
        now += msg.time
        track.append(msg)
    end_tick = int(round(mido.second2tick(piece.duration, tpq, tempo)))
    track.append(mido.MetaMessage("end_of_track", time=max(0, end_tick - now)))
    mid.save(path)


def sounding_offsets(piece):
    """Offset of each note's sound: its key release, or the next pedal release when the
    pedal is down at that moment; a new onset of the same key ends it in any case."""
    ups = [t for t, down in piece.pedal if not down]
    downs = [t for t, down in piece.pedal if down]
    def pedal_down(t):
        d = max([x for x in downs if x <= t], default=None)
        u = max([x for x in ups if x <= t], default=None)
        return d is not None and (u is None or d > u)
    result = []
    next_onset = {}
    for i in range(len(piece.notes) - 1, -1, -1):
        n = piece.notes[i]
        off = n.offset
        if pedal_down(off):
            off = min([u for u in ups if u > off], default=piece.duration)
        off = min(off, next_onset.get(n.pitch, 1e9))
        next_onset[n.pitch] = n.onset
        result.append(off)
    return result[::-1]


def piece_arrays(piece):
    """The labels of a piece as arrays (what the target builder and evaluation read)."""
    return dict(
        onset=np.array([n.onset for n in piece.notes], np.float64),
        offset=np.array([n.offset for n in piece.notes], np.float64),
        sound_offset=np.array(sounding_offsets(piece), np.float64),
        pitch=np.array([n.pitch for n in piece.notes], np.int32),
        velocity=np.array([n.velocity for n in piece.notes], np.int32),
        pedal=np.array([(t, 1.0 if d else 0.0) for t, d in piece.pedal], np.float64).reshape(-1, 2),
        duration=np.float64(piece.duration),
        seed=np.int64(piece.seed),
    )


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seed", type=int, required=True)
    ap.add_argument("--out", required=True, help="MIDI file to write")
    ap.add_argument("--program", type=int, default=0)
    # A command line of nothing asks for the usage.
    args = ap.parse_args(sys.argv[1:] or ["--help"])
    piece = generate_piece(args.seed)
    write_midi(piece, args.out, args.program)
    keys = {n.pitch for n in piece.notes}
    print(f"{args.out}: {len(piece.notes)} notes, {piece.duration:.1f} s, keys {min(keys)}..{max(keys)}")


if __name__ == "__main__":
    main()
