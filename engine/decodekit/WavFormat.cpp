#include "engine/decodekit/WavFormat.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/audiodata/DecodeLimits.h"
#include "engine/decodekit/G711.h"
#include "engine/audiodata/LittleEndian.h"

namespace decodekit {
namespace {

constexpr int kFormatPcm = 1;
constexpr int kFormatMsAdpcm = 2;
constexpr int kFormatFloat = 3;
constexpr int kFormatALaw = 6;
constexpr int kFormatULaw = 7;
constexpr int kFormatImaAdpcm = 0x11;
constexpr int kFormatGsm = 0x31;
constexpr int kFormatExtensible = 0xFFFE;

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(LittleEndian(p, 2)); }
std::uint32_t U32(const std::uint8_t* p) { return std::uint32_t(LittleEndian(p, 4)); }

bool IsG711(const WavFormat& f) { return f.encoding == kFormatALaw || f.encoding == kFormatULaw; }

// Frames in a block of a block codec, from its fixed layout: 0 when unknown or impossible.
long FramesPerBlock(const WavFormat& f) {
  const long block = long(f.block_align);
  const long channels = f.channels;
  switch (f.encoding) {
    case kFormatImaAdpcm:  // per channel a 4-byte header holding one frame, then 4-bit codes
      return block > 4 * channels && block % (4 * channels) == 0 ? (block - 4 * channels) * 2 / channels + 1 : 0;
    case kFormatMsAdpcm:  // per channel a 7-byte header holding two frames, then 4-bit codes
      return block > 7 * channels ? (block - 7 * channels) * 2 / channels + 2 : 0;
    case kFormatGsm:  // two frames of 160 samples in 65 bytes, mono
      return channels == 1 && block == 65 ? 320 : 0;
    default:
      return 0;
  }
}

// A block of f's encoding from p on, as its encoder writes every one: each channel's IMA
// header a step index of 0 to 88 and a zero byte, each channel's Microsoft ADPCM header a
// predictor the format chunk holds, each of a GSM block's eight subframes a pitch lag of 40
// to 120 (its 260-bit frames packed from the lowest bit up).
bool LooksLikeBlock(const WavFormat& f, const std::uint8_t* p) {
  switch (f.encoding) {
    case kFormatImaAdpcm:
      for (long c = 0; c < f.channels; ++c)
        if (p[4 * c + 2] > 88 || p[4 * c + 3] != 0) return false;
      return true;
    case kFormatMsAdpcm:
      for (long c = 0; c < f.channels; ++c)
        if (p[c] >= (f.coefficients > 0 ? f.coefficients : 7)) return false;
      return true;
    case kFormatGsm:
      for (int frame = 0; frame < 2; ++frame) {
        for (int sub = 0; sub < 4; ++sub) {
          const int bit = frame * 260 + 36 + sub * 56;  // after the frame's reflection codes
          const unsigned lag = (unsigned(p[bit / 8]) | unsigned(p[bit / 8 + 1]) << 8) >> (bit % 8) & 0x7F;
          if (lag < 40 || lag > 120) return false;
        }
      }
      return true;
    default:
      return true;
  }
}

}  // namespace

std::size_t WavBlockBytesHeld(const WavFormat& f, const std::uint8_t* p, std::size_t bytes) {
  if (WavDecodes(f) || FramesPerBlock(f) == 0) return bytes;
  std::size_t held = 0;
  while (bytes - held >= f.block_align && LooksLikeBlock(f, p + held)) held += f.block_align;
  return held;
}

bool WavDecodes(const WavFormat& f) {
  if (IsG711(f)) return f.bits == 8 && f.block_align == std::size_t(f.channels);
  return f.encoding == kFormatPcm || f.encoding == kFormatFloat;
}

bool SameWavFormat(const WavFormat& a, const WavFormat& b) {
  return a.encoding == b.encoding && a.channels == b.channels && a.sample_rate == b.sample_rate &&
         a.bits == b.bits && a.block_align == b.block_align;
}

WavFormat ParseWavFormat(const std::uint8_t* body, std::size_t size) {
  if (size < 16) throw InvalidHeader("WAV: format chunk too short");
  WavFormat f;
  f.encoding = U16(body);
  f.channels = U16(body + 2);
  f.sample_rate = long(U32(body + 4));
  f.block_align = U16(body + 12);
  f.bits = U16(body + 14);
  if (f.encoding == kFormatExtensible) {
    if (size < 40) throw InvalidHeader("WAV: extensible format chunk too short");
    f.encoding = U16(body + 24);  // the sub-format GUID begins with the plain format tag
  }
  CheckStreamFormat("WAV", f.channels, f.sample_rate);
  if (!WavDecodes(f)) {
    // Another decoder's to read, once the rest of the file is found sound.
    if (f.block_align == 0) throw InvalidHeader("WAV: block alignment of 0");
    if (f.encoding == kFormatMsAdpcm && size >= 22) f.coefficients = U16(body + 20);
    return f;
  }
  if (IsG711(f)) return f;
  bool pcm_bits = f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32;
  bool float_bits = f.bits == 32 || f.bits == 64;
  if ((f.encoding == kFormatPcm && !pcm_bits) || (f.encoding == kFormatFloat && !float_bits))
    throw std::runtime_error("WAV: unsupported sample size of " + std::to_string(f.bits) + " bits");
  if (f.block_align != std::size_t(f.channels) * std::size_t(f.bits / 8))
    throw InvalidHeader("WAV: block alignment " + std::to_string(f.block_align) +
                             " does not match " + std::to_string(f.channels) + " channels of " +
                             std::to_string(f.bits) + " bits");
  return f;
}

double WavBlockSeconds(const WavFormat& f) {
  if (f.sample_rate < 1 || f.block_align == 0) return -1;
  const long frames = WavDecodes(f) ? 1 : FramesPerBlock(f);
  return frames > 0 ? double(frames) / double(f.sample_rate) : -1;
}

double WavSecondsIn(const WavFormat& f, std::uint64_t bytes) {
  const double block = WavBlockSeconds(f);
  return block < 0 ? -1 : double(bytes / f.block_align) * block;
}

float ReadWavSample(const std::uint8_t* p, const WavFormat& f) {
  if (f.encoding == kFormatULaw) return float(ULawToLinear(p[0])) / 32768.0f;
  if (f.encoding == kFormatALaw) return float(ALawToLinear(p[0])) / 32768.0f;
  if (f.encoding == kFormatFloat) {
    if (f.bits == 32) {
      float v;
      std::memcpy(&v, p, 4);  // WAV is little-endian, as are the machines we build for
      return v;
    }
    double v;
    std::memcpy(&v, p, 8);
    return float(v);
  }
  switch (f.bits) {
    case 8:
      return (float(p[0]) - 128.0f) / 128.0f;
    case 16:
      return float(std::int16_t(U16(p))) / 32768.0f;
    case 24: {
      std::int32_t v = std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                    std::uint32_t(p[2]) << 24) >>
                       8;
      return float(v) / 8388608.0f;
    }
    default:
      return float(double(std::int32_t(U32(p))) / 2147483648.0);
  }
}

}  // namespace decodekit
