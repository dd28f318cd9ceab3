#pragma once
// A track's FLAC frames, one a sample, held against their own checksums in turn: the platform
// decoder drops a frame that fails them without a word, and the music after it comes early.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/containers/ByteSource.h"

namespace decodekit {

class FlacFrameChecks {
 public:
  // Checks the sample of `bytes` at `offset`, which the decoder reads at `ticks` of its
  // track's media for `duration` ticks; false once checking has stopped: a frame lay past the
  // end, or was larger than any frame, or the samples read hold more bytes than the file (a
  // whole file's do not overlap), or more frames failed than are kept. A frame that fails is
  // kept and the next checked. A sample at a time is held in memory.
  bool Check(const ByteSource& file, std::uint64_t offset, std::uint64_t bytes, double ticks,
             double duration);
  // The ticks of the first that failed; -1 where none did.
  double failing() const { return failed_.empty() ? -1 : failed_.front().first; }
  // Each frame that failed, in decode order: its ticks and duration. Where checking stopped
  // early, those after are not known.
  const std::vector<std::pair<double, double>>& failed() const { return failed_; }
  bool stopped() const { return stopped_; }

 private:
  bool stopped_ = false;
  std::vector<std::pair<double, double>> failed_;
  std::uint64_t read_ = 0;
  std::vector<std::uint8_t> frame_;
};

}  // namespace decodekit
