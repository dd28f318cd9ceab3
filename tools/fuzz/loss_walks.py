"""The walks of the forms that came after the first ones: MPEG-TS packets, LOAS frames, the
chunks of AVI, Wave64 and CAF, FLV tags, AU's and VOC's blocks and AMR frames. Each gives the
byte offsets where a unit begins, as loss_boundaries' walks do."""
import struct

TS_PACKET = 188


def ts_packets(data):
    """Every 188-byte packet that begins with its sync byte."""
    return [at for at in range(0, len(data), TS_PACKET) if data[at] == 0x47]


def ts_header_places(data):
    """(byte, what) of the header fields of the file's packets: each packet's three header
    bytes after the sync (error flag, start flag, PID, scrambling, adaptation and continuity
    counter), and the six bytes of each program clock reference."""
    places = []
    for at in ts_packets(data):
        if at + TS_PACKET > len(data):
            break
        places += [(at + k, "the header of the packet at byte %d" % at) for k in (1, 2, 3)]
        # An adaptation field with a PCR: its length, its flags, then 6 bytes of clock.
        if data[at + 3] & 0x20 and data[at + 4] >= 7 and data[at + 5] & 0x10:
            places += [(at + 6 + k, "the clock reference of the packet at byte %d" % at)
                       for k in range(6)]
    return places


def loas_frames(data):
    """LOAS: an 11-bit sync 0x2B7, then a 13-bit length of what follows the 3-byte header."""
    at, found = 0, [0]
    while at + 3 <= len(data) and data[at] == 0x56 and data[at + 1] & 0xE0 == 0xE0:
        at += 3 + (((data[at + 1] & 0x1F) << 8) | data[at + 2])
        found.append(at)
    return found


def riff_list_chunks(data):
    """RIFF chunks of any form (AVI): each top-level chunk, and each inside a LIST."""
    found, stack = [], [(12, len(data))]
    while stack:
        at, end = stack.pop()
        while at + 8 <= end:
            name, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
            found.append(at)
            if name == b"LIST" and size >= 4:
                stack.append((at + 12, min(end, at + 8 + size)))
            at += 8 + size + (size & 1)
        found.append(at)
    return found


def wave64_chunks(data):
    """Wave64: a 16-byte GUID, an 8-byte size counting the chunk's own header, 8-byte
    alignment."""
    found, at = [], 40
    while at + 24 <= len(data):
        found.append(at)
        size = struct.unpack("<Q", data[at + 16:at + 24])[0]
        if size < 24:
            break
        at += (size + 7) & ~7
    found.append(at)
    return found


def caf_chunks(data):
    """CAF: an 8-byte file header, then chunks of a 4-byte type and an 8-byte size."""
    found, at = [], 8
    while at + 12 <= len(data):
        found.append(at)
        size = struct.unpack(">q", data[at + 4:at + 12])[0]
        if size < 0:
            break  # the data chunk's size may be left unknown: it runs to the end
        at += 12 + size
    return found


def flv_tags(data):
    """FLV: the header, then tags of an 11-byte head with a 24-bit size, each followed by the
    4-byte size of the tag before."""
    if len(data) < 9 or data[:3] != b"FLV":
        return []
    at = struct.unpack(">I", data[5:9])[0] + 4
    found = [at]
    while at + 11 <= len(data):
        at += 11 + struct.unpack(">I", b"\0" + data[at + 1:at + 4])[0] + 4
        found.append(at)
    return found


def au_blocks(data):
    """AU: the header, whose size it names, then block boundaries in its samples."""
    if len(data) < 24 or data[:4] != b".snd":
        return []
    offset, _, encoding, _, channels = struct.unpack(">IIIII", data[4:24])
    width = {1: 1, 2: 1, 3: 2, 4: 3, 5: 4, 6: 4, 7: 8, 27: 1}.get(encoding, 0)
    return [offset] + spread_blocks(offset, len(data) - offset, width * channels)


def voc_blocks(data):
    """VOC: the header names where its first block is; each block a type byte and a 24-bit
    size; type 0 ends the file."""
    if len(data) < 26:
        return []
    at = struct.unpack("<H", data[20:22])[0]
    found = [at]
    while at + 4 <= len(data) and data[at] != 0:
        at += 4 + struct.unpack("<I", data[at + 1:at + 4] + b"\0")[0]
        found.append(at)
    return found


AMR_SIZES = [12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0]  # bytes after the head


def amr_frames(data):
    """AMR-NB storage format: `#!AMR\\n`, then frames of a head byte and the size its mode
    names."""
    at, found = 6, [6]
    while at < len(data):
        at += 1 + AMR_SIZES[(data[at] >> 3) & 0x0F]
        found.append(at)
    return found


def spread_blocks(start, size, block):
    """Ten block boundaries spread over samples of that many bytes a frame."""
    if block <= 0 or size < block:
        return [start]
    count = size // block
    return sorted({start + block * (k * count // 10) for k in range(11)})
