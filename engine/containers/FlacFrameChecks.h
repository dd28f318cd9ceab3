#pragma once
// A track's FLAC frames, one a sample, held against their own checksums in turn: the platform
// decoder drops a frame that fails them without a word, and the music after it comes early.
#include <cstdint>
#include <vector>

#include "engine/containers/ByteSource.h"

namespace decodekit {

class FlacFrameChecks {
 public:
  // Checks the sample of `bytes` at `offset`, which the decoder reads at `ticks` of its
  // track's media; false once checking has stopped: a frame failed, or one lay past the end,
  // or was larger than any frame, or the samples read hold more bytes than the file (a whole
  // file's do not overlap). A sample at a time is held in memory.
  bool Check(const ByteSource& file, std::uint64_t offset, std::uint64_t bytes, double ticks);
  // The ticks of the first that failed; -1 where none did.
  double failing() const { return failing_; }

 private:
  bool stopped_ = false;
  double failing_ = -1;
  std::uint64_t read_ = 0;
  std::vector<std::uint8_t> frame_;
};

}  // namespace decodekit
