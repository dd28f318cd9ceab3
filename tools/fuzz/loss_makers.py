"""Sources that take more than one writer's command: the loud inputs the lossy encoders are
given (a float master past full scale, a clipped take, full-scale noise), an ID3v2 tag in front
of a raw stream, a laced Opus join with a gap, and joined HLS segments."""
import glob
import os
import struct
import subprocess
import wave

import numpy

CLIMAX_DB = 12.6  # how much louder a master's climax is than the rest, past full scale
CLIP_DB = 40.0  # the gain a clipped take was recorded with


def read_wav(path):
    """(samples as floats of full scale 1, frames by channels; rate) of a 16-bit WAV."""
    with wave.open(path) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        data = numpy.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return data.reshape(-1, channels) / 32768.0, rate


def write_float_wav(path, samples, rate):
    """A WAV of 32-bit float samples, which may lie past full scale."""
    body = samples.astype("<f4").tobytes()
    channels = samples.shape[1]
    fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * channels * 4, channels * 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 12 + 8 + len(body)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"fact" + struct.pack("<II", 4, len(samples)))
        f.write(b"data" + struct.pack("<I", len(body)) + body)


def write_pcm_wav(path, samples, rate):
    with wave.open(path, "wb") as w:
        w.setnchannels(samples.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(numpy.clip(numpy.round(samples * 32767), -32768, 32767)
                      .astype("<i2").tobytes())


def loud_master(excerpt, out):
    """The excerpt at full scale, its middle fifth 12.6 dB louder: a float master past full
    scale, as a mix left unlimited is exported."""
    samples, rate = read_wav(excerpt)
    samples = samples / max(float(numpy.abs(samples).max()), 1e-9)
    first, last = len(samples) * 2 // 5, len(samples) * 3 // 5
    samples[first:last] *= 10 ** (CLIMAX_DB / 20)
    write_float_wav(out, samples, rate)


def clipped_take(excerpt, out):
    """The excerpt recorded 40 dB too hot: nearly every sample clipped at full scale."""
    samples, rate = read_wav(excerpt)
    write_pcm_wav(out, numpy.clip(samples * 10 ** (CLIP_DB / 20), -1.0, 1.0), rate)


def full_scale_noise(excerpt, out):
    """White noise at full scale as long as the excerpt (seeded: the files repeat)."""
    samples, rate = read_wav(excerpt)
    rng = numpy.random.default_rng(len(samples))
    write_pcm_wav(out, rng.uniform(-1.0, 1.0, samples.shape), rate)


LOUD = {"loud master": loud_master, "clipped take": clipped_take,
        "full-scale noise": full_scale_noise}


def id3v2_tag():
    """An ID3v2.3 tag with a title, as taggers put in front of a raw stream."""
    text = b"\x00A song"
    frame = b"TIT2" + struct.pack(">I", len(text)) + b"\0\0" + text
    size = len(frame) + 64  # with padding, as taggers leave room
    syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F,
                      size & 0x7F])
    return b"ID3\x03\x00\x00" + syncsafe + frame + bytes(64)


def run(commands):
    """True where every command ran and ended 0."""
    return all(subprocess.run(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
               .returncode == 0 for c in commands)


def laced_opus_join(excerpt, out):
    """The excerpt in 60 ms Opus frames, joined to itself 1.5 s later by mkvmerge, which
    laces Opus frames into its blocks: a join whose second part starts after a gap."""
    opus = out + ".opus"
    if not run([["opusenc", "--quiet", "--framesize", "60", "--serial", "1000", excerpt, opus],
                ["mkvmerge", "--quiet", "-o", out, opus, "+", "--sync", "0:1500", opus]]):
        return None
    return out


def hls_segments(excerpt, folder, offset=None, start=None, length=None):
    """The paths of 2 s HLS segments (MPEG-TS with AAC) of the excerpt, in their order."""
    os.makedirs(folder)
    command = ["ffmpeg", "-loglevel", "error", "-y"]
    if start is not None:
        command += ["-ss", "%.3f" % start]
    if length is not None:
        command += ["-t", "%.3f" % length]
    command += ["-i", excerpt, "-c:a", "aac", "-b:a", "128k"]
    if offset is not None:
        command += ["-output_ts_offset", str(offset)]
    command += ["-f", "hls", "-hls_time", "2", "-hls_list_size", "0", "-hls_segment_filename",
                os.path.join(folder, "s%03d.ts"), os.path.join(folder, "list.m3u8")]
    if not run([command]):
        return None
    return sorted(glob.glob(os.path.join(folder, "s*.ts")))


def joined_hls(excerpt, out, jump=False):
    """HLS segments joined with cat, as downloaders keep a stream; with a time jump, the
    second half's segments carry times 30 s on, as after a break in a broadcast."""
    if jump:
        with wave.open(excerpt) as w:
            half = w.getnframes() / w.getframerate() / 2
        parts = [hls_segments(excerpt, out + ".first", length=half),
                 hls_segments(excerpt, out + ".second", offset=30, start=half)]
        if None in parts:
            return None
        segments = parts[0] + parts[1]
    else:
        segments = hls_segments(excerpt, out + ".segments")
        if segments is None:
            return None
    with open(out, "wb") as f:
        for segment in segments:
            f.write(open(segment, "rb").read())
    return out
