#include "engine/decodekit/OggGaps.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace decodekit {
namespace {

// Fed to the page sync a part at a time: it keeps a copy of what it has not yet returned.
constexpr std::size_t kChunk = 1 << 16;
// Streams followed at once. A chained file's links follow each other, so the streams of
// links long past are forgotten: a file of tiny pages of ever new streams holds little.
constexpr std::size_t kMostStreams = 64;

}  // namespace

bool OggPagesMissing(const std::uint8_t* data, std::size_t size) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  std::map<long, std::uint32_t> next_page;  // by serial
  bool missing = false;
  std::size_t fed = 0;
  while (!missing) {
    ogg_page page;
    const long found = ogg_sync_pageseek(&sync, &page);
    if (found < 0) continue;  // bytes skipped: no page starts there, or its checksum fails
    if (found > 0) {
      const long serial = long(ogg_page_serialno(&page));
      const auto number = std::uint32_t(ogg_page_pageno(&page));
      const auto known = next_page.find(serial);
      missing = known != next_page.end() && !ogg_page_bos(&page) && number != known->second;
      if (known == next_page.end() && next_page.size() >= kMostStreams) next_page.clear();
      next_page[serial] = number + 1;
      continue;
    }
    if (fed == size) break;
    const std::size_t part = std::min(kChunk, size - fed);
    char* buffer = ogg_sync_buffer(&sync, long(part));
    if (buffer == nullptr) break;  // no memory for the copy: nothing known
    std::memcpy(buffer, data + fed, part);
    ogg_sync_wrote(&sync, long(part));
    fed += part;
  }
  ogg_sync_clear(&sync);
  return missing;
}

}  // namespace decodekit
