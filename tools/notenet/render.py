"""Renders generated pieces to audio and augments them.

Training sources: the Salamander sampler of sampler.py and the FluidR3_GM soundfont
through fluidsynth, with one of several General MIDI piano and keyboard programs, and the
pianos of a second General MIDI bank (Debian's csound-soundfont) through fluidsynth, and the
additive piano of additive_piano.py, a new instrument for every render. Another
source, Debian's freepats acoustic grand through timidity, is held out: it renders only
validation pieces, to measure how the network hears a piano it never learned from.
The augmentation chain is equalisation, room sound (sox reverb), noise, lossy re-encoding
(Ogg Vorbis or Opus, decoded back) and the output level, each drawn per render from the
render's own seed; the wider timbre chain of timbre.py can run before it. Every step
keeps the timing: a note's onset in the labels is its attack in the audio.
"""

import os
import subprocess
import tempfile
import wave

import numpy as np

from midi_gen import write_midi, sounding_offsets

RATE = 44100
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
# General MIDI programs (0-based): acoustic grand, bright acoustic, electric grand,
# honky-tonk, electric piano 1 and 2.
FLUID_PROGRAMS = [0, 1, 2, 3, 4, 5]
FLUID_WEIGHTS = [0.35, 0.2, 0.15, 0.1, 0.1, 0.1]
# A second bank with pianos sampled apart from all the others: its three piano programs.
GM_BANK = "/usr/share/sounds/sf2/sf_GMbank.sf2"
GM_BANK_PREFIX = "gmbank"
GM_BANK_PROGRAMS = [0, 1, 2]
GM_BANK_WEIGHTS = [0.5, 0.3, 0.2]
# The held-out piano: freepats' patches only (timidity's default configuration would
# load the training soundfont instead).
FREEPATS_CONFIG = "/etc/timidity/freepats.cfg"
HELD_OUT_PREFIX = "freepats"
ADDITIVE = "additive"


def is_held_out(instrument):
    return instrument.startswith(HELD_OUT_PREFIX)


def run(args, data=None):
    return subprocess.run(args, input=data, check=True, capture_output=True).stdout


def read_mono(path):
    return np.frombuffer(run(["sox", path, "-t", "f32", "-r", str(RATE), "-c", "1", "-"]),
                         np.float32).copy()


def render_fluid(piece, program, rng, tmp, cents=0.0, soundfont=SOUNDFONT):
    mid = os.path.join(tmp, "piece.mid")
    wav = os.path.join(tmp, "fluid.wav")
    write_midi(piece, mid, program, cents)
    reverb = rng.random() < 0.5
    run(["fluidsynth", "-n", "-i", "-q", "-r", str(RATE), "-g", "0.4",
         "-R", "1" if reverb else "0", "-C", "1" if rng.random() < 0.3 else "0",
         "-o", f"synth.reverb.room-size={rng.uniform(0.1, 0.9):.2f}",
         "-o", f"synth.reverb.level={rng.uniform(0.2, 0.9):.2f}",
         "-o", "audio.file.format=float", "-F", wav, soundfont, mid])
    return read_mono(wav)


def render_timidity(piece, program, tmp):
    """The held-out piano, dry (its own reverb and chorus off): room and equalisation
    come from the same augmentation chain as every other render. It is never detuned or
    otherwise varied: it stands for a piano as a user would bring it."""
    mid = os.path.join(tmp, "piece.mid")
    wav = os.path.join(tmp, "timidity.wav")
    write_midi(piece, mid, program)
    run(["timidity", "-c", FREEPATS_CONFIG, "-Ow", "--output-mono", "--output-16bit",
         "-s", str(RATE), "-A", "25", "-EFreverb=d", "-EFchorus=d", "--preserve-silence",
         "-o", wav, mid])
    return read_mono(wav)


def sox_effects(x, effects):
    if not effects:
        return x
    y = np.frombuffer(run(["sox", "-t", "f32", "-r", str(RATE), "-c", "1", "-",
                           "-t", "f32", "-"] + effects, x.astype(np.float32).tobytes()),
                      np.float32)
    out = np.zeros_like(x)
    n = min(len(x), len(y))
    out[:n] = y[:n]
    return out


def equalise_and_room(x, rng):
    eff = []
    for _ in range(int(rng.integers(0, 4))):
        eff += ["equalizer", f"{rng.uniform(60, 8000):.0f}", f"{rng.uniform(0.5, 2.0):.2f}q",
                f"{rng.uniform(-9, 6):.1f}"]
    if rng.random() < 0.3:
        eff += ["highpass", f"{rng.uniform(25, 90):.0f}"]
    if rng.random() < 0.2:
        # Keep C8's fundamental (4186 Hz): a dull recording, not a missing octave.
        eff += ["lowpass", f"{rng.uniform(5500, 12000):.0f}"]
    if rng.random() < 0.5:
        eff += ["reverb", f"{rng.uniform(10, 85):.0f}", f"{rng.uniform(20, 80):.0f}",
                f"{rng.uniform(20, 100):.0f}", "100", f"{rng.uniform(0, 15):.0f}",
                f"{rng.uniform(-8, 0):.1f}"]
    # sox reports clipping on loud renders; the level is set again later anyway.
    peak = float(np.max(np.abs(x))) or 1.0
    return sox_effects(x / peak * 0.25, eff) * (peak / 0.25)


