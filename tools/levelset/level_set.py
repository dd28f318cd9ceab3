#!/usr/bin/python3
"""Lossy copies of songs with loud moments, read by two or more builds of the program.

Makes masters (a synthetic song, a float master whose climax passes full scale, a take that
overloads, full-scale noise), encodes each with every lossy writer and setting the program
reads, and runs each file through every build given (partivox -l and decodeaudio --levels).
Prints, against the first build, each file whose exit code, words or length differ, or whose
10 ms windows fall 20 dB or more, and how many undamaged files each build told damaged. With
--damaged, MP3 copies with one granule's gain raised, Musepack copies with one bit flipped and
MP3s of clipped snares with ten bits flipped are added: their loud frames should be silenced.
With --hits, masters of quiet music with short loud hits (hit_masters.py: a grid of clipped
snares over a piano, claps over the rendered demo piece, float masters with hits past full
scale) go through every MP3 writer and setting (mp3_evidence.py); mp3_evidence.py prints the
gain leaps and decoded peaks they reach.

usage: level_set.py WORK_DIR BIN_DIR [BIN_DIR ...] [--damaged] [--hits] [--quick] [--jobs N]
Each BIN_DIR holds partivox and decodeaudio. Needs Debian's python3 (numpy) and the writers
of scripts/install-deps.sh (lame, opus-tools, vorbis-tools, ffmpeg, musepack-tools, wavpack,
fluidsynth for the demo piece).
"""
import os
import subprocess
import sys
import threading
import wave
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import hit_masters
import mp3_evidence

RATE = 44100


def song(seconds, level, seed=7):
    """Chords and a melody with attacks and decays, peak at level."""
    rng = np.random.default_rng(seed)
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    out = np.zeros((n, 2))
    beat = 0.5
    for k in range(int(seconds / beat)):
        start = int(k * beat * RATE)
        f = 220.0 * 2 ** (rng.integers(0, 24) / 12)
        length = min(n - start, int(0.9 * RATE))
        tt = t[:length]
        env = np.exp(-tt / 0.35) * np.minimum(1, tt / 0.005)
        tone = sum(np.sin(2 * np.pi * f * h * tt) / h for h in (1, 2, 3, 4))
        out[start:start + length, 0] += env * tone
        out[start:start + length, 1] += 0.8 * env * tone
    for k in range(int(seconds / 2)):
        start = int(k * 2 * RATE)
        length = min(n - start, int(1.9 * RATE))
        tt = t[:length]
        chord = sum(np.sin(2 * np.pi * f * tt) for f in (130.8, 164.8, 196.0))
        out[start:start + length, :] += 0.4 * (np.exp(-tt / 1.2) * chord)[:, None]
    return out * (level / np.abs(out).max())


def write_wav(path, data, floating):
    frames = data.shape[0]
    if floating:
        raw = data.astype('<f4').tobytes()
        header = b'RIFF' + (36 + len(raw)).to_bytes(4, 'little') + b'WAVEfmt '
        header += (16).to_bytes(4, 'little') + (3).to_bytes(2, 'little') + (2).to_bytes(2, 'little')
        header += RATE.to_bytes(4, 'little') + (RATE * 8).to_bytes(4, 'little')
        header += (8).to_bytes(2, 'little') + (32).to_bytes(2, 'little')
        header += b'data' + len(raw).to_bytes(4, 'little')
        with open(path, 'wb') as f:
            f.write(header + raw)
        return
    pcm = np.clip(np.round(data * 32767), -32768, 32767).astype('<i2')
    with wave.open(path, 'wb') as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())
    assert frames == pcm.shape[0]


def masters(quick):
    seconds = 8 if quick else 12
    made = {}
    made['song'] = (song(seconds, 0.5), False)
    climax = song(seconds, 0.575, seed=11)
    a, b = int(4 * RATE), int(6 * RATE)
    climax[a:b] *= 10 ** (12.6 / 20)
    made['climax-float'] = (climax, True)
    take = song(seconds, 0.316, seed=13)
    a, b = int(4 * RATE), int(5.5 * RATE)
    take[a:b] = np.clip(take[a:b] * 100, -1, 1)
    made['overloaded-take'] = (take, False)
    rng = np.random.default_rng(5)
    for name, length in (('noise-1.5s', 1.5), ('noise-0.3s', 0.3)):
        base = song(seconds, 0.316, seed=17)
        a, b = int(4 * RATE), int((4 + length) * RATE)
        base[a:b] = rng.uniform(-1, 1, size=(b - a, 2))
        made[name] = (base, False)
    return made


