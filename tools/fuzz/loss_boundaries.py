"""Byte offsets where a format's chunks, pages, frames, blocks or packets begin, found by
walking its own layout. A walk stops where the layout stops making sense; an offset too many
only makes one cut more."""
import re
import struct

import loss_walks


def riff_chunks(data):
    """RIFF, RF64 and BW64: every chunk, and the whole blocks of the data chunk."""
    found, at, block = [12], 12, 0
    while at + 8 <= len(data):
        name = data[at:at + 4]
        size = struct.unpack("<I", data[at + 4:at + 8])[0]
        if name == b"ds64" and size >= 16:
            data_size = struct.unpack("<Q", data[at + 16:at + 24])[0]
        if name == b"fmt " and size >= 14:
            block = struct.unpack("<H", data[at + 20:at + 22])[0]
        if name == b"data":
            if size == 0xFFFFFFFF and data[:4] in (b"RF64", b"BW64"):
                size = data_size
            found += blocks(at + 8, min(size, len(data) - at - 8), block)
        at += 8 + size + (size & 1)
        found.append(at)
    return found


def blocks(start, size, block):
    """Ten block boundaries spread over a data chunk, its first and last block among them."""
    if block <= 0 or size < block:
        return [start]
    count = size // block
    return sorted({start + block * (k * count // 10) for k in range(11)})


def iff_chunks(data):
    """AIFF and AIFC: every chunk, and block boundaries in the sound data."""
    found, at, block = [12], 12, 0
    while at + 8 <= len(data):
        name = data[at:at + 4]
        size = struct.unpack(">I", data[at + 4:at + 8])[0]
        if name == b"COMM" and size >= 8:
            channels, _, bits = struct.unpack(">HIH", data[at + 8:at + 16])
            block = channels * ((bits + 7) // 8)
        if name == b"SSND":
            found += blocks(at + 16, min(size - 8, len(data) - at - 16), block)
        at += 8 + size + (size & 1)
        found.append(at)
    return found


def flac_frames(data, at=4):
    """Native FLAC: the metadata blocks, then every frame sync after them."""
    found = []
    while at + 4 <= len(data):
        header = data[at]
        at += 4 + struct.unpack(">I", b"\0" + data[at + 1:at + 4])[0]
        found.append(at)
        if header & 0x80:
            break
    found += [at + m.start() for m in re.finditer(rb"\xff[\xf8\xf9]", data[at:])]
    return found


def ogg_pages(data):
    found, at = [], 0
    while at + 27 <= len(data) and data[at:at + 4] == b"OggS":
        count = data[at + 26]
        at += 27 + count + sum(data[at + 27:at + 27 + count])
        found.append(min(at, len(data)))
    return found


MP3_RATES = {3: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
             2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
MP3_FREQUENCIES = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}


def mp3_frames(data):
    """Layer III frames, after an ID3v2 tag."""
    at = 0
    if data[:3] == b"ID3" and len(data) >= 10:
        at = 10 + ((data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9])
    found = [at]
    while at + 4 <= len(data) and data[at] == 0xFF and data[at + 1] & 0xE0 == 0xE0:
        version, rate, frequency = (data[at + 1] >> 3) & 3, data[at + 2] >> 4, (data[at + 2] >> 2) & 3
        if version == 1 or rate in (0, 15) or frequency == 3 or (data[at + 1] >> 1) & 3 != 1:
            break
        bitrate = MP3_RATES[3 if version == 3 else 2][rate] * 1000
        size = (144 if version == 3 else 72) * bitrate // MP3_FREQUENCIES[version][frequency]
        at += size + ((data[at + 2] >> 1) & 1)
        found.append(at)
    return found


def mpeg_frames(data):
    """MPEG 1 layer II frames (MP2), as ffmpeg writes them."""
    at, found = 0, [0]
    while at + 4 <= len(data) and data[at] == 0xFF and data[at + 1] & 0xFE == 0xFC:
        rate, frequency = data[at + 2] >> 4, (data[at + 2] >> 2) & 3
        if rate in (0, 15) or frequency == 3:
            break
        kbps = [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384][rate]
        at += 144 * kbps * 1000 // [44100, 48000, 32000][frequency] + ((data[at + 2] >> 1) & 1)
        found.append(at)
    return found


def adts_frames(data):
    """ADTS frames: each header's 13-bit length, after an ID3v2 tag."""
    at = 0
    if data[:3] == b"ID3" and len(data) >= 10:
        at = 10 + ((data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9])
    found = [at]
    while at + 7 <= len(data) and data[at] == 0xFF and data[at + 1] & 0xF6 == 0xF0:
        size = ((data[at + 3] & 3) << 11) | (data[at + 4] << 3) | (data[at + 5] >> 5)
        if size < 7:
            break
        at += size
        found.append(at)
    return found


def ac3_frames(data):
    """AC-3 frames: 1536 samples each at the rate and bit rate their header names."""
    at, found = 0, [0]
    while at + 6 <= len(data) and data[at:at + 2] == b"\x0b\x77":
        frequency, code = data[at + 4] >> 6, data[at + 4] & 0x3F
        if frequency == 3 or code >= 38:
            break
        kbps = [32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512,
                576, 640][code // 2]
        words = [kbps * 2, kbps * 320 // 147 + (code & 1), kbps * 3][frequency]
        at += 2 * words
        found.append(at)
    return found


def wavpack_blocks(data):
    found, at = [], 0
    while at + 8 <= len(data) and data[at:at + 4] == b"wvpk":
        at += 8 + struct.unpack("<I", data[at + 4:at + 8])[0]
        found.append(at)
    return found


def musepack_packets(data):
    """SV8: a two-letter key and a size of seven bits a byte that counts key and size."""
    found, at = [4], 4
    while at + 3 <= len(data) and data[at:at + 2].isalpha():
        size, i = 0, at + 2
        while i < len(data):
            size = (size << 7) | (data[i] & 0x7F)
            i += 1
            if not data[i - 1] & 0x80:
                break
        if size < 3:
            break
        at += size
        found.append(at)
    return found


def mp4_atoms(data, start=0, end=None):
    """Top-level atoms, and the atoms inside moov."""
    end = len(data) if end is None else end
    found, at = [], start
    while at + 8 <= end:
        size, name = struct.unpack(">I4s", data[at:at + 8])
        if size == 1 and at + 16 <= end:
            size = struct.unpack(">Q", data[at + 8:at + 16])[0]
        if size < 8:
            break
        if name in (b"moov", b"trak", b"mdia", b"minf", b"stbl"):
            found += mp4_atoms(data, at + 8, min(at + size, end))
        at += size
        found.append(at)
    return found


def asf_packets(data):
    """The header object's end, then every data packet (all of the size its file properties
    give)."""
    if len(data) < 30:
        return []
    header = struct.unpack("<Q", data[16:24])[0]
    found = [header]
    properties = data.find(bytes.fromhex("a1dcab8c47a9cf118ee400c00c205365"), 0, header)
    if properties < 0 or properties + 104 > len(data):
        return found
    packet = struct.unpack("<I", data[properties + 92:properties + 96])[0]
    at = header + 50  # the data object's own fields
    while packet > 0 and at < len(data):
        found.append(at)
        at += packet
    return found


def ebml_number(data, at, keep_marker=False):
    first = data[at]
    length = 1
    while length <= 8 and not first & (0x80 >> (length - 1)):
        length += 1
    value = first if keep_marker else first & ((0x80 >> (length - 1)) - 1)
    for i in range(1, length):
        value = value << 8 | data[at + i]
    return value, length


def matroska_elements(data):
    """Where each element of the segment begins, and each block of its clusters."""
    found, at, end = [], 0, len(data)
    depth_ids = (0x18538067, 0x1F43B675)  # the segment and its clusters are walked into
    stack = []
    while at + 2 <= end:
        try:
            ident, id_length = ebml_number(data, at, keep_marker=True)
            size, size_length = ebml_number(data, at + id_length)
        except IndexError:
            break
        if id_length > 4 or size_length > 8:
            break
        found.append(at)
        body = at + id_length + size_length
        unknown = size == (1 << (7 * size_length)) - 1
        if ident in depth_ids:
            at = body
            continue
        if unknown:
            break
        at = body + size
    return found


# What begins at each offset, for the recipes.
UNITS = {"wav": "chunk or block", "aiff": "chunk or block", "flac": "frame", "ogg": "page",
         "mp3": "frame", "wavpack": "block", "musepack": "packet", "m4a": "atom",
         "asf": "packet", "matroska": "element", "adts": "frame", "ac3": "frame",
         "mpeg": "frame", "ts": "packet", "latm": "frame", "avi": "chunk", "w64": "chunk",
         "caf": "chunk", "flv": "tag", "au": "block", "voc": "block", "amr": "frame"}


def boundaries(family, data):
    walk = {"wav": riff_chunks, "aiff": iff_chunks, "flac": flac_frames, "ogg": ogg_pages,
            "mp3": mp3_frames, "wavpack": wavpack_blocks, "musepack": musepack_packets,
            "m4a": mp4_atoms, "asf": asf_packets, "matroska": matroska_elements,
            "adts": adts_frames, "ac3": ac3_frames, "mpeg": mpeg_frames,
            "ts": loss_walks.ts_packets, "latm": loss_walks.loas_frames,
            "avi": loss_walks.riff_list_chunks, "w64": loss_walks.wave64_chunks,
            "caf": loss_walks.caf_chunks, "flv": loss_walks.flv_tags,
            "au": loss_walks.au_blocks, "voc": loss_walks.voc_blocks,
            "amr": loss_walks.amr_frames}[family]
    return sorted({b for b in walk(data) if 0 < b < len(data)})
