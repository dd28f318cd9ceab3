#include "engine/decodekit/Mp4Length.h"

#include <algorithm>
#include <cstring>

namespace decodekit {

namespace {

std::uint64_t BigEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

bool Is(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Calls visit(type, body, body_size) for each box in the size bytes from data on, until it
// returns false; false when a box does not fit in them (a file cut, or sizes damaged).
template <class Visit>
bool EachBox(const std::uint8_t* data, std::size_t size, Visit&& visit) {
  std::size_t at = 0;
  while (size - at >= 8) {
    std::uint64_t length = BigEndian(data + at, 4);
    std::size_t header = 8;
    if (length == 1) {
      if (size - at < 16) return false;
      length = BigEndian(data + at + 8, 8);
      header = 16;
    } else if (length == 0) {
      length = size - at;  // to the end of its parent
    }
    if (length < header || length > size - at) return false;
    if (!visit(data + at + 4, data + at + header, std::size_t(length) - header)) return true;
    at += std::size_t(length);
  }
  return true;
}

// The timescale of an mvhd or mdhd box's body (version 1 has 64-bit times before it).
std::uint64_t Timescale(const std::uint8_t* body, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t at = body[0] == 1 ? 20 : 12;
  return size >= at + 4 ? BigEndian(body + at, 4) : 0;
}

struct Track {
  bool sound = false;
  bool valid = true;  // every box it needs was read
  std::uint64_t timescale = 0;
  const std::uint8_t* stts = nullptr;
  std::size_t stts_size = 0;
  bool has_sizes = false;
  std::uint64_t sample_count = 0;  // by stsz
  std::uint64_t skipped = 0;       // media ticks the edit list skips in front
  std::uint64_t played = 0;        // movie ticks it plays; 0 where it gives none
};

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

void ReadSampleTable(const std::uint8_t* data, std::size_t size, Track& track) {
  track.valid &= EachBox(data, size, [&track](const std::uint8_t* type, const std::uint8_t* body, std::size_t length) {
    if (Is(type, "stts")) {
      if (length < 8 || BigEndian(body + 4, 4) > (length - 8) / 8) {
        track.valid = false;
        return false;
      }
      track.stts = body;
      track.stts_size = length;
    } else if (Is(type, "stsz")) {
      if (length < 12) {
        track.valid = false;
        return false;
      }
      track.has_sizes = true;
      track.sample_count = BigEndian(body + 8, 4);
      if (BigEndian(body + 4, 4) == 0 && track.sample_count > (length - 12) / 4) {
        track.valid = false;
        return false;
      }
    }
    return true;
  });
}

Track ReadTrack(const std::uint8_t* data, std::size_t size) {
  Track track;
  track.valid &= EachBox(data, size, [&track](const std::uint8_t* type, const std::uint8_t* body, std::size_t length) {
    if (Is(type, "edts")) {
      track.valid &= EachBox(body, length, [&track](const std::uint8_t* t, const std::uint8_t* b, std::size_t l) {
        if (Is(t, "elst")) ReadEditList(b, l, track);
        return true;
      });
    } else if (Is(type, "mdia")) {
      track.valid &= EachBox(body, length, [&track](const std::uint8_t* t, const std::uint8_t* b, std::size_t l) {
        if (Is(t, "mdhd")) {
          track.timescale = Timescale(b, l);
        } else if (Is(t, "hdlr")) {
          track.sound = l >= 12 && Is(b + 8, "soun");
        } else if (Is(t, "minf")) {
          track.valid &= EachBox(b, l, [&track](const std::uint8_t* mt, const std::uint8_t* mb, std::size_t ml) {
            if (Is(mt, "stbl")) ReadSampleTable(mb, ml, track);
            return true;
          });
        }
        return true;
      });
    }
    return track.valid;
  });
  return track;
}

// The seconds a sound track holds, or -1 where its tables give no measure.
double TrackSeconds(const Track& track, std::uint64_t movie_timescale) {
  if (!track.valid || track.timescale == 0 || !track.stts || !track.has_sizes) return -1;
  // Ticks as doubles: a hostile table of 2^32 entries of 2^32 ticks passes any integer.
  double ticks = 0;
  double last = 0;
  std::uint64_t left = track.sample_count;
  const std::uint64_t entries = BigEndian(track.stts + 4, 4);
  for (std::uint64_t i = 0; i < entries && left > 0; ++i) {
    const std::uint64_t count = std::min(left, BigEndian(track.stts + 8 + i * 8, 4));
    const double delta = double(BigEndian(track.stts + 12 + i * 8, 4));
    ticks += double(count) * delta;
    if (count > 0) last = delta;
    left -= count;
  }
  // The platform's decoders trim up to most of the last frame (more than a tenth of a
  // second at the lowest AAC rates): it is not counted.
  ticks -= last;
  double seconds = std::max(0.0, ticks - double(track.skipped)) / double(track.timescale);
  if (track.played > 0 && movie_timescale > 0)
    seconds = std::min(seconds, double(track.played) / double(movie_timescale));
  return seconds;
}

}  // namespace

bool IsMp4File(const std::uint8_t* data, std::size_t size) {
  return size >= 8 && Is(data + 4, "ftyp");
}

double Mp4HeldSeconds(const std::uint8_t* data, std::size_t size) {
  if (!IsMp4File(data, size)) return -1;
  const std::uint8_t* moov = nullptr;
  std::size_t moov_size = 0;
  bool fragmented = false;
  const bool whole = EachBox(data, size, [&](const std::uint8_t* type, const std::uint8_t* body, std::size_t length) {
    if (Is(type, "moov") && !moov) {
      moov = body;
      moov_size = length;
    }
    if (Is(type, "moof")) fragmented = true;
    return true;
  });
  if (!whole || !moov || fragmented) return -1;
  std::uint64_t movie_timescale = 0;
  double least = -1;
  bool measured = true;
  const bool read = EachBox(moov, moov_size, [&](const std::uint8_t* type, const std::uint8_t* body, std::size_t length) {
    if (Is(type, "mvhd")) {
      movie_timescale = Timescale(body, length);
    } else if (Is(type, "mvex")) {
      measured = false;  // its samples lie in fragments
    } else if (Is(type, "trak")) {
      const Track track = ReadTrack(body, length);
      if (!track.sound) return true;
      // The movie header stands before its tracks; a track before it is measured without
      // its edit list's bound.
      const double seconds = TrackSeconds(track, movie_timescale);
      if (seconds < 0) measured = false;
      else least = least < 0 ? seconds : std::min(least, seconds);
    }
    return measured;
  });
  return read && measured ? least : -1;
}

}  // namespace decodekit
