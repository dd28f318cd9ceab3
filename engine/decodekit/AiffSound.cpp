/*
 * Finds the sound in an AIFF or AIFF-C file and tells how loud one of its frames is, without
 * decoding the whole. ReadAiffSound walks the form's chunks: the common chunk gives channels,
 * sample size, encoding and rate, and the sound data chunk, which must come after it, gives the
 * byte range. The result carries a function that measures a frame's peak through Magnitude. The
 * record means something only when true is returned, since the rate is stored before later checks
 * can fail.
 */
#include "engine/decodekit/AiffSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace decodekit {

namespace {

std::uint64_t Big(const std::uint8_t* p, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | p[i];
  return value;
}

// An 80-bit IEEE 754 extended value: sign, 15-bit exponent, 64-bit mantissa.
double Extended(const std::uint8_t* p) {
  // The mantissa holds its leading 1 explicitly, hence the further 63 beside the bias of 16383.
  // For 44100 the exponent field is 16398 and the mantissa 44100 shifted left by 48, scaled here
  // by 2 to the -48.
  const int exponent = int(Big(p, 2) & 0x7FFF);
  if (exponent == 0x7FFF) return NAN;
  const double value = std::ldexp(double(Big(p + 2, 8)), exponent - 16383 - 63);
  return (p[0] & 0x80) ? -value : value;
}

enum class Samples { kBigInteger, kLittleInteger, kFloat };

// One sample's magnitude, 0..1 of full scale.
float Magnitude(const std::uint8_t* p, int bytes, Samples kind) {
  if (kind == Samples::kFloat) {
    const std::uint64_t bits = Big(p, bytes);
    if (bytes == 4) {
      const std::uint32_t narrow = std::uint32_t(bits);
      float v;
      std::memcpy(&v, &narrow, 4);
      // A NaN or infinity counts as silence, which keeps a frame's peak finite.
      return std::isfinite(v) ? std::fabs(v) : 0.0f;
    }
    double v;
    std::memcpy(&v, &bits, 8);
    return std::isfinite(v) ? float(std::fabs(v)) : 0.0f;
  }
  std::uint64_t raw = 0;
  for (int i = 0; i < bytes; ++i)
    raw = raw << 8 | p[kind == Samples::kBigInteger ? i : bytes - 1 - i];
  const int bits = 8 * bytes;
  // Shifting the sample to the top and back extends its sign: the 16-bit 0x8000 becomes -32768,
  // whose magnitude over 32768 is exactly 1.
  const std::int64_t value = std::int64_t(raw << (64 - bits)) >> (64 - bits);
  return float(std::fabs(double(value)) / std::ldexp(1.0, bits - 1));
}

}  // namespace

bool IsAiffFile(const std::uint8_t* data, std::size_t size) {
  return size >= 12 && std::memcmp(data, "FORM", 4) == 0 &&
         (std::memcmp(data + 8, "AIFF", 4) == 0 || std::memcmp(data + 8, "AIFC", 4) == 0);
}

bool ReadAiffSound(const ByteSource& file, PcmSound& sound) {
  const std::vector<std::uint8_t> form = file.ReadBytes(0, 12);
  if (!IsAiffFile(form.data(), form.size())) return false;
  const bool compressed = std::memcmp(form.data() + 8, "AIFC", 4) == 0;
  int channels = 0;
  int sample_bytes = 0;
  Samples kind = Samples::kBigInteger;
  bool common = false;
  constexpr int kChunksLooked = 64;
  std::uint64_t at = 12;
  for (int chunk = 0; chunk < kChunksLooked; ++chunk) {
    const std::vector<std::uint8_t> head = file.ReadBytes(at, 8);
    if (head.size() < 8) return false;
    const std::uint64_t size = Big(head.data() + 4, 4);
    if (std::memcmp(head.data(), "COMM", 4) == 0) {
      const std::vector<std::uint8_t> body = file.ReadBytes(at + 8, 22);
      if (size < 18 || body.size() < 18) return false;
      channels = int(Big(body.data(), 2));
      const int bits = int(Big(body.data() + 6, 2));
      // Sizes that are not whole bytes take the next whole one: 12 bits are read as 2 bytes.
      sample_bytes = (bits + 7) / 8;
      sound.sample_rate = Extended(body.data() + 8);
      if (compressed) {
        if (size < 22 || body.size() < 22) return false;
        const char* type = reinterpret_cast<const char*>(body.data() + 18);
        if (std::memcmp(type, "sowt", 4) == 0) {
          kind = Samples::kLittleInteger;
        } else if (std::memcmp(type, "fl32", 4) == 0 || std::memcmp(type, "FL32", 4) == 0 ||
                   std::memcmp(type, "fl64", 4) == 0 || std::memcmp(type, "FL64", 4) == 0) {
          kind = Samples::kFloat;
          // The float types fix the sample size by their name, whatever the bits field says.
          sample_bytes = type[2] == '3' ? 4 : 8;
        } else if (std::memcmp(type, "NONE", 4) != 0 && std::memcmp(type, "twos", 4) != 0) {
          return false;
        }
      }
      if (channels < 1 || sample_bytes < 1 || (kind != Samples::kFloat && sample_bytes > 4))
        return false;
      common = true;
    } else if (std::memcmp(head.data(), "SSND", 4) == 0) {
      const std::vector<std::uint8_t> offset = file.ReadBytes(at + 8, 4);
      if (!common || size < 8 || offset.size() < 4) return false;
      // Sixteen bytes precede the samples: the chunk's header of 8, then the offset and block size
      // of 4 each. The offset skips further bytes before the first frame.
      sound.begin = at + 16 + Big(offset.data(), 4);
      sound.end = at + 8 + size;
      sound.frame_bytes = std::uint64_t(channels) * std::uint64_t(sample_bytes);
      // Captured by value, as the function is called after these locals are gone.
      sound.frame_peak = [channels, sample_bytes, kind](const std::uint8_t* frame) {
        float peak = 0;
        for (int c = 0; c < channels; ++c)
          peak = std::max(peak, Magnitude(frame + c * sample_bytes, sample_bytes, kind));
        return peak;
      };
      return sound.begin <= sound.end;
    }
    at += 8 + size + (size & 1);  // chunks are padded to an even length
  }
  return false;
}

}  // namespace decodekit
