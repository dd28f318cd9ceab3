/*
 * Turns the headers of AU, W64 and VOC files into a PcmSound: a byte range, a frame size, a rate
 * and a function that gives a frame's peak. Each reader gathers a Layout and a range from its own
 * header and ends in Fill, which makes the last checks and is the one place that writes to the
 * sound. So a reader that returns false leaves the caller's sound as it was.
 */
#include "engine/decodekit/SampleHeadersSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/containers/AuLength.h"
#include "engine/containers/W64Length.h"

namespace decodekit {

namespace {

enum class Samples { kSigned, kUnsigned, kFloat };

// How samples lie in a frame. The zeros it starts with are values Fill refuses, so a header must
// set both.
struct Layout {
  int channels = 0;
  int sample_bytes = 0;
  bool big_endian = false;
  Samples kind = Samples::kSigned;
};

// Takes the most significant byte first, whichever end it stands at: 34 12 read little-endian
// gives 0x1234. At most 8 bytes fit.
std::uint64_t Value(const std::uint8_t* p, int bytes, bool big_endian) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | p[big_endian ? i : bytes - 1 - i];
  return value;
}

// One sample's magnitude, 0..1 of full scale.
float Magnitude(const std::uint8_t* p, const Layout& layout) {
  const std::uint64_t raw = Value(p, layout.sample_bytes, layout.big_endian);
  if (layout.kind == Samples::kFloat) {
    if (layout.sample_bytes == 4) {
      const std::uint32_t narrow = std::uint32_t(raw);
      float v;
      std::memcpy(&v, &narrow, 4);
      // NaN and infinity count as silence, so a frame's peak stays finite.
      return std::isfinite(v) ? std::fabs(v) : 0.0f;
    }
    double v;
    std::memcpy(&v, &raw, 8);
    return std::isfinite(v) ? float(std::fabs(v)) : 0.0f;
  }
  // Unsigned samples are one byte wide in both formats that set this kind, with silence at 128: 0
  // gives 1.0 and 255 gives 127/128.
  if (layout.kind == Samples::kUnsigned) return float(std::fabs(double(raw) - 128.0) / 128.0);
  const int bits = 8 * layout.sample_bytes;
  // Moves the sample's sign bit to the top and shifts back to extend it: 16-bit 0xFF00 becomes
  // -256, a magnitude of 256/32768. A width of 0 would shift by 64, which is undefined; Fill keeps
  // it out.
  const std::int64_t value = std::int64_t(raw << (64 - bits)) >> (64 - bits);
  return float(std::fabs(double(value)) / std::ldexp(1.0, bits - 1));
}

bool Fill(const Layout& layout, std::uint64_t begin, std::uint64_t end, double rate,
          PcmSound& sound) {
  // Written as a negation so that a NaN rate is refused too. An empty range, begin equal to end,
  // passes.
  if (layout.channels < 1 || layout.sample_bytes < 1 || !(rate > 0) || begin > end) return false;
  sound.begin = begin;
  sound.end = end;
  sound.frame_bytes = std::uint64_t(layout.channels) * std::uint64_t(layout.sample_bytes);
  sound.sample_rate = rate;
  // The layout is captured by copy, as the function outlives the reader's local one.
  sound.frame_peak = [layout](const std::uint8_t* frame) {
    float peak = 0;
    for (int c = 0; c < layout.channels; ++c)
      peak = std::max(peak, Magnitude(frame + c * layout.sample_bytes, layout));
    return peak;
  };
  return true;
}

// The W64 identifiers' last twelve bytes that every chunk but the first shares.
const std::uint8_t kChunkTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                     0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr std::size_t kW64ChunkHeader = 24;
// Bounds the walk, so a file of many small chunks with no data chunk ends in false.
constexpr int kMostW64Chunks = 64;
constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

bool Named(const std::uint8_t* id, const char* name) {
  return std::memcmp(id, name, 4) == 0 && std::memcmp(id + 4, kChunkTail, 12) == 0;
}

const char kVocSignature[] = "Creative Voice File\x1A";
constexpr std::uint64_t kVocSizeWraps = std::uint64_t(1) << 24;
constexpr std::uint64_t kVocShortBy = 8;

}  // namespace

bool ReadAuSound(const ByteSource& file, PcmSound& sound) {
  const std::vector<std::uint8_t> h = file.ReadBytes(0, 24);
  if (!IsAuFile(h.data(), h.size())) return false;
  const std::uint64_t offset = Value(&h[4], 4, true);
  const std::uint64_t size = Value(&h[8], 4, true);
  Layout layout;
  layout.big_endian = true;
  // Capped before the cast, so that a 32-bit count cannot turn negative as an int.
  layout.channels = int(std::min<std::uint64_t>(Value(&h[20], 4, true), 64));
  switch (Value(&h[12], 4, true)) {
    case 2:
    case 3:
    case 4:
    case 5:
      // Encodings 2 to 5 are linear integers of 1 to 4 bytes: 3 is 16-bit, so 2 bytes.
      layout.sample_bytes = int(Value(&h[12], 4, true)) - 1;
      break;
    case 6:
    case 7:
      layout.kind = Samples::kFloat;
      layout.sample_bytes = Value(&h[12], 4, true) == 6 ? 4 : 8;
      break;
    default:
      return false;
  }
  // Both fields are 32 bits wide, so their 64-bit sum cannot wrap. An offset past the file's end
  // leaves end below it, and Fill refuses that.
  const std::uint64_t end =
      size == 0xFFFFFFFFu ? file.Size() : std::min(file.Size(), offset + size);
  return Fill(layout, offset, end, double(Value(&h[16], 4, true)), sound);
}