def writers(quick):
    w = []
    for s in (['-b', '128'], ['-b', '320'], ['-V', '0'], ['-V', '4'], ['-V', '9'], ['--abr', '128'],
              ['-b', '128', '-p']):
        w.append(('lame' + ''.join(s), 'mp3', lambda i, o, s=s: ['lame', '--quiet'] + s + [i, o]))
    for b in ('32', '48', '96', '160'):
        w.append(('opusenc' + b, 'opus', lambda i, o, b=b: ['opusenc', '--quiet', '--bitrate', b, i, o]))
    for q in ('0', '3', '6', '10'):
        w.append(('oggenc-q' + q, 'ogg', lambda i, o, q=q: ['oggenc', '-Q', '-q', q, '-o', o, i]))
    ff = ['ffmpeg', '-v', 'error', '-y', '-i']
    w.append(('ff-mp3-q4', 'mp3', lambda i, o: ff + [i, '-c:a', 'libmp3lame', '-q:a', '4', o]))
    w.append(('ff-mp3-192k', 'mp3', lambda i, o: ff + [i, '-c:a', 'libmp3lame', '-b:a', '192k', o]))
    w.append(('ff-opus-64k', 'opus', lambda i, o: ff + [i, '-c:a', 'libopus', '-b:a', '64k', o]))
    w.append(('ff-vorbis-q4', 'ogg', lambda i, o: ff + [i, '-c:a', 'libvorbis', '-q:a', '4', o]))
    for p in ('--radio', '--standard', '--insane'):
        w.append(('mpcenc' + p, 'mpc', lambda i, o, p=p: ['mpcenc', '--silent', p, i, o]))
    for b in ('2.5', '4'):
        w.append(('wavpack-b' + b, 'wv', lambda i, o, b=b: ['wavpack', '-q', '-y', '-b' + b, i, '-o', o]))
    return w[::3] if quick else w


def hit_files(work, quick):
    """(path, damaged) of the hit masters through every MP3 writer, and with --damaged the
    clipped snares through lame -V 4 with ten bits flipped (seeded: the files repeat)."""
    seconds = 6 if quick else 10
    made = dict(hit_masters.hit_grid(seconds))
    made.update(hit_masters.claps(work, seconds))
    made.update(hit_masters.float_hits(seconds))
    made.update(hit_masters.snares(12))
    writers_ = mp3_evidence.mp3_writers()
    jobs = []
    for name, (data, floating) in made.items():
        wav = os.path.join(work, name + '.wav')
        write_wav(wav, data, floating)
        for writer, argv in (writers_[::4] if quick else writers_):
            jobs.append(argv(wav, os.path.join(work, '%s.%s.mp3' % (name, writer))))
    return jobs


