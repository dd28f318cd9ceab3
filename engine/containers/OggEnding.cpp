#include "engine/containers/OggEnding.h"

#include <algorithm>
#include <cstring>

#include "engine/audiodata/LittleEndian.h"

namespace decodekit {
namespace {

constexpr std::size_t kPageHeader = 27;
constexpr std::uint8_t kEndOfStream = 4;

bool IsCapture(const std::uint8_t* data, std::size_t size, std::size_t at) {
  return at + 5 <= size && std::memcmp(data + at, "OggS", 4) == 0 && data[at + 4] == 0;
}

// The length of the whole page at `at` whose checksum holds, or 0.
std::size_t WholePage(const std::uint8_t* data, std::size_t size, std::size_t at) {
  if (!IsCapture(data, size, at) || size - at < kPageHeader) return 0;
  const std::size_t segments = data[at + 26];
  std::size_t length = kPageHeader + segments;
  if (size - at < length) return 0;
  for (std::size_t i = 0; i < segments; ++i) length += data[at + kPageHeader + i];
  if (size - at < length) return 0;
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t byte = (i >= 22 && i < 26) ? 0 : data[at + i];  // its own field as 0
    crc ^= std::uint32_t(byte) << 24;
    for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc == LittleEndian(data + at + 22, 4) ? length : 0;
}

}  // namespace

OggEnding ReadOggEnding(const std::uint8_t* data, std::size_t size, std::int64_t serial) {
  OggEnding ending;
  const std::size_t from = size > kOggTailBytes ? size - kOggTailBytes : 0;
  const auto of_stream = [&](const std::uint8_t* page, const std::uint8_t* whole) {
    const std::uint64_t own = LittleEndian(page + 14, 4);
    return own == LittleEndian(whole + 14, 4) && (serial < 0 || own == std::uint64_t(serial));
  };
  // The last whole page; pages follow each other, so what comes after it is a page cut off
  // (its capture pattern first) or something else, such as a tag.
  for (std::size_t at = size; at-- > from;) {
    const std::size_t length = WholePage(data, size, at);
    if (length == 0) continue;
    const std::uint8_t* whole = data + at;
    const std::size_t after = at + length;
    const std::uint8_t* last = whole;
    if (IsCapture(data, size, after)) {
      ending.cut_off = true;
      last = data + after;
      if (size - after < kPageHeader || !(last[5] & kEndOfStream)) return ending;
    }
    const auto granule = std::int64_t(LittleEndian(last + 6, 8));
    if (of_stream(last, whole) && granule >= 0) ending.granule = granule;
    return ending;
  }
  return ending;
}

}  // namespace decodekit
