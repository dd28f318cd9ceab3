#include "engine/containers/OggLength.h"

#include <cstring>

#include "engine/containers/OggEnding.h"
#include "engine/containers/OggPages.h"

namespace decodekit {

namespace {

constexpr std::size_t kPageHeader = 27;
constexpr std::uint8_t kOpensStream = 2;
// Streams looked through for Speex at the file's start.
constexpr int kMostOpenings = 16;

}  // namespace

bool IsOggSpeexFile(const std::uint8_t* data, std::size_t size) {
  // The streams of a link open together, each on a page of its own, before any other page:
  // Speex may open beside a video's stream.
  std::size_t at = 0;
  for (int page = 0; page < kMostOpenings; ++page) {
    if (size - at < kPageHeader || std::memcmp(data + at, "OggS", 4) != 0) return false;
    if ((data[at + 5] & kOpensStream) == 0) return false;
    const std::size_t segments = data[at + 26];
    const std::size_t body = at + kPageHeader + segments;
    if (size < body) return false;
    if (size - body >= 8 && std::memcmp(data + body, "Speex   ", 8) == 0) return true;
    std::size_t length = 0;
    for (std::size_t i = 0; i < segments; ++i) length += data[at + kPageHeader + i];
    if (size - body < length) return false;
    at = body + length;
  }
  return false;
}

ContainerLength OggLength(const std::uint8_t* data, std::size_t size) {
  ContainerLength length;
  const OggPages pages = ReadOggPages(data, size, OggCodec::kSpeex);
  const OggEnding ending = ReadOggEnding(data, size, -1);
  length.cut = ending.cut_off || pages.end_lost || pages.stopped_before_end;
  // A stream whose end or rate is not known gives no measure of the file.
  if (!pages.measurable || !pages.open_ends.empty() || pages.unrated_granules > 0 ||
      pages.held_seconds <= 0)
    return length;
  length.held_seconds = pages.held_seconds;
  // The decoder may stop at a page lost: that is damage, told against what is held, not an
  // early end against a whole.
  if (!length.cut && !pages.pages_lost) length.whole_seconds = pages.held_seconds;
  return length;
}

}  // namespace decodekit
