/*
 * Computes both checks by shifting the top bit out and folding the polynomial in, CRC-8 bit by bit
 * and CRC-16 through a table built on its first call.
 */
#include "engine/audiodata/FrameChecksums.h"

#include <array>

namespace decodekit {

namespace {

// A byte at a time: the checks run over every frame of a long song.
std::array<std::uint16_t, 256> Crc16Table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint16_t crc = std::uint16_t(byte << 8);
    // For byte 1, seven shifts bring 0x0100 to 0x8000; the eighth drops the top bit and leaves
    // 0x8005.
    for (int k = 0; k < 8; ++k) crc = std::uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    table[byte] = crc;
  }
  return table;
}

}  // namespace

std::uint8_t Crc8(std::uint8_t crc, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = std::uint8_t(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count) {
  static const std::array<std::uint16_t, 256> table = Crc16Table();
  for (std::size_t i = 0; i < count; ++i)
    crc = std::uint16_t(crc << 8 ^ table[(crc >> 8 ^ bytes[i]) & 0xFF]);
  return crc;
}

}  // namespace decodekit
