#pragma once
// One track of an MP4 file's movie box, as Mp4Length measures it: what its tables hold, and how
// much of it lies before the end of the file.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <limits>
#include <vector>

#include "engine/containers/FlacFrameChecks.h"
#include "engine/containers/Mp4Boxes.h"

namespace decodekit {
namespace mp4 {

// A track's samples in decode order: the ticks of them all, and of those before the first that
// is not in the file (past its end, or in no chunk), which the decoder can have read.
struct SampleTally {
  double ticks = 0;
  double held_ticks = 0;
  double last = 0;         // the ticks of the last sample
  double last_held = 0;    // and of the last one held
  bool stopped = false;    // a sample was not in the file: none after it is held
  bool past_end = false;   // that sample lay past the file's end: the file is cut

  // count samples of delta ticks each, of which the first fitting are in the file.
  void Add(double count, double delta, double fitting) {
    ticks += count * delta;
    if (count > 0) last = delta;
    if (stopped) return;
    held_ticks += fitting * delta;
    if (fitting > 0) last_held = delta;
    if (fitting < count) stopped = true;
  }
};

// A track's fragments by their decode times (tfdt), where each of them carries one.
struct FragmentSpan {
  int count = 0;        // fragments of the track tallied
  bool timed = true;    // each with its decode time
  double first = std::numeric_limits<double>::infinity();  // the span's earliest decode time
  double held_end = 0;  // its latest end of the samples held
  double closed = 0;    // the ticks of spans before it: a song joined after starts its times again

  // A fragment at time whose held samples take held ticks.
  void Add(double time, double held) {
    if (time <= first && held_end > first) {
      closed += held_end - first;
      held_end = time;
    }
    first = std::min(first, time);
    held_end = std::max(held_end, time + held);
  }
  double Ticks() const { return closed + std::max(0.0, held_end - first); }
};

// A sample as its table or run places it: its offset, its bytes and its start in ticks.
struct PlacedSample {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  double time = 0;
};

// The most samples whose places are kept: ten hours of AAC at 48 kHz.
constexpr std::size_t kMostPlacedSamples = std::size_t(1) << 21;

struct Track {
  std::uint32_t id = 0;
  bool sound = false;
  bool valid = true;  // every box it needs was read
  bool flac = false;  // its samples are FLAC frames, each carrying its checksums
  std::uint64_t timescale = 0;
  std::uint64_t skipped = 0;  // media ticks the edit list skips in front
  std::uint64_t played = 0;   // movie ticks it plays; 0 where it gives none
  // The sample table: times, sizes, samples to chunks and the chunks' offsets.
  const std::uint8_t* stts = nullptr;
  std::uint64_t stts_entries = 0;
  bool has_sizes = false;
  std::uint64_t sample_count = 0;
  std::uint64_t constant_size = 0;  // 0: each sample's size in sizes
  const std::uint8_t* sizes = nullptr;
  const std::uint8_t* stsc = nullptr;
  std::uint64_t stsc_entries = 0;
  const std::uint8_t* chunks = nullptr;  // stco (4-byte offsets) or co64 (8-byte)
  std::uint64_t chunk_count = 0;
  int chunk_width = 0;
  // Defaults for its samples in fragments (trex).
  std::uint64_t default_duration = 0;
  std::uint64_t default_size = 0;
  SampleTally samples;
  FragmentSpan span;
  FlacFrameChecks flac_frames;  // of a FLAC track, its samples in the file in decode order
  // Where its fragments' runs place each sample of a size of its own, where asked for.
  bool keep_places = false;
  std::vector<PlacedSample> places;
};

// The size of the table's sample, counted from 0 (below sample_count).
inline std::uint64_t SampleSize(const Track& track, std::uint64_t sample) {
  return track.constant_size > 0 ? track.constant_size : BigEndian(track.sizes + sample * 4, 4);
}

// Calls visit(offset, first_sample, count) for each of the table's chunks in turn until it
// returns false: where the chunk lies, the number of its first sample and how many it holds by
// the sample-to-chunk table, none past the size table's count.
template <class Visit>
void EachChunk(const Track& track, Visit&& visit) {
  std::uint64_t sample = 0;
  std::uint64_t entry = 0;
  for (std::uint64_t chunk = 0; chunk < track.chunk_count && sample < track.sample_count; ++chunk) {
    while (entry + 1 < track.stsc_entries && BigEndian(track.stsc + (entry + 1) * 12, 4) <= chunk + 1) ++entry;
    if (track.stsc_entries == 0) return;
    const std::uint64_t in_chunk = std::min(BigEndian(track.stsc + entry * 12 + 4, 4), track.sample_count - sample);
    const std::uint64_t offset = BigEndian(track.chunks + chunk * std::uint64_t(track.chunk_width), track.chunk_width);
    if (!visit(offset, sample, in_chunk)) return;
    sample += in_chunk;
  }
}

// The track in a trak box's body.
Track ReadTrack(const std::uint8_t* data, std::size_t size);

// Tallies the samples of the track's own table, each placed by its chunk offset in a file of
// file_size bytes.
void TallyTable(Track& track, std::size_t file_size);

// The seconds of what the track holds, less the priming its edit list skips and no longer than
// it plays, of ticks of the track's media; -1 where its tables give no measure.
double TrackSeconds(const Track& track, double ticks, std::uint64_t movie_timescale);

}  // namespace mp4
}  // namespace decodekit
