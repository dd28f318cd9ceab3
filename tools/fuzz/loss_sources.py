"""Undamaged files of every reader, made by the tools real files come from, from two
excerpts of the demo recording (tools/demo): A, of 6 s, is damaged; B, of 4 s, is joined after
it."""
import os
import struct
import subprocess

import loss_damage
import loss_hits
import loss_makers

HERE = os.path.dirname(os.path.abspath(__file__))

# (reader, family for the boundary walk, extension, command with {in} and {out})
SOX = ["sox", "-V1", "{in}"]
FFMPEG = ["ffmpeg", "-loglevel", "error", "-y", "-i", "{in}"]
# A small moving picture as long as the sound, after the sound's input.
VIDEO = ["-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-shortest", "-map", "0:a",
         "-map", "1:v"]
LAME = ["lame", "--quiet", "-V", "4", "{in}", "{out}"]
OPUSENC = ["opusenc", "--quiet", "--bitrate", "96", "--serial", "{serial}", "{in}", "{out}"]
OGGENC = ["oggenc", "-Q", "-q", "3", "--serial", "{serial}", "-o", "{out}", "{in}"]
GST = ["gst-launch-1.0", "-q", "filesrc", "location={in}", "!", "wavparse", "!",
       "audioconvert", "!", "audioresample", "!"]
