"""Wider timbre augmentation for training renders: pianos the network never heard differ
in the balance of their partials, in their body and room, in tuning and in how long their
notes ring. Each step is drawn from the render's own generator and keeps every attack
where the labels put it (the room's direct sound comes first, filters are causal and
minimum-phase).

  random_curve     a smooth random equalisation over log frequency, a spectral tilt
                   around 1 kHz and a few narrow resonances (body, soundboard, microphone)
  room_response    an impulse response of our own: direct sound, early reflections and a
                   noise tail decaying faster in the treble than in the bass
  sympathetic_resonance
                   hard negatives: with the pedal down, strings whose fundamental is a
                   partial of a struck note ring quietly without an attack of their own
  strong_partials  hard negatives: a bright piano's second and third partials, struck
                   with their note, land on the keys an octave and a twelfth above
  note_partials    the same, at a level drawn against each note's own fundamental
  augment          the curve and the room, each in part of the renders
  low_cut          a steep high-pass of a small loudspeaker or phone microphone: the
                   lowest keys keep only their upper partials, as on thin recordings and
                   on pianos whose lowest strings sound hardly any fundamental

Detuning and release times (draw_voicing) change notes, not the finished audio: the
renderers apply them (render.py, sampler.py).
"""

import numpy as np

RATE = 44100
# Control points of the smooth curve, one an octave from 27.5 Hz (A0) to about 14 kHz.
CURVE_POINTS = 27.5 * 2.0 ** np.arange(10)


class Voicing:
    """How a piano is tuned and damped: a tuning offset of the whole instrument, a small
    deviation of every key (unisons and stretch never sit exactly on equal temperament),
    and a scale for the damper release times."""

    def __init__(self, cents, key_cents, release_scale):
        self.cents = cents
        self.key_cents = key_cents
        self.release_scale = release_scale

    def key_ratio(self, midi_key):
        return 2.0 ** ((self.cents + self.key_cents[midi_key - 21]) / 1200.0)


def draw_voicing(rng):
    return Voicing(float(rng.uniform(-12.0, 12.0)), rng.normal(0.0, 3.0, 88),
                   float(np.exp(rng.uniform(np.log(0.4), np.log(3.0)))))


def random_curve(rng):
    """Returns gain_db(frequencies) for one random equalisation curve."""
    points_db = rng.normal(0.0, rng.uniform(0.5, 3.5), len(CURVE_POINTS))
    tilt = rng.uniform(-3.0, 2.0)   # dB per octave around 1 kHz: dark to bright
    resonances = [(np.exp(rng.uniform(np.log(60.0), np.log(5000.0))),  # centre Hz
                   rng.uniform(3.0, 10.0),                              # gain dB
                   rng.uniform(0.04, 0.25))                             # width, octaves
                  for _ in range(int(rng.integers(0, 5)))]

    def gain_db(freqs):
        octave = np.log2(np.maximum(np.asarray(freqs, np.float64), 1.0) / CURVE_POINTS[0])
        g = np.interp(octave, np.arange(len(CURVE_POINTS)), points_db)
        g += np.clip(tilt * (octave - np.log2(1000.0 / CURVE_POINTS[0])), -15.0, 15.0)
        for centre, db, width in resonances:
            d = (octave - np.log2(centre / CURVE_POINTS[0])) / width
            g += db * np.exp(-0.5 * d * d)
        return g

    return gain_db


# Cut-off range of low_cut, Hz: from a laptop's speaker (about 220 Hz) to a small
# monitor's (about 50 Hz).
LOW_CUT_HZ = (50.0, 220.0)
# Floor of low_cut's gain: deeper stop bands gain nothing and only strain the cepstrum.
LOW_CUT_FLOOR_DB = -80.0


def low_cut(rng):
    """Returns gain_db(frequencies) of a Butterworth-shaped high-pass of 2 to 4 poles
    (12 to 24 dB an octave) at a cut-off drawn log-uniformly from LOW_CUT_HZ."""
    cutoff = float(np.exp(rng.uniform(*np.log(LOW_CUT_HZ))))
    poles = int(rng.integers(2, 5))

    def gain_db(freqs):
        ratio = cutoff / np.maximum(np.asarray(freqs, np.float64), 1.0)
        return np.maximum(-10.0 * np.log10(1.0 + ratio ** (2 * poles)), LOW_CUT_FLOOR_DB)

    return gain_db


