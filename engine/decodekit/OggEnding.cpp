#include "engine/decodekit/OggEnding.h"

#include <algorithm>
#include <cstring>

namespace decodekit {
namespace {

constexpr std::size_t kPageHeader = 27;
constexpr std::size_t kMaxPage = kPageHeader + 255 + 255 * 255;
constexpr std::uint8_t kEndOfStream = 4;

std::uint64_t LittleEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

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

struct OggEnding {
  bool cut_off = false;       // the bytes stop before the page that ends the stream
  std::int64_t granule = -1;  // of that last page when it was cut itself, else -1
};

OggEnding EndingOf(const std::uint8_t* data, std::size_t size) {
  OggEnding ending;
  const std::size_t from = size > 4 * kMaxPage ? size - 4 * kMaxPage : 0;
  // The last whole page; pages follow each other, so what comes after it is a page cut off
  // (its capture pattern first) or something else, such as a tag.
  for (std::size_t at = size; at-- > from;) {
    const std::size_t length = WholePage(data, size, at);
    if (length == 0) continue;
    const std::size_t after = at + length;
    if (IsCapture(data, size, after)) {
      ending.cut_off = true;
      const std::uint8_t* page = data + after;
      if (size - after >= kPageHeader && (page[5] & kEndOfStream) &&
          LittleEndian(page + 14, 4) == LittleEndian(data + at + 14, 4)) {
        const auto granule = std::int64_t(LittleEndian(page + 6, 8));
        if (granule >= 0) ending.granule = granule;
      }
    } else {
      ending.cut_off = !(data[at + 5] & kEndOfStream);
    }
    return ending;
  }
  return ending;
}

}  // namespace

void ReadOggEnding(const std::uint8_t* data, std::size_t size, std::int64_t pre_skip, DecodedAudio& out) {
  const OggEnding ending = EndingOf(data, size);
  out.cut_off = ending.cut_off;
  if (ending.granule >= 0) out.announced_frames = std::max<std::int64_t>(0, ending.granule - pre_skip);
}

}  // namespace decodekit
