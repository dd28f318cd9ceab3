#pragma once
// Whole numbers as Ogg and WAV headers store them: least significant byte first.
#include <cstdint>

namespace decodekit {

// The count bytes from bytes on, up to 8.
inline std::uint64_t LittleEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace decodekit
