#include "engine/containers/Mp4Fragments.h"

#include <algorithm>
#include <limits>

#include "engine/containers/Mp4Boxes.h"

namespace decodekit {
namespace mp4 {

namespace {

constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();

// Offsets past what 64 bits hold are past any file.
std::uint64_t Plus(std::uint64_t a, std::uint64_t b) { return a > kNowhere - b ? kNowhere : a + b; }

Track* TrackOf(std::vector<Track>& tracks, std::uint64_t id) {
  for (Track& track : tracks)
    if (track.id == id) return &track;
  return nullptr;
}

// A track fragment's header: its track and the defaults its runs take.
struct FragmentHeader {
  Track* track = nullptr;
  std::uint64_t base = 0;
  std::uint64_t duration = 0;
  std::uint64_t size = 0;
};

bool ReadFragmentHeader(const std::uint8_t* body, std::size_t size, std::uint64_t moof_at, std::uint64_t next_data,
                        std::vector<Track>& tracks, FragmentHeader& header) {
  if (size < 8) return false;
  const std::uint64_t flags = BigEndian(body, 4) & 0xFFFFFF;
  header.track = TrackOf(tracks, BigEndian(body + 4, 4));
  if (!header.track) return false;
  std::size_t at = 8;
  const auto field = [&](std::uint64_t flag, int width, std::uint64_t& value) {
    if (!(flags & flag)) return true;
    if (size - at < std::size_t(width)) return false;
    value = BigEndian(body + at, width);
    at += std::size_t(width);
    return true;
  };
  // Without a base of its own, its data follows the fragment before it, or the moof box
  // where that box is said to be the base.
  header.base = flags & 0x20000 ? moof_at : next_data;
  header.duration = header.track->default_duration;
  header.size = header.track->default_size;
  std::uint64_t description = 0;
  std::uint64_t sample_flags = 0;
  return field(0x1, 8, header.base) && field(0x2, 4, description) && field(0x8, 4, header.duration) &&
         field(0x10, 4, header.size) && field(0x20, 4, sample_flags);
}

// A sound sample lasts as long as those around it, the last of a track a little less: one
// that lasts more than this many times its neighbours has a damaged duration.
constexpr double kMostStepsOfANeighbour = 8;

// The duration of sample i of a run whose durations are duration(i), count of them, after a
// sample of before ticks (0 where none came before): a damaged one is taken as its longer
// neighbour's, and never hours of music from one field.
template <class Duration>
double SoundDuration(const Duration& duration, std::uint64_t i, std::uint64_t count, double before) {
  const double own = double(duration(i));
  const double after = i + 1 < count ? double(duration(i + 1)) : 0;
  const double neighbour = std::max(before, after);
  return neighbour > 0 && own > kMostStepsOfANeighbour * neighbour ? neighbour : own;
}

// Adds a trun box's samples to its track; at is where its data starts without an offset of
// its own, and becomes where the run's data ends.
bool TallyRun(const std::uint8_t* body, std::size_t size, const FragmentHeader& header, const ByteSource& file,
              std::uint64_t& at) {
  const std::uint64_t file_size = file.Size();
  if (size < 8) return false;
  const std::uint64_t flags = BigEndian(body, 4) & 0xFFFFFF;
  const std::uint64_t count = BigEndian(body + 4, 4);
  std::size_t fields = 8;
  if (flags & 0x1) {
    if (size < 12) return false;
    const auto offset = std::int64_t(std::int32_t(std::uint32_t(BigEndian(body + 8, 4))));
    if (offset < 0 && std::uint64_t(-offset) > header.base) return false;
    at = offset < 0 ? header.base - std::uint64_t(-offset) : Plus(header.base, std::uint64_t(offset));
    fields += 4;
  }
  if (flags & 0x4) fields += 4;
  const bool durations = flags & 0x100, sizes = flags & 0x200;
  const std::size_t entry = 4 * ((durations ? 1 : 0) + (sizes ? 1 : 0) + (flags & 0x400 ? 1 : 0) + (flags & 0x800 ? 1 : 0));
  if (size < fields || (entry > 0 && count > (size - fields) / entry)) return false;
  SampleTally& tally = header.track->samples;
  const std::uint64_t room = at > file_size ? 0 : file_size - at;
  const bool sound = header.track->sound;
  // The duration of the sample before the next, in this run or the runs before it, else the
  // fragment's default.
  const auto before = [&] { return tally.ticks > 0 ? tally.last : double(header.duration); };
  if (entry == 0 || !sizes) {
    // Samples of one size: placed all at once, however many the run claims.
    std::uint64_t fitting = header.size == 0 ? count : std::min(count, room / header.size);
    if (!durations) {
      tally.Add(double(count), double(header.duration), double(fitting));
    } else {
      const auto duration = [&](std::uint64_t i) { return BigEndian(body + fields + i * entry, 4); };
      for (std::uint64_t i = 0; i < count; ++i)
        tally.Add(1, sound ? SoundDuration(duration, i, count, before()) : double(duration(i)),
                  i < fitting ? 1 : 0);
    }
    if (fitting < count) tally.past_end = true;
    at = Plus(at, count * header.size);
    return true;
  }
  const auto entry_duration = [&](std::uint64_t i) { return BigEndian(body + fields + i * entry, 4); };
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* e = body + fields + i * entry;
    const double duration = !durations ? double(header.duration)
                            : sound    ? SoundDuration(entry_duration, i, count, before())
                                       : double(entry_duration(i));
    const std::uint64_t sample_size = BigEndian(e + (durations ? 4 : 0), 4);
    const bool fits = at <= file_size && sample_size <= file_size - at;
    if (!fits) tally.past_end = true;
    if (header.track->keep_places && header.track->places.size() < kMostPlacedSamples)
      header.track->places.push_back({at, sample_size, tally.ticks});
    if (fits && header.track->flac)
      header.track->flac_frames.Check(file, at, sample_size, tally.ticks, duration);
    tally.Add(1, duration, fits ? 1 : 0);
    at = Plus(at, sample_size);
  }
  return true;
}

}  // namespace

void ReadMovieExtends(const std::uint8_t* data, std::size_t size, std::vector<Track>& tracks,
                      std::uint64_t& fragment_duration) {
  EachWholeBox(data, size, [&](const std::uint8_t* type, const std::uint8_t* body, std::size_t length) {
    if (Is(type, "trex") && length >= 24) {
      if (Track* track = TrackOf(tracks, BigEndian(body + 4, 4))) {
        track->default_duration = BigEndian(body + 12, 4);
        track->default_size = BigEndian(body + 16, 4);
      }
    } else if (Is(type, "mehd") && length >= 8) {
      const bool wide = body[0] == 1;
      if (!wide || length >= 12) fragment_duration = BigEndian(body + 4, wide ? 8 : 4);
    }
    return true;
  });
}

bool TallyFragment(const std::uint8_t* data, std::size_t size, std::uint64_t moof_at, const ByteSource& file,
                   std::vector<Track>& tracks) {
  struct Tallied {
    SampleTally samples;
    FragmentSpan span;
    FlacFrameChecks flac_frames;
    bool valid;
  };
  std::vector<Tallied> before;
  for (const Track& track : tracks)
    before.push_back({track.samples, track.span, track.flac_frames, track.valid});
  std::uint64_t next_data = moof_at;
  bool whole = true;
  whole &= EachWholeBox(data, size, [&](const std::uint8_t* type, const std::uint8_t* body, std::size_t length) {
    if (!Is(type, "traf")) return true;
    FragmentHeader header;
    bool read = false;
    bool timed = false;
    double time = 0;
    double held_before = 0;
    bool stopped_before = false;
    std::uint64_t at = next_data;
    whole &= EachWholeBox(body, length, [&](const std::uint8_t* t, const std::uint8_t* b, std::size_t l) {
      if (Is(t, "tfhd")) {
        read = ReadFragmentHeader(b, l, moof_at, next_data, tracks, header);
        at = header.base;
        if (read) {
          held_before = header.track->samples.held_ticks;
          stopped_before = header.track->samples.stopped;
        }
        return read;
      }
      if (Is(t, "tfdt") && l >= 8) {
        const bool wide = b[0] == 1;
        timed = !wide || l >= 12;
        if (timed) time = double(BigEndian(b + 4, wide ? 8 : 4));
      }
      if (Is(t, "trun") && read && !TallyRun(b, l, header, file, at)) {
        header.track->valid = false;  // a run that does not fit its box: no measure of ours
        whole = false;
        return false;
      }
      return true;
    });
    next_data = at;
    whole &= read;
    if (read) {
      FragmentSpan& span = header.track->span;
      span.timed &= timed;
      const double held = header.track->samples.held_ticks - held_before;
      if (timed && !stopped_before) span.Add(time, held);
      ++span.count;
    }
    return whole;
  });
  if (whole) return true;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    tracks[i].samples = before[i].samples;
    tracks[i].span = before[i].span;
    tracks[i].flac_frames = before[i].flac_frames;
    tracks[i].valid = before[i].valid;
  }
  return false;
}

bool ReadSegmentIndex(const std::uint8_t* data, std::size_t size, std::uint32_t& track_id, double& end_seconds) {
  if (size < 4) return false;
  const bool wide = data[0] == 1;
  const std::size_t counted = wide ? 32 : 24;
  if (size < counted) return false;
  track_id = std::uint32_t(BigEndian(data + 4, 4));
  const std::uint64_t timescale = BigEndian(data + 8, 4);
  const std::uint64_t references = BigEndian(data + counted - 2, 2);
  if (timescale == 0 || references > (size - counted) / 12) return false;
  double ticks = double(BigEndian(data + 12, wide ? 8 : 4));
  for (std::uint64_t i = 0; i < references; ++i) ticks += double(BigEndian(data + counted + i * 12 + 4, 4));
  end_seconds = ticks / double(timescale);
  return true;
}

}  // namespace mp4
}  // namespace decodekit
