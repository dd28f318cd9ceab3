/*
 * Adds up what the Opus packets of one PES play, less their trims, by stepping from one control
 * header to the next. The total is stored only when the walk ends exactly at size, so each early
 * return leaves seconds at -1, though start_trim may already be set.
 */
#include "engine/containers/TsOpusUnits.h"

#include "engine/containers/OpusBlock.h"

namespace decodekit {

namespace {

constexpr double kTrimRate = 48000.0;

// A trim field: 13 bits of samples after three reserved.
double TrimSeconds(const std::uint8_t* at) {
  // The bytes 0x01 0x38 give 312 samples, 0.0065 s.
  return double((at[0] & 0x1F) << 8 | at[1]) / kTrimRate;
}

}  // namespace

bool OpensOpusAccessUnit(const std::uint8_t* data, std::size_t size) {
  // The two reserved bits are zero: a DTS frame's sync word (0x7FFE) sets one.
  return size >= 3 && data[0] == 0x7F && (data[1] & 0xE3) == 0xE0;
}

OpusUnitsLength OpusAccessUnitsLength(const std::uint8_t* data, std::size_t size) {
  OpusUnitsLength length;
  double seconds = 0;
  std::size_t at = 0;
  bool first = true;
  while (at < size) {
    if (!OpensOpusAccessUnit(data + at, size - at)) return length;
    const std::uint8_t flags = data[at + 1];
    at += 2;
    std::size_t unit = 0;
    // A 0xFF says another size byte follows: 0xFF 0x2D makes 300, and exactly 255 needs a closing
    // 0x00.
    for (;;) {
      if (at >= size) return length;
      const std::uint8_t byte = data[at++];
      unit += byte;
      if (byte != 0xFF) break;
    }
    double trims = 0;
    if (flags & 0x10) {
      if (size - at < 2) return length;
      const double trim = TrimSeconds(data + at);
      if (first) length.start_trim = trim;
      trims += trim;
      at += 2;
    }
    if (flags & 0x08) {
      if (size - at < 2) return length;
      trims += TrimSeconds(data + at);
      at += 2;
    }
    // A length byte and that many bytes after it, skipped unread; at is tested first so the
    // subtraction cannot wrap.
    if (flags & 0x04) {
      if (at >= size || size - at - 1 < data[at]) return length;
      at += 1 + std::size_t(data[at]);
    }
    if (unit == 0 || size - at < unit) return length;
    const double lasts = OpusPacketSeconds(data + at, unit);
    if (lasts < 0) return length;
    seconds += lasts - trims;
    at += unit;
    first = false;
  }
  length.seconds = seconds;
  return length;
}

}  // namespace decodekit