bool ReadW64Sound(const ByteSource& file, PcmSound& sound) {
  const std::vector<std::uint8_t> head = file.ReadBytes(0, 40);
  if (!IsW64File(head.data(), head.size())) return false;
  Layout layout;
  double rate = 0;
  bool format = false;
  std::uint64_t at = 40;
  for (int n = 0; n < kMostW64Chunks; ++n) {
    // 26 bytes past the header reach the first two of an extensible format's sub-format. Near the
    // end of the file fewer may come, hence the size checks.
    const std::vector<std::uint8_t> h = file.ReadBytes(at, kW64ChunkHeader + 26);
    if (h.size() < kW64ChunkHeader) return false;
    const std::uint64_t chunk = Value(&h[16], 8, false);
    // A chunk's size counts its own 24-byte header; less would make the subtraction for the data
    // size wrap.
    if (chunk < kW64ChunkHeader) return false;
    if (Named(h.data(), "fmt ") && h.size() >= kW64ChunkHeader + 16) {
      const std::uint8_t* f = &h[kW64ChunkHeader];
      std::uint64_t tag = Value(f, 2, false);
      if (tag == kExtensible && chunk >= kW64ChunkHeader + 26 && h.size() >= kW64ChunkHeader + 26)
        tag = Value(f + 24, 2, false);  // its sub-format's first two bytes
      const int bits = int(Value(f + 14, 2, false));
      layout.channels = int(Value(f + 2, 2, false));
      rate = double(Value(f + 4, 4, false));
      layout.sample_bytes = bits / 8;
      if (bits % 8 != 0 || bits < 8 || layout.sample_bytes > 8) return false;
      if (tag == kFloat) {
        if (bits != 32 && bits != 64) return false;
        layout.kind = Samples::kFloat;
      } else if (tag == kPcm) {
        if (bits > 32) return false;
        layout.kind = bits == 8 ? Samples::kUnsigned : Samples::kSigned;
      } else {
        return false;
      }
      format = true;
    } else if (Named(h.data(), "data")) {
      // Without a format read before it, the data has no layout to be measured by.
      if (!format) return false;
      const std::uint64_t body = at + kW64ChunkHeader;
      const std::uint64_t declared = chunk - kW64ChunkHeader;
      // The inner minimum keeps a huge declared size from wrapping the sum; the outer one ends the
      // sound with the file.
      const std::uint64_t end = std::min(file.Size(), body + std::min(declared, file.Size()));
      return Fill(layout, body, end, rate, sound);
    }
    if (chunk > file.Size()) return false;
    // Chunks start on 8-byte bounds: a size of 50 moves on by 56.
    at += (chunk + 7) / 8 * 8;
  }
  return false;
}

bool ReadVocSound(const ByteSource& file, PcmSound& sound) {
  const std::vector<std::uint8_t> h = file.ReadBytes(0, 26);
  if (h.size() < 26 || std::memcmp(h.data(), kVocSignature, sizeof kVocSignature - 1) != 0)
    return false;
  std::uint64_t at = Value(&h[20], 2, false);
  std::vector<std::uint8_t> b = file.ReadBytes(at, 16);
  if (b.size() < 16) return false;
  // An extended block before a sound block names its rate and channels in its place.
  int extended_channels = 0;
  double extended_rate = 0;
  if (b[0] == 8 && Value(&b[1], 3, false) == 4) {
    extended_channels = b[7] + 1;
    // The divisor covers all channels together: a field of 33536 in mono gives 256000000 / 32000 =
    // 8000 Hz.
    extended_rate = 256000000.0 / (65536.0 - double(Value(&b[4], 2, false))) / extended_channels;
    // The extended block takes 8 bytes: type, three of size, four of body. A sound block of type 1
    // must follow directly.
    at += 8;
    b = file.ReadBytes(at, 16);
    if (b.size() < 16 || b[0] != 1) return false;
  }
  const std::uint64_t body = at + 4;
  const std::uint64_t size = Value(&b[1], 3, false);
  Layout layout;
  double rate = 0;
  std::uint64_t samples_at = 0;
  if (b[0] == 9 && size > 12) {  // a new sound block: rate, bits, channels, codec
    rate = double(Value(&b[4], 4, false));
    const int bits = b[8];
    const std::uint64_t codec = Value(&b[10], 2, false);
    layout.channels = b[9];
    layout.sample_bytes = bits / 8;
    if (!((codec == 4 && bits == 16) || (codec == 0 && bits == 8))) return false;
    layout.kind = bits == 8 ? Samples::kUnsigned : Samples::kSigned;
    samples_at = body + 12;
  } else if (b[0] == 1 && size > 2 && b[5] == 0) {  // a sound block of 8-bit samples
    // The rate byte counts down from 256: 131 gives 1000000 / 125 = 8000 Hz. An extended block's
    // rate and channels take precedence.
    rate = extended_rate > 0 ? extended_rate : 1000000.0 / (256.0 - b[4]);
    layout.channels = extended_rate > 0 ? extended_channels : 1;
    layout.sample_bytes = 1;
    layout.kind = Samples::kUnsigned;
    samples_at = body + 2;
  } else {
    return false;
  }
  // The block runs to the terminator in the last byte, or to the end of the file.
  const std::uint64_t file_size = file.Size();
  for (const std::uint64_t end : {file_size - 1, file_size}) {
    if (end < body + size) continue;
    // The size field keeps 24 bits, so a block of 16777316 bytes says 100, and what lies past
    // those 100 is a whole 16777216. A remainder other than 0 or 8 means that the block does not
    // end here.
    const std::uint64_t past = (end - body - size) % kVocSizeWraps;
    if (past == 0 || past == kVocShortBy) return Fill(layout, samples_at, end, rate, sound);
  }
  return false;
}

}  // namespace decodekit
