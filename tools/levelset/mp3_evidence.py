"""What an MP3's stream and decode show of its loudest moment: the writers and settings MP3s
come from, and for a file the largest gain leap of a granule above the coded granules on both
sides (as the decoder's side-information rule counts it), the decoded peak (libmpg123's float
decode) and the longest run of 10 ms windows past four times full scale.

usage: mp3_evidence.py FILE.mp3 [...]    prints one line a file
"""
import ctypes
import ctypes.util
import sys

import numpy as np

KBPS = [[0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
        [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]]


def mp3_writers():
    """(name, argv maker) for every MP3 writer and setting: lame CBR, ABR, VBR, no reservoir,
    best quality, mono and other rates; ffmpeg's libmp3lame and libshine."""
    w = []
    lame = [['-b', b] for b in ('32', '64', '96', '128', '192', '256', '320')]
    lame += [['--abr', b] for b in ('96', '128', '192')]
    lame += [['-V', v] for v in ('0', '2', '4', '5', '7', '9')]
    lame += [['-b', '128', '--nores'], ['-V', '2', '-q', '0'], ['-b', '128', '-p'],
             ['-m', 'm', '-b', '64'], ['--resample', '11.025', '-b', '32'],
             ['--resample', '16', '-b', '48'], ['--resample', '22.05', '-V', '4'],
             ['--resample', '32', '-b', '96'], ['--resample', '48', '-b', '192']]
    for s in lame:
        w.append(('lame' + ''.join(s), lambda i, o, s=s: ['lame', '--quiet'] + s + [i, o]))
    ff = ['ffmpeg', '-v', 'error', '-y', '-i']
    w.append(('ff-lame-q4', lambda i, o: ff + [i, '-c:a', 'libmp3lame', '-q:a', '4', o]))
    w.append(('ff-lame-128k', lambda i, o: ff + [i, '-c:a', 'libmp3lame', '-b:a', '128k', o]))
    w.append(('ff-shine-128k', lambda i, o: ff + [i, '-c:a', 'libshine', '-b:a', '128k', o]))
    w.append(('ff-shine-64k', lambda i, o: ff + [i, '-c:a', 'libshine', '-b:a', '64k', o]))
    return w


def frames(b):
    """The start of each frame, after an ID3v2 tag."""
    starts, at = [], 0
    if b[:3] == b'ID3':
        at = 10 + (b[6] << 21 | b[7] << 14 | b[8] << 7 | b[9])
    while at + 4 <= len(b) and b[at] == 0xFF and (b[at + 1] & 0xE6) == 0xE2:
        mpeg1 = b[at + 1] >> 3 & 1
        index, rate_index = b[at + 2] >> 4, b[at + 2] >> 2 & 3
        if index in (0, 15) or rate_index == 3:
            break
        rate = [44100, 48000, 32000][rate_index] // (1 if mpeg1 else 2)
        if not b[at + 1] >> 4 & 1:
            rate //= 2
        size = (144 if mpeg1 else 72) * KBPS[mpeg1][index] * 1000 // rate + (b[at + 2] >> 1 & 1)
        starts.append(at)
        at += size
    return starts


def granules(b, at):
    """[(gain or -1, big_values, short blocks)] by granule, per channel."""
    mpeg1, mono = b[at + 1] >> 3 & 1, b[at + 3] >> 6 == 3
    bit = 8 * (at + 4 + (0 if b[at + 1] & 1 else 2))

    def read(count):
        nonlocal bit
        v = 0
        for _ in range(count):
            v = v << 1 | (b[bit // 8] >> (7 - bit % 8) & 1)
            bit += 1
        return v
    channels = 1 if mono else 2
    read(9 if mpeg1 else 8)
    read((5 if mono else 3) if mpeg1 else (1 if mono else 2))
    if mpeg1:
        read(4 * channels)
    out = [[] for _ in range(channels)]
    for _ in range(2 if mpeg1 else 1):
        for ch in range(channels):
            length, values, gain = read(12), read(9), read(8)
            read(4 if mpeg1 else 9)
            switched = read(1)
            short = switched and read(2) == 2
            read(20 if switched else 22)
            read(3 if mpeg1 else 2)
            out[ch].append((gain if length else -1, values, bool(short)))
    return out


def largest_leap(b):
    """The largest step count by which a coded granule stands above the coded granules on
    both sides of it, coding as many values as they do (half at least), long blocks beside
    long ones: where the side-information rule's bound must lie above."""
    best = 0
    starts = frames(b)
    per = None
    for at in starts:
        if at + 40 > len(b):
            break
        g = granules(b, at)
        per = per or [[] for _ in g]
        for ch, gs in enumerate(g):
            if ch < len(per):
                per[ch].extend(x for x in gs if x[0] >= 0)
    for coded in per or []:
        for k in range(1, len(coded) - 1):
            gain, values, short = coded[k]
            sides = [coded[k - 1], coded[k + 1]]
            if any(2 * values < s[1] or short != s[2] for s in sides):
                continue
            best = max(best, min(gain - s[0] for s in sides))
    return best


def mpg123_decode(path):
    """(samples as floats, interleaved; rate; channels) of libmpg123's float decode, the
    library the program decodes MP3 with."""
    lib = ctypes.CDLL(ctypes.util.find_library('mpg123') or 'libmpg123.so.0')
    lib.mpg123_new.restype = ctypes.c_void_p
    lib.mpg123_init()
    err = ctypes.c_int()
    h = ctypes.c_void_p(lib.mpg123_new(None, ctypes.byref(err)))
    lib.mpg123_param(h, 5, ctypes.c_long(0x20), ctypes.c_double(0))  # MPG123_ADD_FLAGS, QUIET
    lib.mpg123_format_none(h)
    for rate in (8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000):
        lib.mpg123_format(h, ctypes.c_long(rate), 3, 0x200)  # mono and stereo, float 32
    lib.mpg123_open_feed(h)
    with open(path, 'rb') as f:
        data = f.read()
    lib.mpg123_feed(h, data, ctypes.c_size_t(len(data)))
    block = (ctypes.c_float * 16384)()
    got = ctypes.c_size_t()
    rate, channels, encoding = ctypes.c_long(), ctypes.c_int(), ctypes.c_int()
    out = []
    for _ in range(1 << 20):
        status = lib.mpg123_read(h, block, ctypes.c_size_t(ctypes.sizeof(block)),
                                 ctypes.byref(got))
        if status == -11:  # a new format
            lib.mpg123_getformat(h, ctypes.byref(rate), ctypes.byref(channels),
                                 ctypes.byref(encoding))
        if got.value:
            out.append(np.frombuffer(bytes(block)[:got.value], dtype=np.float32).copy())
        if status in (-10, -12) or (status not in (0, -11) and not got.value):
            break
    lib.mpg123_delete(h)
    samples = np.concatenate(out) if out else np.zeros(0, np.float32)
    return samples, rate.value or 44100, channels.value or 1


def decoded_windows(path):
    """Each 10 ms window's peak of the decode."""
    samples, rate, channels = mpg123_decode(path)
    data = np.abs(samples)
    width = rate // 100 * channels
    n = len(data) // width
    return data[:n * width].reshape(n, width).max(axis=1)


def longest_run(peaks, level):
    best = run = 0
    for p in peaks:
        run = run + 1 if p > level else 0
        best = max(best, run)
    return best


def evidence(path):
    with open(path, 'rb') as f:
        b = f.read()
    peaks = decoded_windows(path)
    return largest_leap(b), float(peaks.max()) if len(peaks) else 0.0, longest_run(peaks, 4.0)


def main():
    if len(sys.argv) < 2 or sys.argv[1] in ('-h', '--help'):
        print(__doc__)
        return 0 if len(sys.argv) > 1 else 2
    failed = 0
    for path in sys.argv[1:]:
        try:
            leap, peak, run = evidence(path)
        except (OSError, IndexError) as e:
            print('%s: not read (%s)' % (path, e))
            failed = 1
            continue
        print('%s leap %d peak %.2f run>4x %d' % (path, leap, peak, run))
    return failed


if __name__ == '__main__':
    sys.exit(main())
