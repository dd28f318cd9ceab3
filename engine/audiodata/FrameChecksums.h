#pragma once
// The cyclic checks that audio frames carry, most significant bit first, each carried on from
// the value given.
#include <cstddef>
#include <cstdint>

namespace decodekit {

// CRC-8 of polynomial 0x07: a FLAC frame header's.
std::uint8_t Crc8(std::uint8_t crc, const std::uint8_t* bytes, std::size_t count);

// CRC-16 of polynomial 0x8005: a FLAC frame's from zero, an MPEG audio frame's from all ones.
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count);

}  // namespace decodekit
