#pragma once
// The two companding laws of G.711, as a WAV's u-law (format 7) and A-law (format 6) audio
// holds them: one byte a sample, expanded to 16-bit linear values.
#include <cstdint>

namespace decodekit {

// A u-law byte as a linear sample: -32124 to 32124.
std::int16_t ULawToLinear(std::uint8_t code);

// An A-law byte as a linear sample: -32256 to 32256.
std::int16_t ALawToLinear(std::uint8_t code);

}  // namespace decodekit