def flipped_snares(work, count):
    """The clipped snares through lame -V 4, ten bits flipped in the middle three quarters."""
    source = os.path.join(work, 'clipped-snares.lame-V4.mp3')
    if not os.path.exists(source):
        return []
    with open(source, 'rb') as f:
        data = f.read()
    paths = []
    for seed in range(count):
        rng = np.random.default_rng(seed)
        flipped = bytearray(data)
        for _ in range(10):
            at = int(rng.integers(len(data) // 8, 7 * len(data) // 8))
            flipped[at] ^= 1 << int(rng.integers(0, 8))
        path = source[:-4] + '.flip%03d.mp3' % seed
        with open(path, 'wb') as f:
            f.write(flipped)
        paths.append(path)
    return paths


def made(argv):
    r = subprocess.run(argv, capture_output=True)
    out = argv[-1]
    if r.returncode != 0 or not os.path.exists(out):
        print('NOT MADE %s (%s)' % (out, r.stderr.decode(errors='replace').strip()[:80]))
        return None
    return out


def run(binary, path, home):
    # A home of each worker's own: runs side by side never share a Preferences.ini.
    home = os.path.join(home, str(threading.get_ident()))
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home, QT_QPA_PLATFORM='offscreen')
    r = subprocess.run([os.path.join(binary, 'partivox'), '-a', path, '-l'], env=env,
                       capture_output=True, text=True, timeout=300)
    lines = [l for l in (r.stdout + r.stderr).splitlines()
             if l and not l.startswith('Using internal') and not l.startswith('AUDIO_LENGTH=')]
    length = [l for l in r.stdout.splitlines() if l.startswith('AUDIO_LENGTH=')]
    levels_path = path + '.levels'
    subprocess.run([os.path.join(binary, 'decodeaudio'), path, '--levels', levels_path], env=env,
                   capture_output=True, text=True, timeout=300)
    levels = []
    if os.path.exists(levels_path):
        with open(levels_path) as f:
            levels = [float(x) for x in f.read().split()]
        os.remove(levels_path)
    return r.returncode, ' | '.join(lines), length[0] if length else '-', np.array(levels)


def mp3_gain_raised(data, steps):
    """The middle frame's first granule's gain, first channel, raised (as the tests do)."""
    b = bytearray(data)
    starts = mp3_evidence.frames(b)
    if len(starts) < 20:
        return None
    at = starts[len(starts) // 2]
    mpeg1, mono = b[at + 1] >> 3 & 1, b[at + 3] >> 6 == 3
    bit = 8 * (at + 4 + (0 if b[at + 1] & 1 else 2))
    bit += (9 + (5 if mono else 3) + 4 * (1 if mono else 2)) if mpeg1 else (8 + (1 if mono else 2))
    bit += 21
    gain = 0
    for k in range(8):
        gain = gain << 1 | (b[(bit + k) // 8] >> (7 - (bit + k) % 8) & 1)
    gain = min(255, gain + steps)
    for k in range(8):
        mask = 0x80 >> ((bit + k) % 8)
        if gain >> (7 - k) & 1:
            b[(bit + k) // 8] |= mask
        else:
            b[(bit + k) // 8] &= ~mask & 0xFF
    return bytes(b)


def main():
    argv = sys.argv[1:]
    jobs = 4
    if '--jobs' in argv:
        at = argv.index('--jobs')
        jobs = int(argv[at + 1]) if at + 1 < len(argv) and argv[at + 1].isdigit() else 0
        del argv[at:at + 2]
        if jobs < 1:
            print('--jobs takes a number of 1 or more')
            return 2
    args = [a for a in argv if not a.startswith('--')]
    quick, damaged, hits = '--quick' in argv, '--damaged' in argv, '--hits' in argv
    if '--help' in sys.argv or '-h' in sys.argv:
        print(__doc__)
        return 0
    if len(args) < 3:
        print(__doc__)
        return 2
    work, bins = args[0], args[1:]
    os.makedirs(work, exist_ok=True)
    home = os.path.join(work, 'home')
    os.makedirs(home, exist_ok=True)
    files = []
    for name, (data, floating) in masters(quick).items():
        wav = os.path.join(work, name + '.wav')
        write_wav(wav, data, floating)
        for writer, ext, argv in writers(quick):
            out = os.path.join(work, '%s.%s.%s' % (name, writer, ext))
            r = subprocess.run(argv(wav, out), capture_output=True)
            if r.returncode != 0 or not os.path.exists(out):
                print('NOT MADE %s (%s)' % (out, r.stderr.decode(errors='replace').strip()[:80]))
                continue
            files.append((out, False))
            if damaged and ext == 'mp3' and name == 'song':
                with open(out, 'rb') as f:
                    data = f.read()
                for steps in (255, 32):
                    raised = mp3_gain_raised(data, steps)
                    if raised is None:
                        continue
                    path = out[:-4] + '.gain%d.mp3' % steps
                    with open(path, 'wb') as f:
                        f.write(raised)
                    files.append((path, True))
            if damaged and ext == 'mpc' and name == 'song':
                with open(out, 'rb') as f:
                    data = f.read()
                rng = np.random.default_rng(3)
                for k in range(4):
                    at = int(rng.integers(len(data) // 4, 3 * len(data) // 4))
                    flipped = bytearray(data)
                    flipped[at] ^= 1 << int(rng.integers(0, 8))
                    path = out[:-4] + '.flip%d.mpc' % k
                    with open(path, 'wb') as f:
                        f.write(flipped)
                    files.append((path, True))
    if hits:
        with ThreadPoolExecutor(jobs) as pool:
            files += [(p, False) for p in pool.map(made, hit_files(work, quick)) if p]
        if damaged:
            files += [(p, True) for p in flipped_snares(work, 24 if quick else 72)]
    with ThreadPoolExecutor(jobs) as pool:
        all_results = list(pool.map(lambda f: [run(b, f[0], home) for b in bins], files))
    changed = 0
    told = [0] * len(bins)
    for (path, is_damaged), results in zip(files, all_results):
        for k, res in enumerate(results):
            told[k] += not is_damaged and res[0] != 0
        ref = results[0]
        notes = []
        for b, res in zip(bins[1:], results[1:]):
            what = []
            if res[0] != ref[0]:
                what.append('exit %d -> %d' % (ref[0], res[0]))
            if res[1] != ref[1]:
                what.append('words "%s" -> "%s"' % (ref[1], res[1]))
            if res[2] != ref[2]:
                what.append('%s -> %s' % (ref[2], res[2]))
            n = min(len(ref[3]), len(res[3]))
            down = np.nonzero(res[3][:n] < ref[3][:n] - 20)[0]
            if len(down):
                what.append('%d windows 20 dB down from %.2f s' % (len(down), down[0] / 100))
            if len(ref[3]) and len(res[3]):
                what.append('peak %.1f -> %.1f dB' % (ref[3].max(), res[3].max()))
            if what and (len(what) > 1 or is_damaged):
                notes.append('%s: %s' % (b, '; '.join(what)))
        tag = 'DAMAGED ' if is_damaged else ''
        if notes:
            changed += 1
            print('%s%s\n  %s' % (tag, os.path.basename(path), '\n  '.join(notes)))
        else:
            print('%s%s: same (exit %d, %s)' % (tag, os.path.basename(path), ref[0], ref[2]))
    print('%d files, %d differ' % (len(files), changed))
    undamaged = sum(1 for _, d in files if not d)
    for b, n in zip(bins, told):
        print('%s: %d of %d undamaged files told damaged' % (b, n, undamaged))
    return 0


if __name__ == '__main__':
    sys.exit(main())
