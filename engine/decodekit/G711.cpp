#include "engine/decodekit/G711.h"

namespace decodekit {

// Each code is sent with its bits inverted (u-law) or its even bits inverted (A-law); what
// is left is a sign bit, a three-bit segment and a four-bit step within it. A segment
// doubles the step size of the one below it.

std::int16_t ULawToLinear(std::uint8_t code) {
  const int u = ~code & 0xFF;
  constexpr int kBias = 0x84;  // makes the segments' ends powers of two
  const int magnitude = ((((u & 0x0F) << 3) + kBias) << ((u & 0x70) >> 4)) - kBias;
  return std::int16_t((u & 0x80) ? -magnitude : magnitude);
}

std::int16_t ALawToLinear(std::uint8_t code) {
  const int a = code ^ 0x55;
  const int segment = (a & 0x70) >> 4;
  int magnitude = (a & 0x0F) << 4;
  if (segment == 0) {
    magnitude += 8;
  } else {
    magnitude = (magnitude + 0x108) << (segment - 1);
  }
  return std::int16_t((a & 0x80) ? magnitude : -magnitude);
}

}  // namespace decodekit