def minimum_phase_response(gain_db, size=1 << 15):
    """The causal, minimum-phase impulse response of the magnitude gain_db(frequency)
    (homomorphic folding of the real cepstrum): it rings only after each attack, where a
    zero-phase filter of a narrow resonance would sound before it."""
    log_gain = gain_db(np.fft.rfftfreq(size, 1.0 / RATE)) * (np.log(10.0) / 20.0)
    cepstrum = np.fft.irfft(log_gain, size)
    fold = np.zeros(size)
    fold[0] = fold[size // 2] = 1.0
    fold[1:size // 2] = 2.0
    return np.fft.irfft(np.exp(np.fft.rfft(cepstrum * fold)), size)


def apply_curve(x, gain_db):
    """Filters x by gain_db(frequency) with the minimum-phase response."""
    return convolve(x, minimum_phase_response(gain_db))


def room_response(rng):
    """An impulse response: 1 at time 0 (the direct sound, so attacks stay put), a few
    early reflections within 40 ms and a tail whose reverberation time (0.2 to 2.5 s in
    the bass) shortens towards the treble, at a direct-to-reverberant ratio drawn from
    0 to +14 dB."""
    rt60 = rng.uniform(0.2, 2.5)
    length = int(min(3.0, 1.1 * rt60) * RATE) + 1
    ir = np.zeros(length, np.float64)
    early = np.zeros(length, np.float64)
    for _ in range(int(rng.integers(3, 12))):
        at = int(rng.uniform(0.003, 0.04) * RATE)
        early[at] += rng.choice([-1.0, 1.0]) * rng.uniform(0.05, 0.3)
    t = np.arange(length) / RATE
    noise = rng.standard_normal(length)
    spectrum = np.fft.rfft(noise)
    freqs = np.fft.rfftfreq(length, 1.0 / RATE)
    # Four bands, each with its own decay: slower in the bass, faster in the treble.
    tail = np.zeros(length)
    edges = [0.0, 500.0, 2000.0, 6000.0, RATE / 2 + 1]
    factors = [1.0, rng.uniform(0.7, 0.95), rng.uniform(0.45, 0.75), rng.uniform(0.25, 0.5)]
    for lo, hi, f in zip(edges[:-1], edges[1:], factors):
        band = np.fft.irfft(np.where((freqs >= lo) & (freqs < hi), spectrum, 0), length)
        tail += band * np.exp(-6.91 * t / (rt60 * f))
    pre_delay = rng.uniform(0.005, 0.03)
    tail *= np.clip((t - pre_delay) / 0.01, 0.0, 1.0)
    early *= np.exp(-t / 0.05)
    wet = early + tail
    drr_db = rng.uniform(0.0, 14.0)
    wet *= 10.0 ** (-drr_db / 20.0) / (np.sqrt(np.sum(wet * wet)) or 1.0)
    ir += wet
    ir[0] = 1.0
    return ir


def convolve(x, ir):
    size = 1 << int(np.ceil(np.log2(len(x) + len(ir))))
    y = np.fft.irfft(np.fft.rfft(x.astype(np.float64), size) * np.fft.rfft(ir, size), size)
    return y[:len(x)].astype(np.float32)


def augment(x, rng):
    """The wider timbre chain: a random curve in 80 % of the renders, a room of our own in
    60 %; the level is set later by the render chain."""
    if rng.random() < 0.8:
        x = apply_curve(x, random_curve(rng))
    if rng.random() < 0.6:
        x = convolve(x, room_response(rng))
    return x


def pedal_down_until(pedal, t):
    """The time the sustain pedal, down at time t, comes up; None when it is up at t."""
    state, up = False, None
    for when, down in pedal:
        if when <= t:
            state = down
        elif state and not down:
            up = when
            break
    return up if state else None


def sympathetic_resonance(x, notes, pedal, rng, limit=1500):
    """Adds, for notes struck with the pedal down, the quiet swell of the undamped strings
    an octave, a twelfth, two octaves ... above (partials 2 to 6), rising over 60 to
    200 ms and fading when the pedal comes up. Nothing is labelled: these are sounds at
    keys nobody struck."""
    out = x.astype(np.float32).copy()
    level = float(np.sqrt(np.mean(x.astype(np.float64) ** 2))) or 1e-4
    done = 0
    for n in notes:
        up = pedal_down_until(pedal, n.onset)
        if up is None:
            continue
        for h in range(2, 7):
            key = n.pitch + int(round(12 * np.log2(h)))
            if key > 108 or done >= limit:
                break
            done += 1
            rise, tau = rng.uniform(0.06, 0.2), rng.uniform(0.5, 2.0)
            start = int(n.onset * RATE)
            stop = min(len(out), int(min(up + 0.1, n.onset + 2.5 * tau) * RATE))
            if stop - start < 2:
                continue
            t = np.arange(stop - start) / RATE
            env = (1 - np.exp(-t / rise)) * np.exp(-t / tau)
            fade = int(min(0.1 * RATE, len(t)))
            env[len(t) - fade:] *= np.linspace(1.0, 0.0, fade)
            amp = level * 10 ** (rng.uniform(-36, -24) / 20) * n.velocity / 100.0 / h
            f = 440.0 * 2.0 ** ((key - 69) / 12.0)
            out[start:stop] += (amp * env * np.sin(2 * np.pi * f * t + rng.uniform(0, 6.3))).astype(np.float32)
    return out


def strong_partials(x, notes, sound_offsets, rng, limit=3000):
    """Adds to a share of the notes a loud second or third partial that starts with the
    note's attack and decays faster than it, slightly sharp as on a real string
    (inharmonicity). It lands on the key an octave or a twelfth above, which nobody
    struck: the network must not hear that key."""
    out = x.astype(np.float32).copy()
    level = float(np.sqrt(np.mean(x.astype(np.float64) ** 2))) or 1e-4
    share = rng.uniform(0.2, 0.7)
    boost_db = rng.uniform(-14.0, -4.0)
    inharmonicity = np.exp(rng.uniform(np.log(1e-4), np.log(1e-3)))
    for n, end, _, f in partials_to_add(notes, sound_offsets, rng, share, inharmonicity, limit):
        tau = rng.uniform(0.15, 0.8) * (2.0 ** (-(n.pitch - 60) / 24.0))
        start, stop = partial_span(n, end, tau, len(out))
        if stop - start < 2:
            continue
        amp = level * 10 ** ((boost_db + rng.normal(0, 2)) / 20) * (n.velocity / 100.0) ** 1.5
        ring_partial(out, start, stop, f, tau, amp, rng.uniform(0, 6.3))
    return out


def partials_to_add(notes, sound_offsets, rng, share, inharmonicity, limit):
    """Yields (note, end of its sound, fundamental, partial frequency) for the share of the
    notes that get an added partial, up to limit: the second (70 %) or the third, slightly
    sharp as on a real string (inharmonicity)."""
    done = 0
    for n, end in zip(notes, sound_offsets):
        if done >= limit or rng.random() >= share:
            continue
        h = 2 if rng.random() < 0.7 else 3
        f0 = 440.0 * 2.0 ** ((n.pitch - 69) / 12.0)
        f = f0 * h * np.sqrt(1 + inharmonicity * h * h)
        if f >= 0.45 * RATE:
            continue
        done += 1
        yield n, end, f0, f


def partial_span(note, end, tau, length):
    """First and last sample of an added partial: from its note's attack until four time
    constants have passed or 50 ms after the note's sound ends, within the render."""
    start = int(note.onset * RATE)
    return start, min(length, int(min(end + 0.05, note.onset + 4 * tau) * RATE))


def ring_partial(out, start, stop, freq, tau, amp, phase):
    """Adds to out[start:stop] a partial struck at start (a 3 ms rise) that decays with
    time constant tau and fades out over its last 50 ms."""
    t = np.arange(stop - start) / RATE
    env = np.minimum(1.0, t / 0.003) * np.exp(-t / tau)
    fade = int(min(0.05 * RATE, len(t)))
    env[len(t) - fade:] *= np.linspace(1.0, 0.0, fade)
    out[start:stop] += (amp * env * np.sin(2 * np.pi * freq * t + phase)).astype(np.float32)


# Level of note_partials' added partial against its own note's fundamental at the attack, dB.
NOTE_PARTIAL_DB = (-12.0, 1.0)
# How long after the attack the fundamental is measured, seconds.
ATTACK_WINDOW = (0.005, 0.065)


def fundamental_amplitude(x, onset, freq):
    """Amplitude of the sinusoid at freq just after an attack (a Hann-windowed projection):
    the struck note's own level, with some leakage of neighbours in the bass."""
    a, b = (int((onset + w) * RATE) for w in ATTACK_WINDOW)
    seg = x[a:min(b, len(x))].astype(np.float64)
    if len(seg) < 16:
        return 0.0
    w = np.hanning(len(seg))
    t = np.arange(len(seg)) / RATE
    return float(2.0 * abs(np.sum(seg * w * np.exp(-2j * np.pi * freq * t))) / np.sum(w))


def note_partials(x, notes, sound_offsets, rng, limit=3000):
    """Hard negatives as strong_partials adds them, but each partial's level is drawn
    against its own note's fundamental at the attack (NOTE_PARTIAL_DB) and it dies within
    a fraction of a second: a piano whose notes begin with their octave or twelfth nearly
    as loud as themselves, like a short octave struck with them."""
    out = x.astype(np.float32).copy()
    share = rng.uniform(0.3, 0.8)
    inharmonicity = np.exp(rng.uniform(np.log(1e-4), np.log(1e-3)))
    for n, end, f0, f in partials_to_add(notes, sound_offsets, rng, share, inharmonicity, limit):
        tau = rng.uniform(0.05, 0.3)
        start, stop = partial_span(n, end, tau, len(out))
        amp = fundamental_amplitude(x, n.onset, f0) * 10 ** (rng.uniform(*NOTE_PARTIAL_DB) / 20)
        phase = rng.uniform(0, 6.3)
        if stop - start >= 2:
            ring_partial(out, start, stop, f, tau, amp, phase)
    return out
