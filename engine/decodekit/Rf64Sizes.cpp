/*
 * Tells RF64 and BW64 forms by their four bytes and reads three little-endian 64-bit sizes from
 * the front of a ds64 chunk.
 */
#include "engine/decodekit/Rf64Sizes.h"

#include <cstring>

#include "engine/audiodata/DecodeLimits.h"

namespace decodekit {

namespace {

std::uint64_t U64(const std::uint8_t* p) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

}  // namespace

bool IsRf64Form(const std::uint8_t* form) {
  return std::memcmp(form, "RF64", 4) == 0 || std::memcmp(form, "BW64", 4) == 0;
}

Ds64Sizes ReadDs64(const std::uint8_t* body, std::size_t size) {
  // Checked before the reads below, which take the first 24 bytes.
  if (size < kDs64Bytes) throw InvalidHeader("WAV: ds64 chunk too short");
  Ds64Sizes sizes;
  sizes.riff = U64(body);
  sizes.data = U64(body + 8);
  sizes.frames = U64(body + 16);
  return sizes;
}

}  // namespace decodekit
