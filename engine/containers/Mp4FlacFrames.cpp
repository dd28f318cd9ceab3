#include "engine/containers/Mp4FlacFrames.h"

#include <vector>

#include "engine/decodekit/FlacFrames.h"

namespace decodekit {
namespace mp4 {

namespace {

// A FLAC frame is shorter than this however it codes: a larger sample is not read into memory.
constexpr std::uint64_t kLargestFrameBytes = 16u << 20;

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

double FirstFailingFlacFrame(const Track& track, const ByteSource& file) {
  if (!track.valid || !track.flac || !track.chunks) return -1;
  const std::uint64_t size = file.Size();
  DecodeTimes times(track);
  double failing = -1;
  // The samples of a whole file do not overlap: tables that place more than the file's bytes
  // are read no further.
  std::uint64_t read = 0;
  std::vector<std::uint8_t> frame;
  EachChunk(track, [&](std::uint64_t offset, std::uint64_t sample, std::uint64_t in_chunk) {
    for (std::uint64_t i = 0; i < in_chunk; ++i) {
      const double time = times.Next();
      const std::uint64_t bytes = SampleSize(track, sample + i);
      // Past the end the file is cut, which the tables' tally tells.
      if (offset > size || bytes > size - offset) return false;
      read += bytes;
      if (bytes > kLargestFrameBytes || read > size) return false;
      frame.resize(std::size_t(bytes));
      if (file.Read(offset, frame.data(), frame.size()) != frame.size()) return false;
      if (!FlacFramePassesItsChecks(frame.data(), frame.size())) {
        failing = time;
        return false;
      }
      offset += bytes;
    }
    return true;
  });
  return failing;
}

}  // namespace mp4
}  // namespace decodekit
