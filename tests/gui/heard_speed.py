#!/usr/bin/env python3
"""Compares what the null sink heard with the song it played: the speed at which the heard
sound follows the song (its onsets against the song's, over the rates 0.25 to 1.5) and the
shift of the main pitch, in semitones.
Usage: heard_speed.py HEARD.wav SONG.wav SONG_START_SECONDS
Prints: rate=R pitch_shift=S heard_seconds=T; exit code 1 when nothing was heard."""
import sys
import wave

import numpy as np

HOP = 0.01  # seconds per envelope step
SIZE = 2048


def read_mono(path):
    with wave.open(path) as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        raw = w.readframes(w.getnframes())
    dtype = {2: np.int16, 4: np.int32}[width]
    samples = np.frombuffer(raw, dtype=dtype).astype(np.float64)
    return samples.reshape(-1, channels).mean(axis=1), rate


def spectra(x, rate):
    hop = int(rate * HOP)
    count = max(0, (len(x) - SIZE) // hop)
    window = np.hanning(SIZE)
    return np.array([np.abs(np.fft.rfft(x[i * hop:i * hop + SIZE] * window)) for i in range(count)])


def onset_strength(s):
    """The spectral flux, smoothed over 50 ms and centred."""
    flux = np.maximum(np.diff(np.log1p(s), axis=0), 0).sum(axis=1)
    flux = np.convolve(flux, np.hanning(7), mode="same")
    return flux - flux.mean()


def best_rate(heard, song, start_step):
    """The rate r at which heard[n] best matches song[start + r n], the start free by 0.15 s."""
    n = np.arange(len(heard))
    best = (-2.0, None)
    for rate in np.arange(0.25, 1.5001, 0.01):
        for lag in range(-15, 16):
            positions = start_step + lag + rate * n
            if positions[0] < 0 or positions[-1] >= len(song) - 1:
                continue
            predicted = np.interp(positions, np.arange(len(song)), song)
            predicted = predicted - predicted.mean()
            denominator = np.linalg.norm(predicted) * np.linalg.norm(heard)
            if denominator > 0:
                score = float(predicted @ heard / denominator)
                if score > best[0]:
                    best = (score, rate)
    return best


def semitone_profile(s, rate):
    """The spectrum's energy per semitone from E1 to E7, summed over the frames."""
    freqs = np.fft.rfftfreq(SIZE, 1.0 / rate)
    keys = np.round(69 + 12 * np.log2(np.maximum(freqs, 1e-9) / 440.0)).astype(int)
    total = s.sum(axis=0)
    profile = np.array([total[keys == k].sum() for k in range(28, 101)])
    return profile / (np.linalg.norm(profile) or 1.0)


def pitch_shift(heard_s, heard_rate, song_s, song_rate):
    """The shift in semitones (-14 to 14) that best lays the song's profile on the heard one:
    an octave down is -12 however the partials fall."""
    heard, song = semitone_profile(heard_s, heard_rate), semitone_profile(song_s, song_rate)
    def overlap(k):
        return float(heard[max(0, k):len(heard) + min(0, k)] @ song[max(0, -k):len(song) - max(0, k)])
    return max(range(-14, 15), key=overlap)


def main(heard_path, song_path, start):
    heard, heard_rate = read_mono(heard_path)
    song, song_rate = read_mono(song_path)
    loud = np.nonzero(np.abs(heard) > 0.02 * np.abs(heard).max())[0] if heard.size else []
    if len(loud) == 0:
        print("nothing heard")
        return 1
    heard = heard[loud[0]:loud[-1]]
    seconds = len(heard) / heard_rate
    heard_s, song_s = spectra(heard, heard_rate), spectra(song, song_rate)
    score, rate = best_rate(onset_strength(heard_s), onset_strength(song_s), start / HOP)
    if rate is None:
        print(f"the heard {seconds:.2f} s do not fit in the song")
        return 1
    # The song's part that the heard sound covers, at the rate found.
    first = int(start / HOP)
    covered = song_s[first:first + max(1, int(len(heard_s) * rate))]
    shift = pitch_shift(heard_s, heard_rate, covered, song_rate)
    print(f"rate={rate:.2f} pitch_shift={shift} match={score:.2f} heard_seconds={seconds:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], float(sys.argv[3])))
