"""The inputs of the sources with short loud hits over quiet music, made from an excerpt: an
encoder gives such a hit a gain leap and a decode past full scale, as damage has, yet it is
music, and the flips the loss tool makes in it must be told from it."""
import numpy

import loss_makers


def hit(length, kind, rng):
    """A snare's noise and body, or a clap's three bursts, of length samples, peak 1."""
    t = numpy.arange(length) / 44100.0
    if kind == "snare":
        h = rng.uniform(-1, 1, length) * numpy.exp(-t / 0.008) + \
            0.6 * numpy.sin(2 * numpy.pi * 190 * t) * numpy.exp(-t / 0.012)
    else:
        h = numpy.zeros(length)
        for at in (0, 265, 530):
            if at < length:
                h[at:] += rng.uniform(-1, 1, length - at) * numpy.exp(-t[:length - at] / 0.004)
    return h / numpy.abs(h).max()


def with_hits(excerpt, out, dbfs, kind, level, ms, every, floating):
    """The excerpt at dbfs with a hit peaking at level every every seconds; clipped at full
    scale as a recorder clips it, or past it in a float master."""
    samples, rate = loss_makers.read_wav(excerpt)
    samples = samples * (10 ** (dbfs / 20) / max(float(numpy.abs(samples).max()), 1e-9))
    rng = numpy.random.default_rng(len(samples))
    length = int(ms * rate / 1000)
    at = 0.3
    while int((at + ms / 1000) * rate) < len(samples):
        first = int(at * rate)
        samples[first:first + length] += (level * hit(length, kind, rng))[:, None]
        at += every
    if floating:
        loss_makers.write_float_wav(out, samples, rate)
    else:
        loss_makers.write_pcm_wav(out, numpy.clip(samples, -1.0, 1.0), rate)


# Keyed by the end of the reader's name, as loss_makers.LOUD is.
HITS = {
    # Snares of 20 ms clipped from 16 times full scale every 0.5 s over the music at -18 dBFS.
    "snares over a quiet take": lambda i, o: with_hits(i, o, -18, "snare", 16, 20, 0.5, False),
    # Claps of 25 ms clipped from 4 times full scale every 1.3 s over the music at -12 dBFS.
    "claps over a quiet take": lambda i, o: with_hits(i, o, -12, "clap", 4, 25, 1.3, False),
    # A float master's snares of 20 ms at +14 dBFS every 0.9 s over the music at -6 dBFS.
    "float hits past full scale": lambda i, o: with_hits(i, o, -6, "snare", 5, 20, 0.9, True),
    # Snares of 30 ms clipped from 6 times full scale over the music at -12 dBFS: the source
    # whose flipped bits leave bursts far past any hit.
    "clipped snares": lambda i, o: with_hits(i, o, -12, "snare", 6, 30, 0.5, False),
}