READERS = [
    ("wav pcm 16-bit", "wav", "wav", SOX + ["-e", "signed", "-b", "16", "{out}"]),
    ("wav pcm 8-bit", "wav", "wav", SOX + ["-c", "1", "-e", "unsigned", "-b", "8", "{out}"]),
    ("wav pcm 24-bit", "wav", "wav", SOX + ["-b", "24", "{out}"]),
    ("wav pcm 32-bit", "wav", "wav", SOX + ["-b", "32", "{out}"]),
    ("wav float 32-bit", "wav", "wav", SOX + ["-e", "float", "-b", "32", "{out}"]),
    ("wav float 64-bit", "wav", "wav", SOX + ["-e", "float", "-b", "64", "{out}"]),
    ("wav u-law", "wav", "wav", SOX + ["-c", "1", "-e", "u-law", "{out}"]),
    ("wav a-law", "wav", "wav", SOX + ["-e", "a-law", "{out}"]),
    ("wav ima adpcm", "wav", "wav", SOX + ["-c", "1", "-r", "22050", "-e", "ima-adpcm", "{out}"]),
    ("wav ms adpcm", "wav", "wav", SOX + ["-e", "ms-adpcm", "{out}"]),
    ("wav gsm", "wav", "wav", SOX + ["-c", "1", "-r", "8000", "-e", "gsm-full-rate", "{out}"]),
    ("wav ffmpeg 24-bit", "wav", "wav", FFMPEG + ["-c:a", "pcm_s24le", "{out}"]),
    ("rf64", "wav", "wav", FFMPEG + ["-c:a", "pcm_s16le", "-rf64", "always", "{out}"]),
    ("bw64", "wav", "wav", None),  # rf64's file under BW64's name: the same layout
    ("aiff", "aiff", "aiff", SOX + ["{out}"]),
    ("aifc", "aiff", "aifc", SOX + ["{out}"]),
    ("flac", "flac", "flac", ["flac", "-s", "-8", "-o", "{out}", "{in}"]),
    # Serial numbers are fixed, so that the files and the runs repeat.
    ("ogg vorbis", "ogg", "ogg", ["oggenc", "-Q", "-q", "3", "--serial", "{serial}", "-o",
                                  "{out}", "{in}"]),
    ("ogg opus", "ogg", "opus", ["opusenc", "--quiet", "--bitrate", "96", "--serial",
                                 "{serial}", "{in}", "{out}"]),
    # flac --ogg takes its serial from the clock: two files of one second share it.
    ("ogg flac", "ogg", "oga", ["flac", "-s", "--ogg", "--serial-number=4660", "-o", "{out}",
                                "{in}"]),
    ("mp3 vbr", "mp3", "mp3", ["lame", "--quiet", "-V", "4", "{in}", "{out}"]),
    ("mp3 cbr untagged", "mp3", "mp3", ["lame", "--quiet", "-b", "128", "-t", "{in}", "{out}"]),
    # The VBR MP3 under the names browsers give unfinished downloads, another format's, and
    # none (a stream saved from a link): the bytes, not the name, choose its reader.
    ("mp3 vbr as .mp3.part", "mp3", "mp3.part", None),
    ("mp3 vbr as .mp3.crdownload", "mp3", "mp3.crdownload", None),
    ("mp3 vbr as .wav", "mp3", "wav", None),
    ("mp3 vbr under no name", "mp3", "", None),
    ("wavpack", "wavpack", "wv", ["wavpack", "-q", "-y", "{in}", "-o", "{out}"]),
    ("musepack", "musepack", "mpc", ["mpcenc", "--silent", "--overwrite", "{in}", "{out}"]),
    ("m4a", "m4a", "m4a", FFMPEG + ["-c:a", "aac", "-b:a", "128k", "{out}"]),
    # The layouts other writers make: the movie box in front (faststart, and what taggers
    # rewrite), fragments with and without an index, lossless, QuickTime.
    ("m4a faststart", "m4a", "m4a", FFMPEG + ["-c:a", "aac", "-b:a", "128k", "-movflags",
                                              "+faststart", "{out}"]),
    ("m4a fragmented", "m4a", "m4a", FFMPEG + ["-c:a", "aac", "-movflags",
                                               "frag_keyframe+empty_moov", "{out}"]),
    ("m4a dash", "m4a", "m4a", FFMPEG + ["-c:a", "aac", "-movflags", "dash+global_sidx",
                                         "{out}"]),
    ("m4a every frame", "m4a", "m4a", FFMPEG + ["-c:a", "aac", "-movflags",
                                                "frag_every_frame+empty_moov", "{out}"]),
    ("m4a separate moof", "m4a", "m4a", FFMPEG + ["-c:a", "aac", "-movflags",
                                                  "frag_keyframe+empty_moov+separate_moof",
                                                  "{out}"]),
    ("m4a dash short", "m4a", "m4a", FFMPEG + ["-c:a", "aac", "-frag_duration", "200000",
                                               "-movflags", "dash+frag_keyframe+empty_moov",
                                               "{out}"]),
    # What a tagger appends after the last fragment.
    ("m4a fragmented id3v1", "m4a", "m4a", None),
    ("m4a every frame apev2", "m4a", "m4a", None),
    ("m4a alac", "m4a", "m4a", FFMPEG + ["-c:a", "alac", "-movflags", "+faststart", "{out}"]),
    ("mov", "m4a", "mov", FFMPEG + ["-c:a", "aac", "{out}"]),
    ("wma", "asf", "wma", FFMPEG + ["-c:a", "wmav2", "-b:a", "128k", "{out}"]),
    # Raw streams in no container, as radio and broadcast recorders keep them.
    ("adts aac", "adts", "aac", FFMPEG + ["-c:a", "aac", "-b:a", "128k", "-f", "adts", "{out}"]),
    ("ac3", "ac3", "ac3", FFMPEG + ["-c:a", "ac3", "{out}"]),
    ("mp2", "mpeg", "mp2", FFMPEG + ["-c:a", "mp2", "{out}"]),
    ("wmv video", "asf", "wmv", FFMPEG + VIDEO + ["-c:v", "wmv2", "-c:a", "wmav2", "{out}"]),
    ("wma with a gap", "asf", "wma", None),  # a paused recording: see make_gapped_wma
    ("mka opus", "matroska", "mka", FFMPEG + ["-c:a", "libopus", "{out}"]),
    ("webm vorbis", "matroska", "webm", FFMPEG + ["-c:a", "libvorbis", "{out}"]),
    # Written as browsers' recorders write it: no Duration, the segment's size unknown; as a
    # streaming muxer writes it, each cluster's size unknown too; tags after both.
    ("webm live opus", "matroska", "webm", FFMPEG + ["-c:a", "libopus", "-live", "1", "-f",
                                                     "webm", "{out}"]),
    ("webm streamed opus", "matroska", "webm", None),
    ("webm live tagged", "matroska", "webm", None),
    # A recording paused after its third second: the timestamps jump 2 s, every element follows.
    ("mka opus with a gap", "matroska", "mka", FFMPEG + [
        "-af", "asetpts='if(gte(T,3),PTS+2/TB,PTS)'", "-c:a", "libopus", "{out}"]),
    # A downloaded performance: pictures beside the sound, which is all that is read.
    ("mp4 video", "m4a", "mp4", FFMPEG + VIDEO + ["-c:v", "libx264", "-c:a", "aac", "{out}"]),
    ("webm video", "matroska", "webm", FFMPEG + VIDEO + ["-c:v", "libvpx", "-c:a", "libopus",
                                                         "{out}"]),
    # Loud moments through the lossy encoders (loss_makers.LOUD makes their inputs): a float
    # master past full scale with a climax 12.6 dB louder, a take clipped by 40 dB, noise.
    ("mp3 loud master", "mp3", "mp3", LAME),
    ("opus loud master", "ogg", "opus", OPUSENC),
    ("vorbis loud master", "ogg", "ogg", OGGENC),
    ("mp3 clipped take", "mp3", "mp3", LAME),
    ("opus clipped take", "ogg", "opus", OPUSENC),
    ("vorbis clipped take", "ogg", "ogg", OGGENC),
    ("mp3 full-scale noise", "mp3", "mp3", LAME),
    ("opus full-scale noise", "ogg", "opus", OPUSENC),
    ("vorbis full-scale noise", "ogg", "ogg", OGGENC),
    ("mp3 cbr ffmpeg untagged", "mp3", "mp3", FFMPEG + ["-c:a", "libmp3lame", "-b:a", "128k",
                                                        "-write_xing", "0", "-id3v2_version",
                                                        "0", "{out}"]),
    ("adts aac id3v2", "adts", "aac", None),  # the raw stream with a tag in front
    ("latm aac", "latm", "latm", FFMPEG + ["-c:a", "aac", "-b:a", "128k", "-f", "latm",
                                           "{out}"]),
    ("mka opus laced join with a gap", "matroska", "mka", None),
    # GStreamer's muxers: WebM written to be streamed, MP4 in fragments of half a second.
    ("webm gstreamer streamable", "matroska", "webm", GST + [
        "opusenc", "!", "webmmux", "streamable=true", "!", "filesink", "location={out}"]),
    ("m4a gstreamer fragmented", "m4a", "m4a", GST + [
        "avenc_aac", "!", "aacparse", "!", "mp4mux", "fragment-duration=500", "!", "filesink",
        "location={out}"]),
    ("ts aac", "ts", "ts", FFMPEG + ["-c:a", "aac", "-b:a", "128k", "-f", "mpegts", "{out}"]),
    ("ts ac3", "ts", "ts", FFMPEG + ["-c:a", "ac3", "-f", "mpegts", "{out}"]),
    ("ts mp2", "ts", "ts", FFMPEG + ["-c:a", "mp2", "-f", "mpegts", "{out}"]),
    ("hls joined", "ts", "ts", None),
    ("hls joined with a time jump", "ts", "ts", None),
    ("avi", "avi", "avi", FFMPEG + ["{out}"]),  # MP3 in AVI, ffmpeg's default
    ("flv", "flv", "flv", FFMPEG + ["-c:a", "aac", "-b:a", "128k", "{out}"]),
    ("au", "au", "au", SOX + ["{out}"]),
    ("w64", "w64", "w64", SOX + ["{out}"]),
    ("voc", "voc", "voc", SOX + ["{out}"]),
    ("amr-nb", "amr", "amr", SOX + ["-r", "8000", "-c", "1", "-t", "amr-nb", "{out}"]),
    ("ogg speex", "ogg", "spx", FFMPEG + ["-c:a", "libspeex", "-ar", "16000", "-ac", "1",
                                          "-fflags", "+bitexact", "-serial_offset", "{serial}",
                                          "{out}"]),
    ("mp4 flac", "m4a", "mp4", FFMPEG + ["-c:a", "flac", "-strict", "-2", "{out}"]),
    ("mp4 opus", "m4a", "mp4", FFMPEG + ["-c:a", "libopus", "-strict", "-2", "{out}"]),
    ("caf", "caf", "caf", FFMPEG + ["{out}"]),
    ("caf alac", "caf", "caf", FFMPEG + ["-c:a", "alac", "{out}"]),
    # Short loud hits over quiet music (loss_hits.HITS makes their inputs): an encoder's gain
    # leap and overshoot past full scale that are music; and clipped snares for the flips.
    ("mp3 snares over a quiet take", "mp3", "mp3", ["lame", "--quiet", "-b", "128", "{in}",
                                                    "{out}"]),
    ("mp3 abr snares over a quiet take", "mp3", "mp3", ["lame", "--quiet", "--abr", "96",
                                                        "{in}", "{out}"]),
    ("mp3 claps over a quiet take", "mp3", "mp3", LAME),
    ("mp3 float hits past full scale", "mp3", "mp3", FFMPEG + ["-c:a", "libmp3lame", "-q:a",
                                                               "4", "{out}"]),
    ("mp3 clipped snares", "mp3", "mp3", LAME),
]
loss_makers.LOUD.update(loss_hits.HITS)  # their inputs are made as the loud ones' are

