"""Where in the song the test's null sink was at given moments, as heard.

Usage: heard_place.py record HEARD.npz COMMAND...
       heard_place.py places SONG.wav RECORD HEARD.npz
`record` records the sink's monitor while COMMAND runs (and a second after) into HEARD.npz,
and ends at once, so that the test goes on while the song still plays; `places` then prints,
for each time in RECORD (seconds since 1970 on the system clock, one a line, written by
COMMAND), the song time that sounded at the sink then, to the millisecond, or "none" where
it was silent. The heard sound up to each moment is found in the song by its best match: as
much of it as played without a break, up to a bar and more of the demo, so that a phrase the
song repeats note for note a few bars on is not taken for it. The recording's clock is
sink_recorder.py's.
"""
import subprocess
import sys
import time
import wave

import numpy as np

from sink_recorder import RATE, SinkRecorder

AROUND = 0.4  # seconds around the moment that must sound for it to have a place
LONGEST = 3.0  # seconds of unbroken sound before the moment that are matched, at most
AFTER = 1.0  # seconds after the moment matched too, while the sound goes on
LOUD = 300  # the peak around a moment that tells it sounded
FRAME = 441  # samples of the frames that tell sound from silence
BREAK = 20  # silent frames in a row that break the sound (a pause, a stop)
SILENT = 16  # a frame whose peak stays below this is silent: the song's quiet notes are not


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


def unbroken(sounds, frame, step, limit):
    """How many frames the sound goes on from `frame` in direction `step`, up to `limit`: up
    to its last sounding frame before BREAK silent frames in a row."""
    reach = 0
    n = 0
    while n < limit and 0 <= frame + step * n < len(sounds) and n - reach < BREAK:
        if sounds[frame + step * n]:
            reach = n + 1
        n += 1
    return reach


def record(path, command):
    recorder = SinkRecorder(time.time)
    time.sleep(0.5)
    subprocess.run(command, check=True)
    time.sleep(1.0)
    heard = np.frombuffer(recorder.stop(), dtype=np.int16)
    zero = recorder.zero
    np.savez(path, heard=heard, zero=np.array(np.nan if zero is None else zero))


def places(song_path, moments, path):
    kept = np.load(path)
    heard = kept["heard"].astype(np.float64)
    zero = None if np.isnan(kept["zero"]) else float(kept["zero"])
    song = read_mono(song_path)
    half = int(AROUND / 2 * RATE)
    frames = len(heard) // FRAME
    sounds = [np.max(np.abs(heard[f * FRAME:(f + 1) * FRAME])) >= SILENT for f in range(frames)]
    for line in open(moments):
        i = int((float(line) - zero) * RATE) if zero is not None else -1
        around = heard[i - half:i + half] if i >= half else np.zeros(0)
        if len(around) < 2 * half or np.max(np.abs(around)) < LOUD:
            print("none")
            continue
        frame = min(i // FRAME, frames - 1)
        # From the first sample of the unbroken sound (the song cannot be matched before its
        # own start) to the moment and on while it sounds.
        first = (frame - unbroken(sounds, frame, -1, int(LONGEST * RATE / FRAME)) + 1) * FRAME
        first += int(np.argmax(np.abs(heard[first:first + FRAME]) >= SILENT))
        end = max((frame + unbroken(sounds, frame, 1, int(AFTER * RATE / FRAME))) * FRAME, first + 2 * half)
        print("%.3f" % ((place(song, heard[first:end]) + i - first) / RATE))


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "record":
        record(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 5 and sys.argv[1] == "places":
        places(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)


main()
