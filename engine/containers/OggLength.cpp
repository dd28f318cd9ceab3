#include "engine/containers/OggLength.h"

#include <algorithm>
#include <cstring>

#include "engine/containers/OggEnding.h"
#include "engine/containers/OggPages.h"

namespace decodekit {

namespace {

constexpr std::size_t kPageHeader = 27;
constexpr std::uint8_t kOpensStream = 2;
// Streams looked through for Speex at the file's start.
constexpr int kMostOpenings = 16;
// Damaged stretches passed over, and links handed to the decoder apart; past them the file
// is read as the decoder reads it.
constexpr std::size_t kMostStretches = 1024;
constexpr std::size_t kMostApartLinks = 64;

// The stream with the headers to be put in each before the piece of the file's bytes that
// begins where it stands; empty where none begins there.
ResumedStream WithBytesPutIn(ResumedStream stream,
                             const std::vector<OggPages::RemadeHeader>& headers) {
  for (const auto& header : headers) {
    if (!header.put_in) continue;
    const auto at = std::find_if(stream.begin(), stream.end(), [&](const StreamPiece& piece) {
      return piece.bytes.empty() && piece.from == header.at && piece.to > piece.from;
    });
    if (at == stream.end()) return {};
    stream.insert(at, StreamPiece{header.at, header.at, header.bytes});
  }
  return stream;
}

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
  // The platform decoder stops at a link that opens a serial met before: each such link, to
  // the next, is handed to it in turn.
  const auto& links = pages.links_of_a_serial_met;
  for (std::size_t i = 0; i < links.size() && i < kMostApartLinks; ++i) {
    const std::size_t end = i + 1 < links.size() ? links[i + 1] : size;
    length.apart_links.emplace_back(links[i], end);
  }
  // It gives up at bytes that are no page and reads pages written again twice: it reads the
  // file without them. Pages lost it goes on past at once: their silence is put back in place.
  Stretches stretches;
  for (const auto& range : pages.repeats) stretches.emplace_back(range.first, range.second);
  for (const auto& range : pages.damaged) stretches.emplace_back(range.first, range.second);
  std::sort(stretches.begin(), stretches.end());
  Stretches apart;
  for (const auto& range : stretches) {
    if (!apart.empty() && range.first <= apart.back().second) {
      apart.back().second = std::max(apart.back().second, range.second);
    } else {
      apart.push_back(range);
    }
  }
  if (!length.cut && apart.size() <= kMostStretches && length.apart_links.empty()) {
    std::vector<BytesAt> remade;
    for (const auto& header : pages.remade_headers)
      if (!header.put_in) remade.push_back({header.at, header.bytes});
    if (!apart.empty())
      length.resumed = WithBytesPutIn(WithBytesReplaced(WithStretchesLeftOut(size, apart), remade),
                                      pages.remade_headers);
    length.missing_from_seconds = pages.first_damage_seconds;
    length.dropped_seconds = pages.lost_seconds;
    if (pages.repeated_seconds > 0) {
      length.shifted = true;
      length.twice_passed_seconds = pages.repeated_seconds;
    }
  }
  // A stream whose end or rate is not known gives no measure of the file.
  if (!pages.measurable || !pages.open_ends.empty() || pages.unrated_granules > 0 ||
      pages.held_seconds <= 0)
    return length;
  length.held_seconds = pages.held_seconds;
  // The decoder may stop at a page lost: that is damage, told against what is held, not an
  // early end against a whole.
  if (!length.cut && !pages.pages_lost && pages.damaged.empty())
    length.whole_seconds = pages.held_seconds;
  return length;
}

}  // namespace decodekit
