#pragma once
// A WAV file with the canonical 44-byte header rewritten as an RF64 (or BW64) file: a ds64
// chunk holds the sizes, and the RIFF and data headers hold 0xFFFFFFFF in their place.
#include <cstdint>
#include <cstring>
#include <vector>

namespace testfiles {

template <typename Byte>
std::vector<Byte> AsRf64(const std::vector<Byte>& wav, std::uint64_t data_size,
                         const char* form = "RF64") {
  const auto put = [](std::vector<Byte>& b, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + std::size_t(i)] = Byte((v >> (8 * i)) & 0xFF);
  };
  std::vector<Byte> b(wav.begin(), wav.begin() + 12);
  std::memcpy(b.data(), form, 4);
  put(b, 4, 0xFFFFFFFFu, 4);
  const char ds64[] = "ds64\x1c\0\0\0";
  b.insert(b.end(), ds64, ds64 + 8);
  b.resize(b.size() + 28, Byte(0));  // RIFF, data and sample sizes, and a table of none
  b.insert(b.end(), wav.begin() + 12, wav.begin() + 36);  // the format chunk
  const char data[] = "data\xff\xff\xff\xff";
  b.insert(b.end(), data, data + 8);
  b.insert(b.end(), wav.begin() + 44, wav.end());
  const std::uint64_t block_align = std::uint8_t(wav[32]) | std::uint8_t(wav[33]) << 8;
  put(b, 20, b.size() - 8, 8);
  put(b, 28, data_size, 8);
  put(b, 36, data_size / block_align, 8);
  return b;
}

}  // namespace testfiles
