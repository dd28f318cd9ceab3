#pragma once
// Reading an MP4 file's boxes, each within its parent: for the measures of Mp4Length only.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace decodekit {
namespace mp4 {

inline std::uint64_t BigEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

inline bool Is(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

enum class Boxes {
  kWhole,    // every box fits in its parent
  kPastEnd,  // the last box is declared longer than its parent holds: cut short
  kDamaged,  // a size smaller than its own header
};

// Calls visit(type, body, body_size) for each box in the size bytes from data on, until it
// returns false; the box's offset there is type - 4 - data. A box declared longer than the
// bytes left ends the walk: handed over as far as it goes where cut_box_too, else left out.
// Bytes too few for a box header are passed over.
template <class Visit>
Boxes EachBox(const std::uint8_t* data, std::size_t size, Visit&& visit, bool cut_box_too = false) {
  std::size_t at = 0;
  while (size - at >= 8) {
    std::uint64_t length = BigEndian(data + at, 4);
    std::size_t header = 8;
    if (length == 1) {
      if (size - at < 16) return Boxes::kPastEnd;
      length = BigEndian(data + at + 8, 8);
      header = 16;
    } else if (length == 0) {
      length = size - at;  // to the end of its parent
    }
    if (length < header) return Boxes::kDamaged;
    if (length > size - at) {
      if (cut_box_too) visit(data + at + 4, data + at + header, size - at - header);
      return Boxes::kPastEnd;
    }
    if (!visit(data + at + 4, data + at + header, std::size_t(length) - header)) return Boxes::kWhole;
    at += std::size_t(length);
  }
  return Boxes::kWhole;
}

// The boxes inside a track's tables, which are read only where every one of them fits.
template <class Visit>
bool EachWholeBox(const std::uint8_t* data, std::size_t size, Visit&& visit) {
  return EachBox(data, size, visit) == Boxes::kWhole;
}

}  // namespace mp4
}  // namespace decodekit
