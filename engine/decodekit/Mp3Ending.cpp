#include "engine/decodekit/Mp3Ending.h"

#include <algorithm>

namespace decodekit {

namespace {

bool IsText(unsigned char c) {
  return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
}

// Where the run of bytes that keep(byte) holds for, ending at end, begins; not before floor.
template <typename Keep>
std::int64_t RunStart(FrameBytes& bytes, std::int64_t floor, std::int64_t end, Keep keep) {
  constexpr std::int64_t kStep = 4096;
  std::int64_t at = end;
  while (at > floor) {
    const std::int64_t from = std::max(floor, at - kStep);
    const unsigned char* run = bytes.At(from, int(at - from));
    if (!run) return at;
    for (std::int64_t i = at - from; i > 0; --i) {
      if (!keep(run[i - 1])) return from + i;
    }
    at = from;
  }
  return at;
}

// The count bytes kept begin a header of the stream whose frames open as header does: its
// sync word, version and layer, then its sample rate.
bool BeginsHeader(const unsigned char* kept, std::int64_t count, const unsigned char* header) {
  if (count < 1 || kept[0] != 0xFF) return false;
  if (count >= 2 && (kept[1] & 0xFE) != (header[1] & 0xFE)) return false;
  if (count >= 3 && (((kept[2] >> 2) & 3) != ((header[2] >> 2) & 3) || (kept[2] >> 4) == 0xF))
    return false;
  return true;
}

// A piece of a download begins in [from, to]: zeros that begin at a frame's end are a writer's
// or a copy's unless a piece begins there.
bool PieceBoundaryWithin(std::int64_t from, std::int64_t to) {
  return from > 0 && std::int64_t(PieceBoundaryFrom(std::uint64_t(from))) <= to;
}

}  // namespace

Mp3Ending JudgeMp3Ending(FrameBytes& bytes, std::int64_t last_start, std::int64_t last_end,
                         std::int64_t end, bool first_frame) {
  Mp3Ending ending;
  if (last_start < 0 || last_end > end) return ending;
  // Zeros to the end: past what a writer pads with, or opening inside the last frame, where
  // its own bytes should be. A header cut short may lie between that frame and them.
  constexpr std::int64_t kHeaderBytes = 4;
  const std::int64_t zeros_from =
      RunStart(bytes, last_start + kHeaderBytes, end, [](unsigned char c) { return c == 0; });
  // The first bytes of the next frame's header, then the end or zeros: a download stopped
  // there. Writers end on a whole frame or a tag.
  const std::int64_t kept = zeros_from - last_end;
  const unsigned char* header = bytes.At(last_start, int(kHeaderBytes));
  const unsigned char* next = kept > 0 && kept < kHeaderBytes ? bytes.At(last_end, int(kept)) : nullptr;
  if (header && next && BeginsHeader(next, kept, header)) {
    ending.cut = true;
    ending.zero_bytes = end - last_end;
    return ending;
  }
  if (zeros_from < end && zeros_from < last_end + kHeaderBytes) {
    const bool inside_frame = !first_frame && last_end - zeros_from >= kZeroedFrameBytes;
    // A writer's or a copy's zeros (rounded up to a cluster) begin where its last frame ends,
    // however many they are; a download's begin at a piece boundary.
    const bool writers = zeros_from <= last_end && !inside_frame &&
                         !PieceBoundaryWithin(zeros_from, last_end);
    if (inside_frame || (!writers && end - zeros_from > kWritersPaddingBytes)) {
      ending.cut = true;
      ending.zero_bytes = end - std::max(zeros_from, last_end);
      return ending;
    }
  }
  // Text where the next frame should begin: a page written after the cut, into which the
  // frame cut may have run, or after the first bytes of the next frame's header.
  if (end - last_end < kTextBytes) return ending;
  const std::int64_t text_from = RunStart(bytes, last_start, end, IsText);
  const unsigned char* after = bytes.At(last_end, 1);
  const bool header_begun = after && after[0] == 0xFF && text_from < last_end + kHeaderBytes;
  ending.cut = text_from <= last_end || header_begun;
  return ending;
}

}  // namespace decodekit
