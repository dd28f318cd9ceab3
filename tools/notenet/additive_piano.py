"""A piano of our own, by additive synthesis, whose make is drawn anew for every render
(training material only).

The sampled pianos teach the network three instruments; a user brings others. Each
render here draws a whole instrument from its generator: how inharmonic its strings are
across the compass, where the hammer strikes (which partials it leaves weak), how bright
it gets with force, how much fundamental its lowest strings radiate (on small pianos
hardly any), how fast each partial dies (a prompt and a slow decay), whether its notes
begin with the octave or twelfth flaring above the fundamental, how far its unisons
beat, how much hammer noise it makes, its dynamic range and its damper release times
(none from F#6 up, as on a grand).

The note's time is its attack: every partial starts at the labelled onset with a rise of
1 to 3 ms.
"""

import numpy as np

from sampler import NO_DAMPER_FROM

RATE = 44100
MAX_PARTIALS = 40
TOP_FREQUENCY = 16000.0
LONGEST_NOTE = 8.0      # seconds of sound after the attack at most
QUIET = 1e-4            # a partial stops when its envelope falls under this
TREBLE_FROM = 250.0     # Hz, about middle C
BEATING_FROM = 32       # MIDI key G#1: below it each key has a single string, nothing beats
TREBLE_PARTIAL_CAP = 0.8


def key_frequency(key):
    return 440.0 * 2.0 ** ((key - 69) / 12.0)


def log_uniform(rng, low, high):
    return float(np.exp(rng.uniform(np.log(low), np.log(high))))


class PianoModel:
    """One instrument, drawn from rng."""

    def __init__(self, rng):
        keys = np.arange(21, 109)
        above = np.maximum(keys - 69, 0) / 12.0
        below = np.maximum(69 - keys, 0) / 12.0
        middle = log_uniform(rng, 4e-5, 5e-4)
        treble_rise, bass_rise = rng.uniform(0.6, 1.3), rng.uniform(0.0, 0.4)   # octaves per octave
        self.inharmonicity = middle * 2.0 ** (above * treble_rise + below * bass_rise)
        self.tilt = rng.uniform(0.6, 1.8)               # partial n at n^-tilt, mezzo forte
        self.brightening = rng.uniform(0.2, 0.7)        # tilt lost from mf to fff
        self.strike_point = rng.uniform(1 / 9.5, 1 / 6.5)
        # A fixed pattern of partial levels for every key: soundboard and strings.
        self.partial_db = rng.normal(0.0, rng.uniform(1.0, 5.0), (88, MAX_PARTIALS))
        # Radiation of low frequencies: under the cut-off, partials fall by order x 6 dB an octave.
        self.radiation_cut = log_uniform(rng, 40.0, 220.0)
        self.radiation_order = rng.uniform(0.5, 3.0)
        self.sustain_middle_c = log_uniform(rng, 1.5, 10.0)   # slow decay of C4's fundamental
        self.sustain_slope = rng.uniform(0.5, 1.0)            # decay time against frequency
        self.prompt_share = rng.uniform(0.3, 0.8)
        self.prompt_ratio = rng.uniform(0.04, 0.2)            # prompt over slow decay time
        self.flare = rng.random() < 0.5                       # octave and twelfth flare at the attack
        self.flare_db = rng.uniform(-8.0, 3.0)
        self.flare_tau = rng.uniform(0.04, 0.25)
        self.beat_cents = rng.uniform(0.0, 1.5)
        self.noise_db = rng.uniform(-45.0, -20.0)
        self.dynamic_range_db = rng.uniform(25.0, 45.0)
        self.release = rng.uniform(0.05, 0.15)


def note_partials(model, key, velocity, rng, ratio=1.0):
    """Frequencies, levels and slow decay times of one struck note's partials."""
    f0 = key_frequency(key) * ratio
    n = np.arange(1, MAX_PARTIALS + 1, dtype=np.float64)
    freqs = n * f0 * np.sqrt(1.0 + model.inharmonicity[key - 21] * n * n)
    keep = freqs < TOP_FREQUENCY
    force = (velocity - 64) / 63.0
    tilt = max(0.2, model.tilt - model.brightening * force)
    level = n ** -tilt * np.maximum(np.abs(np.sin(np.pi * n * model.strike_point)), 0.05)
    level *= 10 ** (model.partial_db[key - 21] / 20)
    level *= np.minimum(1.0, freqs / model.radiation_cut) ** model.radiation_order
    level *= 10 ** (rng.normal(0.0, 1.0, MAX_PARTIALS) / 20)   # no two strikes alike
    if f0 >= TREBLE_FROM:
        # From the middle up a piano's fundamental leads its steady sound; only the
        # attack's flare may reach it.
        level[1:] = np.minimum(level[1:], level[0] * TREBLE_PARTIAL_CAP)
    level /= np.max(level[keep]) if np.any(keep) else 1.0
    tau = model.sustain_middle_c * (freqs / 261.6) ** -model.sustain_slope
    return freqs[keep], level[keep], tau[keep]


