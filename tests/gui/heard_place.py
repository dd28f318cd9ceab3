"""Where in the song the test's null sink was at given moments, as heard.

Usage: heard_place.py SONG.wav RECORD COMMAND...
Records the sink's monitor while COMMAND runs (and a second after), then, for each time in
RECORD (seconds since 1970 on the system clock, one a line, written by COMMAND), prints the
song time that sounded at the sink then, to the millisecond, or "none" where it was silent.
The heard sound around each moment is found in the song by its best match; the recording's
clock is sink_recorder.py's.
"""
import subprocess
import sys
import time
import wave

import numpy as np

from sink_recorder import RATE, SinkRecorder

AROUND = 0.4  # seconds of the recording matched, centred on the moment


def read_mono(path):
    with wave.open(path) as w:
        if w.getframerate() != RATE or w.getsampwidth() != 2:
            sys.exit(f"{path}: not 16-bit at {RATE} Hz")
        raw = w.readframes(w.getnframes())
        channels = w.getnchannels()
    return np.frombuffer(raw, dtype=np.int16).astype(np.float64).reshape(-1, channels).mean(axis=1)


def place(song, piece):
    """The song time at which `piece` best matches, by normalised cross-correlation."""
    n = len(piece)
    size = 1 << int(np.ceil(np.log2(len(song) + n)))
    corr = np.fft.irfft(np.fft.rfft(song, size) * np.conj(np.fft.rfft(piece, size)), size)[: len(song) - n + 1]
    energy = np.concatenate(([0.0], np.cumsum(song * song)))
    norm = np.sqrt(np.maximum(energy[n:] - energy[:-n], 1e-9))
    return int(np.argmax(corr / norm))


def main():
    song_path, record = sys.argv[1], sys.argv[2]
    command = sys.argv[3:]
    recorder = SinkRecorder(time.time)
    time.sleep(0.5)
    subprocess.run(command, check=True)
    time.sleep(1.0)
    heard = np.frombuffer(recorder.stop(), dtype=np.int16).astype(np.float64)
    zero = recorder.zero
    song = read_mono(song_path)
    half = int(AROUND / 2 * RATE)
    for line in open(record):
        i = int((float(line) - zero) * RATE) if zero is not None else -1
        piece = heard[i - half:i + half] if i >= half else np.zeros(0)
        if len(piece) < 2 * half or np.max(np.abs(piece)) < 300:
            print("none")
            continue
        print("%.3f" % ((place(song, piece) + half) / RATE))


main()