EXCERPTS = {"a": ("2", "6"), "b": ("12", "4")}  # start and length in seconds

ID3V1 = b"TAG" + b"A song".ljust(125, b" ")


def apev2_tag():
    """An APEv2 tag with its header, one item and its footer, then an ID3v1 tag."""
    item = struct.pack("<II", 6, 0) + b"Title\0A song"
    part = lambda flags: b"APETAGEX" + struct.pack("<IIII", 2000, len(item) + 32, 1, flags) + \
        bytes(8)
    return part(0xA0000000) + item + part(0x80000000) + ID3V1


# (tagged reader, the reader whose file is tagged, the tag after it)
TAGGED = {"m4a fragmented id3v1": ("m4a fragmented", ID3V1),
          "m4a every frame apev2": ("m4a every frame", apev2_tag())}


# Readers whose file is made from another reader's, and the tools that make it.
DERIVED = {"bw64": ("rf64", []), "webm streamed opus": ("webm live opus", []),
           "webm live tagged": ("webm live opus", []), "wma with a gap": (None, ["ffmpeg"]),
           "adts aac id3v2": ("adts aac", []), "mp3 vbr as .mp3.part": ("mp3 vbr", []),
           "mp3 vbr as .mp3.crdownload": ("mp3 vbr", []), "mp3 vbr as .wav": ("mp3 vbr", []),
           "mp3 vbr under no name": ("mp3 vbr", []),
           "mka opus laced join with a gap": (None, ["opusenc", "mkvmerge"]),
           "hls joined": (None, ["ffmpeg"]), "hls joined with a time jump": (None, ["ffmpeg"])}


