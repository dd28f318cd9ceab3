"""The damage real files meet, each kind a function of the file's bytes, the offsets where its
chunks, pages or frames begin, and a seeded random source, giving the damaged bytes and a
recipe that says what was done, or None for both where the kind is of another format. Joins
are made by the runner, which holds the other files."""
import struct

import loss_walks


def spread(points, count, rng):
    """count of the points, spread over them: the first and last among them."""
    points = sorted(points)
    if len(points) <= count:
        return points
    if count == 1:
        return [rng.choice(points)]
    return sorted({points[k * (len(points) - 1) // (count - 1)] for k in range(count)})


def cut_random(data, bounds, rng):
    at = rng.randrange(len(data) // 20, len(data))
    return data[:at], "cut after byte %d of %d" % (at, len(data))


def flip_one(data, bounds, rng):
    at, bit = rng.randrange(len(data)), rng.randrange(8)
    damaged = bytearray(data)
    damaged[at] ^= 1 << bit
    return bytes(damaged), "bit %d of byte %d flipped" % (bit, at)


def flip_several(data, bounds, rng):
    damaged = bytearray(data)
    places = sorted(rng.randrange(len(data)) for _ in range(5))
    for at in places:
        damaged[at] ^= 1 << rng.randrange(8)
    return bytes(damaged), "a bit flipped in each of bytes %s" % ", ".join(map(str, places))


def zeroed(low, high):
    def hole(data, bounds, rng):
        size = min(rng.randint(low, high), len(data) // 3)
        at = rng.randrange(len(data) // 20, len(data) - size)
        return data[:at] + bytes(size) + data[at + size:], \
            "%d bytes zeroed from byte %d" % (size, at)
    return hole


def removed(low, high):
    def gap(data, bounds, rng):
        size = min(rng.randint(low, high), len(data) // 3)
        at = rng.randrange(len(data) // 20, len(data) - size)
        return data[:at] + data[at + size:], "%d bytes from byte %d removed" % (size, at)
    return gap


def run_span(data, bounds, rng):
    """A run of 1-32 KB: between two chunk, page or frame starts where the file has them
    (every other time), else anywhere after its first twentieth."""
    inner = [b for b in bounds if len(data) // 20 <= b < len(data)]
    if len(inner) >= 3 and rng.random() < 0.5:
        first = rng.randrange(len(inner) - 1)
        last = min(len(inner) - 1, first + rng.randint(1, 8))
        return inner[first], inner[last]
    size = min(rng.randint(1024, 32768), len(data) // 4)
    at = rng.randrange(len(data) // 20, len(data) - 2 * size)
    return at, at + size


def repeat(data, bounds, rng):
    a, b = run_span(data, bounds, rng)
    return data[:b] + data[a:b] + data[b:], "bytes %d-%d written twice" % (a, b)


def swap(data, bounds, rng):
    a, b = run_span(data, bounds, rng)
    c = min(len(data), b + (b - a))
    return data[:a] + data[b:c] + data[a:b] + data[c:], \
        "bytes %d-%d and %d-%d swapped" % (a, b, b, c)


def head_zeroed(data, bounds, rng):
    """A unit's head and what follows it zeroed, where a walk finds its sizes: a cluster's, a
    fragment's, a packet's."""
    inner = [b for b in bounds if len(data) // 20 <= b < len(data) - 64] or [len(data) // 2]
    at, size = rng.choice(inner), rng.choice([4, 16, 64])
    return data[:at] + bytes(size) + data[at + size:], \
        "%d bytes zeroed from byte %d, where a unit begins" % (size, at)


def stray(data, bounds, rng):
    size = rng.choice([3, 7, 300, 4000])
    tail = bytes(rng.randrange(256) for _ in range(size))
    return data + tail, "%d random bytes after the end" % size


def wavpack_first_header(data, bounds, rng):
    """Zeros over the start of a WavPack file's first block: its `wvpk`, its header, its first
    4 KiB or the whole block."""
    if len(data) < 32 or data[:4] != b"wvpk":
        return None, None
    block = min(len(data), 8 + struct.unpack("<I", data[4:8])[0])
    name, size = rng.choice([("wvpk", 4), ("header", 32), ("first 4 KiB", 4096),
                             ("whole block", block)])
    size = min(size, block)
    return bytes(size) + data[size:], "the first block's %s zeroed (%d of its %d bytes)" % (
        name, size, block)


def ogg_pages(data):
    """(start, header length, length) of each page, walked by the segment tables."""
    pages, at = [], 0
    while at + 27 <= len(data) and data[at:at + 4] == b"OggS":
        header = 27 + data[at + 26]
        length = header + sum(data[at + 27:at + header])
        pages.append((at, header, length))
        at += length
    return pages


def ogg_before_last(data, bounds, rng):
    """Bytes removed from the middle of the body of an Ogg file's page before the last: fewer
    than the last page holds, or more, so that the page runs past the file's end."""
    pages = ogg_pages(data)
    if len(pages) < 3:
        return None, None
    at, header, length = pages[-2]
    body = length - header
    if body < 200:
        return None, None
    size = rng.randint(100, body - 50)
    start = at + header + (body - size) // 2
    return data[:start] + data[start + size:], \
        "%d bytes removed from byte %d, in the body of the page before the last (%d bytes; " \
        "the last %d)" % (size, start, length, pages[-1][2])


MP3_SIDE_INFO = {3: (9, 5, 3, 59, 2), 2: (8, 1, 2, 63, 1), 0: (8, 1, 2, 63, 1)}
# (MPEG version: main_data_begin bits, private bits mono and stereo, bits of each granule's
# channel, granules); global_gain lies 21 bits into each granule's channel.


def mp3_gain_places(data, at):
    """The bit offsets of global_gain in the Layer III frame at byte at, or []."""
    if at + 4 > len(data) or data[at] != 0xFF or data[at + 1] & 0xE0 != 0xE0:
        return []
    version = (data[at + 1] >> 3) & 3
    if version == 1 or (data[at + 1] >> 1) & 3 != 1:
        return []
    begin_bits, mono_private, stereo_private, granule_bits, granules = MP3_SIDE_INFO[version]
    channels = 1 if data[at + 3] >> 6 == 3 else 2
    start = 8 * (at + 4 + (0 if data[at + 1] & 1 else 2))
    start += begin_bits + (mono_private if channels == 1 else stereo_private)
    if version == 3:
        start += 4 * channels  # scfsi
    places = [start + granule_bits * k + 21 for k in range(granules * channels)]
    return places if (places[-1] + 8) // 8 < len(data) else []


def set_bits(data, bit, width, value):
    for k in range(width):
        at, shift = (bit + k) // 8, 7 - (bit + k) % 8
        data[at] = (data[at] & ~(1 << shift)) | (((value >> (width - 1 - k)) & 1) << shift)


def gain_raised(data, bounds, rng):
    """One granule's global gain of one MP3 frame set to its top, as a flip of its high bits
    leaves it: the frame decodes as a burst far past full scale. None, None for other formats."""
    frames = [(at, places) for at in bounds if len(data) // 20 <= at < len(data) * 19 // 20
              for places in [mp3_gain_places(data, at)] if places]
    if not frames:
        return None, None
    at, places = rng.choice(frames)
    which = rng.randrange(len(places))
    damaged = bytearray(data)
    set_bits(damaged, places[which], 8, 255)
    return bytes(damaged), "global gain of granule channel %d of the frame at byte %d set " \
        "to 255" % (which, at)


BLOCK_OF_DOWNLOAD = 16384  # the piece size download managers and torrent clients write by


def aligned_points(data):
    """Offsets after the file's first twentieth where a 16 KiB piece of a download begins."""
    first = max(1, -(-(len(data) // 20) // BLOCK_OF_DOWNLOAD))
    return list(range(first * BLOCK_OF_DOWNLOAD, len(data), BLOCK_OF_DOWNLOAD))


def preallocated(data, bounds, rng):
    """An incomplete download in a file made at its full size: zeros from a point to the end,
    at a random byte, where a 16 KiB piece begins, or 1-3 bytes after a unit the walk finds
    begins (a frame's header begun and left unfinished: a piece boundary falls there now and
    then)."""
    points = aligned_points(data)
    starts = [b for b in bounds if len(data) // 20 <= b < len(data) - 3]
    choice = rng.random()
    if points and choice < 1 / 3:
        at, where = rng.choice(points), " (a 16 KiB boundary)"
    elif starts and choice < 2 / 3:
        start, into = rng.choice(starts), rng.randint(1, 3)
        at, where = start + into, " (%d bytes into the unit at byte %d)" % (into, start)
    else:
        at, where = rng.randrange(len(data) // 20, len(data)), ""
    return data[:at] + bytes(len(data) - at), \
        "zeros from byte %d%s to the end, the file's %d bytes kept" % (at, where, len(data))


def resumed(data, bounds, rng):
    """A download cut where a 16 KiB piece begins and resumed at the wrong offset: the rest
    from 1-64 KiB before the cut (a range written twice) or after it (a range missing)."""
    points = [p for p in aligned_points(data) if p < len(data) - 2048]
    if not points:
        return None, None
    at = rng.choice(points)
    if rng.random() < 0.5:
        size = min(rng.randint(1024, 65536), at)
        return data[:at] + data[at - size:], \
            "cut at byte %d of %d, resumed from byte %d: %d bytes written twice" % (
                at, len(data), at - size, size)
    size = min(rng.randint(1024, 65536), (len(data) - at) // 2)
    return data[:at] + data[at + size:], \
        "cut at byte %d of %d, resumed from byte %d: %d bytes missing" % (
            at, len(data), at + size, size)


def missing_pieces(data, bounds, rng):
    """Pieces of a download that never came, left as zeros in a file made at its full size:
    one 16 KiB piece, or every third from one of the first three."""
    points = [p for p in aligned_points(data) if p + BLOCK_OF_DOWNLOAD <= len(data)]
    if not points:
        return None, None
    damaged = bytearray(data)
    if len(points) < 3 or rng.random() < 0.5:
        pieces, what = [rng.choice(points)], "one 16 KiB piece zeroed"
    else:
        pieces = points[rng.randrange(3)::3]
        what = "every third 16 KiB piece zeroed (%d pieces)" % len(pieces)
    for at in pieces:
        damaged[at:at + BLOCK_OF_DOWNLOAD] = bytes(BLOCK_OF_DOWNLOAD)
    return bytes(damaged), "%s, from byte %d of %d" % (what, pieces[0], len(data))


def middle_range(data, rng):
    """(start, size) of 16 or 64 KiB (less in a small file) from a 16 KiB piece's start in the
    middle third, or None where the file has no room for it."""
    size = rng.choice([BLOCK_OF_DOWNLOAD, 4 * BLOCK_OF_DOWNLOAD])
    while size > len(data) // 4 and size > BLOCK_OF_DOWNLOAD:
        size //= 4
    if size > len(data) // 3:
        return None
    points = [p for p in range(0, len(data), BLOCK_OF_DOWNLOAD)
              if len(data) * 35 // 100 <= p <= len(data) * 65 // 100 - size]
    at = rng.choice(points) if points else (len(data) - size) // 2
    return at, size


def middle_missing(data, bounds, rng):
    found = middle_range(data, rng)
    if not found:
        return None, None
    at, size = found
    return data[:at] + data[at + size:], "%d bytes missing from byte %d of %d" % (
        size, at, len(data))


def middle_twice(data, bounds, rng):
    found = middle_range(data, rng)
    if not found:
        return None, None
    at, size = found
    return data[:at + size] + data[at:], "bytes %d-%d of %d written twice" % (
        at, at + size, len(data))


def middle_zeroed(data, bounds, rng):
    found = middle_range(data, rng)
    if not found:
        return None, None
    at, size = found
    return data[:at] + bytes(size) + data[at + size:], "%d bytes zeroed from byte %d of %d" % (
        size, at, len(data))


def header_bit(data, bounds, rng):
    """A flipped bit in a container's own fields, not in the media: in a transport stream a
    packet header's or a clock reference's; elsewhere in the first 12 bytes of a unit the walk
    finds (its size, its type, its flags), after the file's first twentieth."""
    if data[:1] == b"\x47" and len(data) >= 2 * loss_walks.TS_PACKET and \
            data[loss_walks.TS_PACKET] == 0x47:
        places = [p for p in loss_walks.ts_header_places(data) if p[0] >= len(data) // 20]
    else:
        places = [(b + k, "the head of the unit at byte %d" % b) for b in bounds
                  if len(data) // 20 <= b < len(data) - 12 for k in range(12)]
    if not places:
        return None, None
    at, where = rng.choice(places)
    bit = rng.randrange(8)
    damaged = bytearray(data)
    damaged[at] ^= 1 << bit
    return bytes(damaged), "bit %d of byte %d flipped, in %s" % (bit, at, where)


ERROR_PAGES = [
    ("504 Gateway Time-out", "The server upstream did not answer in time."),
    ("502 Bad Gateway", "The server upstream sent an answer that could not be read."),
    ("503 Service Unavailable", "The server is busy. Please try again in a few minutes."),
]


def error_page(data, bounds, rng):
    """A proxy's or server's error page after a cut, as a download that failed mid-way ends."""
    at = rng.randrange(len(data) // 20, len(data))
    title, text = rng.choice(ERROR_PAGES)
    page = ("<html>\r\n<head><title>%s</title></head>\r\n<body>\r\n<h1>%s</h1>\r\n"
            "<p>%s</p>\r\n<p>The address asked for was not sent whole. If the problem goes on, "
            "tell the site's keeper the time it happened.</p>\r\n<hr>\r\n"
            "<address>caching proxy at the edge</address>\r\n</body>\r\n</html>\r\n" % (
                title, title, text)).encode("ascii")
    return data[:at] + page, "cut after byte %d of %d, then a %d-byte \"%s\" page" % (
        at, len(data), len(page), title)


def id3v1_tag():
    """As `printf 'TAG%-125s' 'A song'` writes it."""
    return b"TAG" + b"A song".ljust(125)


def extended_id3v1_tag():
    """The 227-byte extended tag (`TAG+`) taggers put before an ID3v1 tag: longer title,
    artist and album, a speed, a genre and start and end times, its text padded with
    spaces."""
    tag = b"TAG+" + b"A song".ljust(60) + b"Someone".ljust(60) + b"An album".ljust(60) + \
        b"\0" + b"Piano".ljust(30) + b"000:00" + b"003:30"
    assert len(tag) == 227
    return tag


def ape_tag():
    """An APEv2 tag of one item: a header, the item, a footer."""
    item = struct.pack("<II", 6, 0) + b"Title\0" + b"A song"
    size = len(item) + 32  # the item and the footer

    def frame(flags):
        return b"APETAGEX" + struct.pack("<IIII", 2000, size, 1, flags) + bytes(8)
    has_header, is_header = 1 << 31, 1 << 29
    return frame(has_header | is_header) + item + frame(has_header)


def copy_tails(length):
    """(name, bytes) of what copies and taggers leave after a whole file of that many bytes:
    zeros to the end of a 32 or a 64 KiB block (cards' clusters, disc images and recovery
    tools round a copy up; none where it ends on one), an extended tag and an ID3v1 tag, an
    ID3v1 tag after zeros."""
    found = [("zeros to a %d KiB block" % block, bytes(-length % (block * 1024)))
             for block in (32, 64) if length % (block * 1024)]
    return found + [("TAG+ and ID3v1", extended_id3v1_tag() + id3v1_tag()),
                    ("ID3v1 after 12 KiB of zeros", bytes(12 * 1024) + id3v1_tag())]


def copy_tail(data, bounds, rng):
    name, tail = rng.choice(copy_tails(len(data)))
    return data + tail, "%s (%d bytes) after the end" % (name, len(tail))


def tags(data, bounds, rng):
    """Tags that taggers append after a whole file: ID3v1, APEv2, or APEv2 then ID3v1."""
    name, tail = rng.choice([("an ID3v1 tag", id3v1_tag()), ("an APEv2 tag", ape_tag()),
                             ("an APEv2 tag and an ID3v1 tag", ape_tag() + id3v1_tag())])
    return data + tail, "%s (%d bytes) after the end" % (name, len(tail))


# Kinds whose files still hold all their music: a run told damaged is a false alarm.
NOTHING_LOST = {"tags after the end", "a copy's or tagger's tail"}

# (kind, function, variants in the quick set, in the full set). The cuts at boundaries are
# made by the runner from the walk's offsets.
KINDS = [
    ("cut at random", cut_random, 2, 12),
    ("cut at a boundary", None, 3, 24),
    ("one bit flipped", flip_one, 2, 16),
    ("five bits flipped", flip_several, 2, 16),
    ("hole of a few bytes", zeroed(2, 16), 1, 8),
    ("hole of tens of KB", zeroed(10000, 40000), 1, 8),
    ("a few bytes removed", removed(2, 16), 1, 8),
    ("tens of KB removed", removed(10000, 40000), 1, 8),
    ("run repeated", repeat, 1, 8),
    ("runs swapped", swap, 1, 8),
    ("joined, same format", None, 1, 2),
    ("joined, then cut", None, 1, 4),
    ("joined, other format", None, 1, 6),
    ("stray bytes after the end", stray, 1, 4),
    ("first WavPack header zeroed", wavpack_first_header, 1, 8),
    ("removed from the Ogg page before the last", ogg_before_last, 1, 8),
    ("a unit's head zeroed", head_zeroed, 2, 8),
    ("a frame's gain raised", gain_raised, 1, 4),
    ("preallocated, zeros to the end", preallocated, 1, 6),
    ("resumed at the wrong offset", resumed, 1, 6),
    ("error page after a cut", error_page, 1, 4),
    ("tags after the end", tags, 1, 6),
    ("a copy's or tagger's tail", copy_tail, 1, 4),
    ("missing pieces", missing_pieces, 1, 6),
    ("a range missing in the middle", middle_missing, 1, 4),
    ("a range written twice in the middle", middle_twice, 1, 4),
    ("a range zeroed in the middle", middle_zeroed, 1, 4),
    ("a header field's bit flipped", header_bit, 1, 12),
]
