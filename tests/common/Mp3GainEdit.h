#pragma once
// Raises one layer 3 granule's global gain in place, the damage a flip of its high bits does:
// the frame decodes as a burst far past full scale.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testfiles {

// The frame at with its first granule's global gain, for its first channel, raised by steps of
// 1.5 dB (to 255 at most).
template <typename Byte>
void RaiseMp3Gain(std::vector<Byte>& mp3, std::size_t at, int steps) {
  const auto byte = [&mp3](std::size_t i) { return std::uint8_t(mp3[i]); };
  const bool mpeg1 = byte(at + 1) >> 3 & 1, mono = byte(at + 3) >> 6 == 3;
  std::size_t bit = 8 * (at + 4 + ((byte(at + 1) & 1) ? 0 : 2));  // after the header and CRC
  // main_data_begin, the private bits and (MPEG 1) scfsi, then part2_3_length and big_values
  bit += mpeg1 ? 9 + (mono ? 5 : 3) + 4 * (mono ? 1 : 2) : 8 + (mono ? 1 : 2);
  bit += 21;
  int gain = 0;
  for (std::size_t k = 0; k < 8; ++k)
    gain = gain << 1 | (byte((bit + k) / 8) >> (7 - (bit + k) % 8) & 1);
  gain = std::min(255, gain + steps);
  for (int k = 0; k < 8; ++k, ++bit) {
    const std::uint8_t mask = std::uint8_t(0x80 >> (bit % 8));
    const std::uint8_t now = byte(bit / 8);
    mp3[bit / 8] = Byte(gain >> (7 - k) & 1 ? now | mask : now & ~mask);
  }
}

}  // namespace testfiles
