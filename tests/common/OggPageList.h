#pragma once
// The pages of an Ogg file, for tests that damage, drop, repeat and join them one by one.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testfiles {

struct OggPageSpan {
  std::size_t at = 0;
  std::size_t length = 0;
  std::int64_t granule = -1;
};

// Walks the pages from the file's start by their segment tables; stops at the first byte
// that opens no page.
template <typename Byte>
std::vector<OggPageSpan> OggPageList(const std::vector<Byte>& ogg) {
  std::vector<OggPageSpan> pages;
  for (std::size_t at = 0; at + 27 <= ogg.size() && ogg[at] == 'O' && ogg[at + 1] == 'g';) {
    const std::size_t segments = std::uint8_t(ogg[at + 26]);
    std::size_t length = 27 + segments;
    for (std::size_t i = 0; i < segments && at + 27 + i < ogg.size(); ++i)
      length += std::uint8_t(ogg[at + 27 + i]);
    std::uint64_t granule = 0;
    for (int i = 7; i >= 0; --i) granule = granule << 8 | std::uint8_t(ogg[at + 6 + std::size_t(i)]);
    pages.push_back({at, length, std::int64_t(granule)});
    at += length;
  }
  return pages;
}

}  // namespace testfiles
