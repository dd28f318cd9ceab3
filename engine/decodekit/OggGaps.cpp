#include "engine/decodekit/OggGaps.h"

#include <algorithm>
#include <cstring>

#include "engine/audiodata/HeldAudio.h"
#include "engine/audiodata/LittleEndian.h"
#include "engine/decodekit/OtherAudioFile.h"

namespace decodekit {
namespace {

constexpr std::size_t kPageHeader = 27;

bool OpensWithCapture(const std::uint8_t* data, std::size_t size) {
  return size >= kPageHeader && std::memcmp(data, "OggS", 4) == 0 && data[4] == 0;
}

}  // namespace

std::int64_t OtherFileAfterPages(const OggPages& pages, const std::uint8_t* data, std::size_t size) {
  const std::size_t end = pages.pages_end;
  if (end >= size || !OpensAudioFile(data + end, size - end)) return -1;
  if (size - end >= 4 && std::memcmp(data + end, "OggS", 4) == 0) return -1;
  return std::int64_t(end);
}

void AccountForOggPages(const OggPages& pages, const OggLinkFrames& decoded, DecodedAudio& out) {
  // Each open end against the first link of its serial the decode gave after the last one
  // matched: links the decoder could not read gave nothing.
  bool ends_lost = false;
  std::size_t next = 0;
  for (const OggPages::OpenEnd& end : pages.open_ends) {
    std::size_t link = next;
    while (link < decoded.links.size() && decoded.links[link].serial != end.serial) ++link;
    const bool found = end.rated && link < decoded.links.size();
    if (found) next = link + 1;
    ends_lost = ends_lost || !found || decoded.links[link].frames <= end.granules;
  }
  const bool lost = pages.pages_lost || ends_lost;
  // A file cut off has its end told by the cut; a measure would count that loss again.
  if (out.cut_off) {
    out.pages_missing = lost;
    return;
  }
  if (!lost && !pages.end_lost && !pages.went_on_past_end) return;
  if (!pages.measurable || ends_lost) {
    out.pages_missing = true;
    return;
  }
  const double unrated = out.sample_rate > 0 ? pages.unrated_granules / out.sample_rate : 0;
  AccountForHeldAudio(pages.held_seconds + unrated, out);
}

void SetOggEnding(const std::uint8_t* data, std::size_t size, std::int64_t pre_skip,
                  DecodedAudio& out) {
  const std::int64_t serial = OpensWithCapture(data, size)
                                  ? std::int64_t(LittleEndian(data + 14, 4))
                                  : -1;
  const OggEnding ending = ReadOggEnding(data, size, serial);
  out.cut_off = ending.cut_off;
  if (ending.cut_off && ending.granule >= 0)
    out.announced_frames = std::max<std::int64_t>(0, ending.granule - pre_skip);
}

}  // namespace decodekit