def file_name(stem, extension):
    """A file's name of that stem and extension ("" for none)."""
    return "%s.%s" % (stem, extension) if extension else stem


def family_of(reader):
    return next(f for r, f, _, _ in READERS if r == reader)


def writers(reader):
    """The programs that make the reader's file: every one must be on this machine."""
    command = next(c for r, _, _, c in READERS if r == reader)
    if reader in TAGGED:
        return writers(TAGGED[reader][0])
    if reader in DERIVED:
        base, tools = DERIVED[reader]
        return (writers(base) if base else []) + tools
    return ["sox"] + [command[0]]  # sox cuts the excerpts


def make_excerpts(folder):
    demo = os.path.join(folder, "demo")
    subprocess.run(["bash", os.path.join(HERE, "..", "demo", "make_demo.sh"), demo], check=True,
                   stdout=subprocess.DEVNULL)
    paths = {}
    for name, (start, length) in EXCERPTS.items():
        paths[name] = os.path.join(folder, name + ".wav")
        subprocess.run(["sox", "-V1", os.path.join(demo, "demo.wav"), paths[name], "trim", start,
                        length], check=True)
    return paths


def make_gapped_wma(excerpt, out):
    """The excerpt with its sound after 3 s placed 2 s later, as a live recorder writes a
    recording paused; None where an encoder failed."""
    parts = out + ".mka"
    gapped = out + ".gap.mka"
    shift = "setts=ts=if(gte(PTS\\,3/TB)\\,PTS+2/TB\\,PTS)"
    for command in ([a.replace("{in}", excerpt) for a in FFMPEG] + ["-c:a", "libopus", parts],
                    FFMPEG[:-1] + [parts, "-c", "copy", "-bsf:a", shift, gapped],
                    FFMPEG[:-1] + [gapped, "-c:a", "wmav2", "-b:a", "128k", out]):
        if subprocess.run(command, stdout=subprocess.DEVNULL).returncode != 0:
            return None
    return out


