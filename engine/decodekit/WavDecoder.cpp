#include "engine/decodekit/WavDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/decodekit/DecodeLimits.h"
#include "engine/decodekit/HeldAudio.h"
#include "engine/decodekit/Rf64Sizes.h"
#include "engine/decodekit/UnwrittenSizes.h"

namespace decodekit {
namespace {

constexpr int kFormatPcm = 1;
constexpr int kFormatFloat = 3;
constexpr int kFormatExtensible = 0xFFFE;

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

struct WavFormat {
  int encoding = 0;  // kFormatPcm or kFormatFloat
  long channels = 0;
  long sample_rate = 0;
  int bits = 0;
  std::size_t block_align = 0;
};

bool Decodes(const WavFormat& f) { return f.encoding == kFormatPcm || f.encoding == kFormatFloat; }

WavFormat ParseFormat(const std::uint8_t* body, std::size_t size) {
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
  if (!Decodes(f)) {
    // Another decoder's to read, once the rest of the file is found sound.
    if (f.block_align == 0) throw InvalidHeader("WAV: block alignment of 0");
    return f;
  }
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

// A chunk's identifier is four printable characters, the first no space.
bool IsChunkId(const std::uint8_t* p) {
  for (int i = 0; i < 4; ++i)
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  return p[0] != ' ';
}

// The bytes from pos on are whole chunks up to the end of the file (the last one's pad byte
// may be left out): what a writer puts after its audio, and no audio ever is.
bool WholeChunksFrom(const std::uint8_t* data, std::size_t size, std::size_t pos) {
  if (pos >= size) return false;
  while (pos < size) {
    if (size - pos < 8 || !IsChunkId(data + pos)) return false;
    const std::size_t declared = U32(data + pos + 4);
    if (declared > size - pos - 8) return false;
    pos += 8 + declared + (declared & 1);
  }
  return true;
}

float ReadSample(const std::uint8_t* p, const WavFormat& f) {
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

}  // namespace

void WavDecoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  const bool rf64 = size >= 12 && IsRf64Form(data);
  if (size < 12 || (std::memcmp(data, "RIFF", 4) != 0 && !rf64) ||
      std::memcmp(data + 8, "WAVE", 4) != 0)
    throw std::runtime_error("WAV: not a RIFF WAVE file");

  WavFormat format;
  bool have_format = false;
  Ds64Sizes ds64;
  bool have_ds64 = false;
  const std::uint8_t* audio = nullptr;
  std::size_t audio_bytes = 0;
  std::uint64_t declared_audio_bytes = 0;
  bool size_known = false;
  // A data chunk whose size of 0 was written holds nothing: a later one holds the audio.
  bool audio_empty = false;
  std::uint64_t other_audio_bytes = 0;  // in the data chunks not read
  std::size_t pos = 12;
  while (size - pos >= 8) {
    const std::uint8_t* header = data + pos;
    std::uint64_t declared = U32(header + 4);
    std::size_t body = pos + 8;
    std::size_t present = size - body;
    if (rf64 && !have_ds64 && std::memcmp(header, "ds64", 4) == 0) {
      if (declared > present) throw InvalidHeader("WAV: ds64 chunk cut short");
      ds64 = ReadDs64(data + body, std::size_t(declared));
      have_ds64 = true;
    } else if (std::memcmp(header, "fmt ", 4) == 0) {
      if (declared > present) throw InvalidHeader("WAV: format chunk cut short");
      format = ParseFormat(data + body, std::size_t(declared));
      have_format = true;
    } else if (std::memcmp(header, "data", 4) == 0 && audio != nullptr && !audio_empty) {
      other_audio_bytes += std::min<std::uint64_t>(declared, present);
    } else if (std::memcmp(header, "data", 4) == 0) {
      audio = data + body;
      if (have_ds64 && declared == kSizeInDs64) {
        declared = ds64.data;
        size_known = !Ds64SizeUnwritten(declared);
      } else {
        size_known = !WavSizeUnwritten(declared, have_format ? format.block_align : 0, present);
      }
      declared_audio_bytes = declared;
      // A size of 0 was never written, and the audio runs to the end, unless whole chunks
      // follow: then it was, and the chunk holds no audio (a data chunk among them may).
      audio_empty = declared == 0 && WholeChunksFrom(data, size, body);
      if (declared == 0 && !audio_empty) declared = present;
      audio_bytes = declared < present ? std::size_t(declared) : present;
    }
    if (declared > present) break;
    std::size_t next = body + std::size_t(declared) + (declared & 1);  // padded to even sizes
    if (next > size) break;
    pos = next;
  }
  // From here the file is a RIFF WAVE file of a layout we read: what fails is final.
  if (!have_format) throw InvalidHeader("WAV: no format chunk");
  if (audio == nullptr) throw InvalidHeader("WAV: no data chunk");
  if (!Decodes(format)) {
    if (audio_bytes < format.block_align) throw InvalidHeader("WAV: no audio frames found");
    throw ForeignEncoding("WAV: encoding " + std::to_string(format.encoding));
  }

  std::size_t frames = audio_bytes / format.block_align;
  if (size_known)
    out.announced_frames =
        std::int64_t(std::min<std::uint64_t>(declared_audio_bytes / format.block_align, INT64_MAX));
  std::size_t count = frames * std::size_t(format.channels);
  if (count > kMaxDecodedSamples)
    throw InvalidHeader("WAV: data chunk is longer than the supported maximum");
  SetOrCheckFormat("WAV", out, format.channels, format.sample_rate);
  CheckSampleCount(out, count);
  out.samples.resize(count);
  std::size_t step = std::size_t(format.bits / 8);
  for (std::size_t i = 0; i < count; ++i) out.samples[i] = ReadSample(audio + i * step, format);
  RequireAudio("WAV", out);
  // What the file holds: the audio of every data chunk.
  const std::uint64_t held_frames = frames + other_audio_bytes / format.block_align;
  AccountForHeldAudio(double(held_frames) / double(format.sample_rate), out);
}

}  // namespace decodekit
