#include "engine/containers/FlacFrameChecks.h"

#include "engine/decodekit/FlacFrames.h"

namespace decodekit {

namespace {

// A FLAC frame is shorter than this however it codes: a larger sample is not read into memory.
constexpr std::uint64_t kLargestFrameBytes = 16u << 20;

}  // namespace

bool FlacFrameChecks::Check(const ByteSource& file, std::uint64_t offset, std::uint64_t bytes, double ticks) {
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
    failing_ = ticks;
    stopped_ = true;
  }
  return !stopped_;
}

}  // namespace decodekit
