#include "engine/containers/Mp4Track.h"

#include <algorithm>

#include "engine/containers/Mp4Boxes.h"

namespace decodekit {
namespace mp4 {

namespace {

// The timescale of an mdhd box's body (version 1 has 64-bit times before it).
std::uint64_t Timescale(const std::uint8_t* body, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t at = body[0] == 1 ? 20 : 12;
  return size >= at + 4 ? BigEndian(body + at, 4) : 0;
}

void ReadEditList(const std::uint8_t* body, std::size_t size, Track& track) {
  if (size < 8) {
    track.valid = false;
    return;
  }
  const bool wide = body[0] == 1;
  const std::size_t entry = wide ? 20 : 12;
  const std::uint64_t count = BigEndian(body + 4, 4);
  if (count > (size - 8) / entry) {
    track.valid = false;
    return;
  }
  int played_edits = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* e = body + 8 + i * entry;
    const int width = wide ? 8 : 4;
    const std::uint64_t duration = BigEndian(e, width);
    const std::uint64_t media_time = BigEndian(e + width, width);
    const bool empty = wide ? media_time == ~std::uint64_t(0) : media_time == 0xFFFFFFFFu;
    if (empty) continue;  // a delay before the media, no music of its own
    if (++played_edits > 1) {
      track.valid = false;  // pieces played in an order of their own: no measure of ours
      return;
    }
    if ((wide && media_time >> 63) || (!wide && media_time >> 31)) {
      track.valid = false;
      return;
    }
    track.skipped = media_time;
    track.played = duration;
  }
}

// A full box's entry count, where entries of entry_size bytes after header_size fit in it.
bool Entries(const std::uint8_t* body, std::size_t size, std::size_t count_at, std::size_t entry_size,
             std::uint64_t& count) {
  if (size < count_at + 4) return false;
  count = BigEndian(body + count_at, 4);
  return entry_size == 0 || count <= (size - count_at - 4) / entry_size;
}

void ReadSampleTable(const std::uint8_t* data, std::size_t size, Track& track) {
  track.valid &= EachWholeBox(data, size, [&track](const std::uint8_t* type, const std::uint8_t* body, std::size_t length) {
    bool fits = true;
    if (Is(type, "stts")) {
      fits = Entries(body, length, 4, 8, track.stts_entries);
      track.stts = body + 8;
    } else if (Is(type, "stsz")) {
      fits = length >= 12;
      if (fits) {
        track.has_sizes = true;
        track.constant_size = BigEndian(body + 4, 4);
        fits = Entries(body, length, 8, track.constant_size == 0 ? 4 : 0, track.sample_count);
        track.sizes = body + 12;
      }
    } else if (Is(type, "stsc")) {
      fits = Entries(body, length, 4, 12, track.stsc_entries);
      track.stsc = body + 8;
    } else if (Is(type, "stsd")) {
      // Its first sample entry's format, after the version, flags, count and entry's size.
      track.flac = length >= 16 && Is(body + 12, "fLaC");
    } else if (Is(type, "stco") || Is(type, "co64")) {
      track.chunk_width = Is(type, "stco") ? 4 : 8;
      fits = Entries(body, length, 4, std::size_t(track.chunk_width), track.chunk_count);
      track.chunks = body + 8;
    }
    track.valid &= fits;
    return fits;
  });
}

// How many of the table's samples, in decode order, lie in the file, each placed by its
// chunk's offset and the sizes before it in the chunk; whether the first that does not lies
// past the end. Bounded by the chunks and the size table, whatever the counts claim.
std::uint64_t PlacedSamples(const Track& track, std::size_t file_size, bool& past_end) {
  past_end = false;
  if (!track.chunks) return track.sample_count;  // no placing of its own: taken as it counts
  std::uint64_t placed = 0;
  EachChunk(track, [&](std::uint64_t offset, std::uint64_t sample, std::uint64_t in_chunk) {
    const std::uint64_t room = offset > file_size ? 0 : file_size - offset;
    if (track.constant_size > 0) {
      const std::uint64_t fitting = room / track.constant_size;
      if (fitting < in_chunk) {
        past_end = true;
        placed += fitting;
        return false;
      }
      placed += in_chunk;
      return true;
    }
    std::uint64_t used = 0;
    for (std::uint64_t i = 0; i < in_chunk; ++i, ++placed) {
      used += SampleSize(track, placed);
      if (used > room) {
        past_end = true;
        return false;
      }
    }
    return true;
  });
  return placed;
}

}  // namespace

Track ReadTrack(const std::uint8_t* data, std::size_t size) {
  Track track;
  track.valid &= EachWholeBox(data, size, [&track](const std::uint8_t* type, const std::uint8_t* body, std::size_t length) {
    if (Is(type, "tkhd")) {
      const std::size_t at = length > 0 && body[0] == 1 ? 20 : 12;
      if (length >= at + 4) track.id = std::uint32_t(BigEndian(body + at, 4));
    } else if (Is(type, "edts")) {
      track.valid &= EachWholeBox(body, length, [&track](const std::uint8_t* t, const std::uint8_t* b, std::size_t l) {
        if (Is(t, "elst")) ReadEditList(b, l, track);
        return true;
      });
    } else if (Is(type, "mdia")) {
      track.valid &= EachWholeBox(body, length, [&track](const std::uint8_t* t, const std::uint8_t* b, std::size_t l) {
        if (Is(t, "mdhd")) {
          track.timescale = Timescale(b, l);
        } else if (Is(t, "hdlr")) {
          track.sound = l >= 12 && Is(b + 8, "soun");
        } else if (Is(t, "minf")) {
          track.valid &= EachWholeBox(b, l, [&track](const std::uint8_t* mt, const std::uint8_t* mb, std::size_t ml) {
            if (Is(mt, "stbl")) ReadSampleTable(mb, ml, track);
            return true;
          });
        }
        return true;
      });
    }
    return track.valid;
  });
  if (!track.stts || !track.has_sizes) track.valid = false;
  return track;
}

void TallyTable(Track& track, std::size_t file_size) {
  if (!track.valid) return;
  bool past_end = false;
  std::uint64_t placed = PlacedSamples(track, file_size, past_end);
  std::uint64_t left = track.sample_count;
  for (std::uint64_t i = 0; i < track.stts_entries && left > 0; ++i) {
    const std::uint64_t count = std::min(left, BigEndian(track.stts + i * 8, 4));
    const std::uint64_t fitting = std::min(count, placed);
    track.samples.Add(double(count), double(BigEndian(track.stts + i * 8 + 4, 4)), double(fitting));
    left -= count;
    placed -= fitting;
  }
  track.samples.past_end = past_end;
}

double TrackSeconds(const Track& track, double ticks, std::uint64_t movie_timescale) {
  if (!track.valid || track.timescale == 0) return -1;
  double seconds = std::max(0.0, ticks - double(track.skipped)) / double(track.timescale);
  if (track.played > 0 && movie_timescale > 0)
    seconds = std::min(seconds, double(track.played) / double(movie_timescale));
  return seconds;
}

}  // namespace mp4
}  // namespace decodekit