def add_noise(x, rng):
    if rng.random() >= 0.5:
        return x
    rms = float(np.sqrt(np.mean(x.astype(np.float64) ** 2))) or 1e-4
    snr = rng.uniform(20, 60)
    n = rng.standard_normal(len(x)).astype(np.float32)
    kind = rng.choice(["white", "pink", "hum"])
    if kind == "pink":
        # A one-pole low-pass of white noise: more energy in the bass, like room noise.
        n = sox_effects(n, ["lowpass", "-1", f"{rng.uniform(200, 2000):.0f}"])
    elif kind == "hum":
        t = np.arange(len(x)) / RATE
        f = rng.choice([50.0, 60.0])
        n = sum(np.sin(2 * np.pi * f * h * t + rng.uniform(0, 6.3)) / h for h in (1, 2, 3)).astype(np.float32)
        n += 0.2 * rng.standard_normal(len(x)).astype(np.float32)
    n *= rms / (float(np.sqrt(np.mean(n.astype(np.float64) ** 2))) or 1.0) * 10 ** (-snr / 20)
    return x + n


def lossy(x, rng, tmp):
    if rng.random() >= 0.3:
        return x
    src = os.path.join(tmp, "lossy_in.wav")
    write_wav16(src, x / (float(np.max(np.abs(x))) or 1.0) * 0.7)
    if rng.random() < 0.5:
        enc = os.path.join(tmp, "lossy.ogg")
        run(["oggenc", "-Q", "-q", str(int(rng.integers(0, 5))), "-o", enc, src])
        dec = os.path.join(tmp, "lossy_out.wav")
        run(["oggdec", "-Q", "-o", dec, enc])
    else:
        enc = os.path.join(tmp, "lossy.opus")
        run(["opusenc", "--quiet", "--bitrate", str(int(rng.choice([32, 48, 64, 96, 128]))), src, enc])
        dec = os.path.join(tmp, "lossy_out.wav")
        run(["opusdec", "--quiet", "--rate", str(RATE), enc, dec])
    y = read_mono(dec)
    out = np.zeros_like(x)
    n = min(len(x), len(y))
    out[:n] = y[:n]
    return out * (float(np.max(np.abs(x))) / 0.7)


def set_level(x, rng):
    """Peak level between -35 and -0.5 dBFS: the network must not depend on the level."""
    peak = float(np.max(np.abs(x))) or 1.0
    return x / peak * 10 ** (rng.uniform(-35, -0.5) / 20)


def write_wav16(path, x):
    data = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())


def side_generator(render_seed, stream):
    """A generator of its own for one optional training step: the render's main chain
    draws the same with or without that step, so older renders stay reproducible."""
    return np.random.default_rng([*np.atleast_1d(render_seed), stream])


def render_source(piece, instrument, rng, tmp, sampler=None, voicing=None):
    """The dry audio of one piano source ("salamander", "fluid<program>", "gmbank<program>",
    "additive" or the held-out "freepats<program>"), cut to the piece's length, before any
    augmentation."""
    cents = voicing.cents if voicing else 0.0
    if instrument == "salamander":
        x = sampler.render(piece.notes, sounding_offsets(piece), piece.duration, rng, voicing)
    elif instrument == ADDITIVE:
        import additive_piano
        x = additive_piano.render(piece.notes, sounding_offsets(piece), piece.duration, rng,
                                  voicing)
    elif is_held_out(instrument):
        x = render_timidity(piece, int(instrument[len(HELD_OUT_PREFIX):]), tmp)
    elif instrument.startswith(GM_BANK_PREFIX):
        x = render_fluid(piece, int(instrument[len(GM_BANK_PREFIX):]), rng, tmp, cents, GM_BANK)
    else:
        x = render_fluid(piece, int(instrument[len("fluid"):]), rng, tmp, cents)
    return x[:int(piece.duration * RATE)]


def render(piece, instrument, render_seed, sampler=None, timbre_chain=False, low_cut=False,
           note_partials=False):
    """Renders one piece with one instrument ("salamander", "fluid<program>",
    "gmbank<program>", "additive" or the held-out "freepats<program>") and an augmentation
    drawn from render_seed, with the wider timbre chain of timbre.py first when timbre_chain
    is set, timbre.note_partials before its curve and room when note_partials is set, then
    timbre.low_cut's high-pass when low_cut is set; returns the audio."""
    rng = np.random.default_rng(render_seed)
    voicing = trng = None
    if timbre_chain or low_cut or note_partials:
        if is_held_out(instrument):
            raise ValueError("the held-out piano is never augmented for training")
        import timbre
    if timbre_chain:
        trng = side_generator(render_seed, 29)
        voicing = timbre.draw_voicing(trng)
    with tempfile.TemporaryDirectory(prefix="notenet-") as tmp:
        x = render_source(piece, instrument, rng, tmp, sampler, voicing)
        if timbre_chain:
            if trng.random() < 0.5:
                x = timbre.sympathetic_resonance(x, piece.notes, piece.pedal, trng)
            if trng.random() < 0.5:
                x = timbre.strong_partials(x, piece.notes, sounding_offsets(piece), trng)
        if note_partials:
            x = timbre.note_partials(x, piece.notes, sounding_offsets(piece),
                                     side_generator(render_seed, 37))
        if timbre_chain:
            x = timbre.augment(x, trng)
        if low_cut:
            x = timbre.apply_curve(x, timbre.low_cut(side_generator(render_seed, 31)))
        x = equalise_and_room(x, rng)
        x = add_noise(x, rng)
        x = lossy(x, rng, tmp)
        x = set_level(x, rng)
    return x


def pick_instruments(rng, count):
    """The first render of a piece uses the sampler, the others fluidsynth programs."""
    out = ["salamander"]
    while len(out) < count:
        out.append("fluid%d" % rng.choice(FLUID_PROGRAMS, p=FLUID_WEIGHTS))
    return out


def pick_gm_bank(rng, count):
    """Every render of a piece uses one of the second bank's pianos."""
    return [GM_BANK_PREFIX + "%d" % rng.choice(GM_BANK_PROGRAMS, p=GM_BANK_WEIGHTS)
            for _ in range(count)]
