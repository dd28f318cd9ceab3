/*
 * Recognises an AU header and works out from its size, encoding, rate and channel fields how many
 * seconds of sound are declared and how many the file's bytes still hold.
 */
#include "engine/containers/AuLength.h"

#include <algorithm>
#include <cstring>

namespace decodekit {

namespace {

constexpr std::size_t kHeader = 24;
constexpr std::uint32_t kUnwritten = 0xFFFFFFFF;

// Each byte is widened before its shift, since a promoted int would overflow at 24 bits for values
// from 0x80 up.
std::uint32_t Big(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The bytes of one sample of an encoding; 0 for those of no fixed size (ADPCM and the like).
int SampleBytes(std::uint32_t encoding) {
  switch (encoding) {
    case 1:   // u-law
    case 2:   // 8-bit linear
    case 27:  // A-law
      return 1;
    case 3:
      return 2;
    case 4:
      return 3;
    case 5:
    case 6:  // float
      return 4;
    case 7:  // double
      return 8;
    default:
      return 0;
  }
}

}  // namespace

bool IsAuFile(const std::uint8_t* data, std::size_t size) {
  // The size test comes first, so the reads after it stay inside the buffer.
  return size >= kHeader && std::memcmp(data, ".snd", 4) == 0 && Big(data + 4) >= kHeader;
}

ContainerLength AuLength(const ByteSource& file) {
  ContainerLength length;
  std::uint8_t h[kHeader];
  if (file.Read(0, h, sizeof h) != sizeof h || !IsAuFile(h, sizeof h)) return length;
  const std::uint64_t offset = Big(h + 4);
  const std::uint32_t size = Big(h + 8);
  const int bytes = SampleBytes(Big(h + 12));
  const std::uint32_t rate = Big(h + 16);
  const std::uint32_t channels = Big(h + 20);
  // A zero here would make the byte rate a zero divisor below.
  if (size == kUnwritten || bytes == 0 || rate == 0 || channels == 0) return length;
  const double byte_rate = double(rate) * double(channels) * bytes;
  // An offset past the end gives 0, where the unsigned subtraction would wrap.
  const std::uint64_t present = file.Size() > offset ? file.Size() - offset : 0;
  length.whole_seconds = double(size) / byte_rate;
  // At 44100 Hz, two channels and 2 bytes, 352800 declared bytes are 2 seconds; with 176400
  // present, 1 is held.
  length.held_seconds = double(std::min<std::uint64_t>(size, present)) / byte_rate;
  length.cut = present < size;
  return length;
}

}  // namespace decodekit
