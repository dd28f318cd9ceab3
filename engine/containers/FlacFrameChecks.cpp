#include "engine/containers/FlacFrameChecks.h"

#include "engine/audiodata/FlacFrames.h"

namespace decodekit {

namespace {

// A FLAC frame is shorter than this however it codes: a larger sample is not read into memory.
constexpr std::uint64_t kLargestFrameBytes = 16u << 20;
// Past so many failing frames the file is damaged throughout: which the decoder drops is
// not followed further.
constexpr std::size_t kMostFailedFrames = 1024;

}  // namespace

bool FlacFrameChecks::Check(const ByteSource& file, std::uint64_t offset, std::uint64_t bytes,
                            double ticks, double duration) {
  if (stopped_) return false;
  const std::uint64_t size = file.Size();
  read_ += bytes;
  // Past the end the file is cut, which the tallies of its samples tell.
  stopped_ = offset > size || bytes > size - offset || bytes > kLargestFrameBytes || read_ > size;
  if (stopped_) return false;
  frame_.resize(std::size_t(bytes));
  if (file.Read(offset, frame_.data(), frame_.size()) != frame_.size()) {
    stopped_ = true;
  } else if (!FlacFramePassesItsChecks(frame_.data(), frame_.size())) {
    failed_.emplace_back(ticks, duration);
    stopped_ = failed_.size() >= kMostFailedFrames;
  }
  return !stopped_;
}

}  // namespace decodekit