def make_source(reader, excerpt, folder, name):
    """The excerpt in the reader's format; None where its encoder failed."""
    family, extension, command = next((f, e, c) for r, f, e, c in READERS if r == reader)
    out = os.path.join(folder, file_name(name, extension))
    if reader in TAGGED:
        untagged, tag = TAGGED[reader]
        made = make_source(untagged, excerpt, folder, name + "-untagged")
        if made is None:
            return None
        open(out, "wb").write(open(made, "rb").read() + tag)
        return out
    if reader == "bw64":
        rf64 = make_source("rf64", excerpt, folder, name + "-rf64")
        if rf64 is None:
            return None
        data = bytearray(open(rf64, "rb").read())
        data[0:4] = b"BW64"
        open(out, "wb").write(data)
        return out
    if reader in ("webm streamed opus", "webm live tagged"):
        live = make_source("webm live opus", excerpt, folder, name + "-live")
        if live is None:
            return None
        data = bytearray(open(live, "rb").read())
        if reader == "webm streamed opus":
            unknown_cluster_sizes(data)
        else:
            data += loss_damage.ape_tag() + loss_damage.id3v1_tag()
        open(out, "wb").write(data)
        return out
    if reader == "wma with a gap":
        return make_gapped_wma(excerpt, out)
    if DERIVED.get(reader, (None,))[0] == "mp3 vbr":
        mp3 = make_source("mp3 vbr", excerpt, folder, name + "-mp3")
        if mp3 is None:
            return None
        open(out, "wb").write(open(mp3, "rb").read())
        return out
    if reader == "adts aac id3v2":
        raw = make_source("adts aac", excerpt, folder, name + "-raw")
        if raw is None:
            return None
        open(out, "wb").write(loss_makers.id3v2_tag() + open(raw, "rb").read())
        return out
    if reader == "mka opus laced join with a gap":
        return loss_makers.laced_opus_join(excerpt, out)
    if reader.startswith("hls joined"):
        return loss_makers.joined_hls(excerpt, out, jump=reader.endswith("jump"))
    loud = next((f for k, f in loss_makers.LOUD.items() if reader.endswith(k)), None)
    if loud:
        # The encoder's input: what a master or a take holds, from the excerpt.
        made_input = os.path.join(folder, name + "-input.wav")
        loud(excerpt, made_input)
        excerpt = made_input
    serial = str(1000 + sorted(EXCERPTS).index(name[:1]))  # A and B of one encoder differ
    made = subprocess.run([a.replace("{in}", excerpt).replace("{out}", out)
                           .replace("{serial}", serial) for a in command],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return out if made.returncode == 0 and os.path.exists(out) else None


def unknown_cluster_sizes(data):
    """Each cluster's size written as unknown, in its own width, as a muxer that never seeks
    back writes it."""
    at = data.find(b"\x1f\x43\xb6\x75")
    while 0 <= at < len(data) - 5:
        at += 4
        width, mask = 1, 0x80
        while width < 8 and not data[at] & mask:
            width, mask = width + 1, mask >> 1
        size = data[at] & (mask - 1)
        for i in range(1, width):
            size = size << 8 | data[at + i]
        data[at] |= mask - 1
        data[at + 1:at + width] = b"\xff" * (width - 1)
        at = data.find(b"\x1f\x43\xb6\x75", at + width + size)