def render_note(model, key, velocity, length, release_at, rng, ratio=1.0, release_scale=1.0):
    """One note of length samples; its dampers fall at sample release_at (None: never)."""
    t = np.arange(length, dtype=np.float32) / RATE
    freqs, level, tau = note_partials(model, key, velocity, rng, ratio)
    out = np.zeros(length, np.float32)
    rise = rng.uniform(0.001, 0.003) * (0.5 if key > 84 else 1.0)
    beat = 2.0 ** (model.beat_cents * rng.uniform(0.3, 1.0) / 1200.0) - 1.0
    flare = level[0] * 10 ** (model.flare_db / 20) if model.flare else 0.0
    for h, (f, a, slow) in enumerate(zip(freqs, level, tau)):
        flaring = flare if h in (1, 2) else 0.0
        if max(a, flaring) < QUIET:
            continue
        prompt = slow * model.prompt_ratio
        seconds = slow * np.log(max(a, QUIET) / QUIET)
        if flaring:
            seconds = max(seconds, model.flare_tau * 7.0)
        stop = min(length, int(seconds * RATE) + 1)
        tt = t[:stop]
        env = a * (model.prompt_share * np.exp(-tt / prompt)
                   + (1.0 - model.prompt_share) * np.exp(-tt / slow))
        if flaring:
            env += flaring * np.exp(-tt / model.flare_tau)
        if beat > 0 and key > BEATING_FROM:
            env *= 1.0 - 0.3 * (1.0 - np.cos(2 * np.pi * f * beat * tt))
        out[:stop] += (env * np.sin(2 * np.pi * f * tt + rng.uniform(0, 6.3))).astype(np.float32)
    n_noise = min(length, int(0.02 * RATE))
    noise = rng.standard_normal(n_noise).astype(np.float32)
    noise *= np.exp(-t[:n_noise] / rng.uniform(0.003, 0.012)) * 10 ** (model.noise_db / 20)
    out[:n_noise] += noise
    out *= np.minimum(1.0, t / rise)
    if release_at is not None and release_at < length:
        tail = t[:length - release_at]
        out[release_at:] *= np.exp(-tail / release_time(model, key, release_scale))
    return out


def release_time(model, key, scale=1.0):
    """Time constant of the dampers' release, longer towards the bass."""
    return model.release * scale * (1.0 + 2.0 * (NO_DAMPER_FROM - key) / (NO_DAMPER_FROM - 21))


def render(notes, sound_offsets, duration, rng, voicing=None):
    """Renders notes (onset, pitch, velocity) whose sound lasts until sound_offsets (pedal
    included) with an instrument drawn from rng; mono float32 audio at 44100 Hz. A voicing
    (timbre.Voicing) detunes keys and scales the release times."""
    model = PianoModel(rng)
    out = np.zeros(int(duration * RATE) + RATE, np.float32)
    for n, off in zip(notes, sound_offsets):
        start = int(round(n.onset * RATE))
        ratio = voicing.key_ratio(n.pitch) if voicing is not None else 1.0
        scale = voicing.release_scale if voicing is not None else 1.0
        if n.pitch >= NO_DAMPER_FROM:
            release_at, seconds = None, LONGEST_NOTE
        else:
            release_at = int((off - n.onset) * RATE)
            seconds = min(LONGEST_NOTE, off - n.onset + 7.0 * release_time(model, n.pitch, scale))
        length = min(int(seconds * RATE), len(out) - start)
        if length <= 1:
            continue
        y = render_note(model, n.pitch, n.velocity, length, release_at, rng, ratio, scale)
        gain = 10 ** (-model.dynamic_range_db * (1.0 - n.velocity / 127.0) / 20)
        out[start:start + length] += y * np.float32(gain * 10 ** (rng.normal(0, 1.0) / 20))
    return out
