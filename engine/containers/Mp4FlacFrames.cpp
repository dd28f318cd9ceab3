#include "engine/containers/Mp4FlacFrames.h"

namespace decodekit {
namespace mp4 {

namespace {

// The samples' decode times, told in order from the time-to-sample table.
class DecodeTimes {
 public:
  explicit DecodeTimes(const Track& track) : track_(track) {}
  // The time of the next sample, moving on past it.
  double Next() {
    while (left_ == 0 && entry_ < track_.stts_entries) {
      left_ = BigEndian(track_.stts + entry_ * 8, 4);
      delta_ = double(BigEndian(track_.stts + entry_ * 8 + 4, 4));
      ++entry_;
    }
    const double time = ticks_;
    if (left_ > 0) --left_;
    ticks_ += delta_;
    return time;
  }

 private:
  const Track& track_;
  std::uint64_t entry_ = 0;
  std::uint64_t left_ = 0;
  double delta_ = 0;
  double ticks_ = 0;
};

}  // namespace

void CheckTableFlacFrames(Track& track, const ByteSource& file) {
  if (!track.valid || !track.flac || !track.chunks) return;
  DecodeTimes times(track);
  EachChunk(track, [&](std::uint64_t offset, std::uint64_t sample, std::uint64_t in_chunk) {
    for (std::uint64_t i = 0; i < in_chunk; ++i) {
      const std::uint64_t bytes = SampleSize(track, sample + i);
      if (!track.flac_frames.Check(file, offset, bytes, times.Next())) return false;
      offset += bytes;
    }
    return true;
  });
}

}  // namespace mp4
}  // namespace decodekit
