#include "engine/containers/RawFramesLength.h"

#include <algorithm>
#include <cstring>

#include "engine/decodekit/Mp3Frames.h"

namespace decodekit {

namespace {

enum class Kind { kNone, kAdts, kAc3, kEac3, kMpeg };

// A frame header, as far as its length and the fields a stream keeps from frame to frame.
struct RawFrame {
  Kind kind = Kind::kNone;
  std::size_t bytes = 0;
  unsigned format = 0;
};

constexpr std::size_t kAdtsHeader = 7;
constexpr std::size_t kAc3Header = 6;
constexpr std::size_t kMpegHeader = 4;

std::size_t HeaderBytes(Kind kind) {
  switch (kind) {
    case Kind::kAdts:
      return kAdtsHeader;
    case Kind::kAc3:
    case Kind::kEac3:
      return kAc3Header;
    default:
      return kMpegHeader;
  }
}

RawFrame Adts(const std::uint8_t* p) {
  RawFrame f;
  const unsigned rate_index = (p[2] >> 2) & 0xF;
  const std::size_t bytes = std::size_t(p[3] & 3) << 11 | std::size_t(p[4]) << 3 | p[5] >> 5;
  const std::size_t header = (p[1] & 1) ? kAdtsHeader : kAdtsHeader + 2;  // its CRC
  if (rate_index >= 13 || bytes <= header) return f;
  f.kind = Kind::kAdts;
  f.bytes = bytes;
  // MPEG version, profile, rate and channels.
  f.format = unsigned(p[1] & 0x08) << 8 | unsigned(p[2] & 0xFD) << 1 | (p[3] >> 6);
  return f;
}

RawFrame Ac3(const std::uint8_t* p) {
  RawFrame f;
  const int bsid = p[5] >> 3;
  const int fscod = p[4] >> 6;
  if (bsid <= 10) {
    const int code = p[4] & 0x3F;
    if (fscod == 3 || code >= 38) return f;
    static const int kKbps[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                  192, 224, 256, 320, 384, 448, 512, 576, 640};
    const int kbps = kKbps[code / 2];
    // 16-bit words of 1536 samples at 48, 44.1 or 32 kHz; at 44.1 kHz an odd code adds one.
    const int words = fscod == 0 ? kbps * 2 : fscod == 1 ? kbps * 320 / 147 + (code & 1) : kbps * 3;
    f.kind = Kind::kAc3;
    f.bytes = std::size_t(words) * 2;
    f.format = unsigned(fscod);
    return f;
  }
  if (bsid > 16 || (fscod == 3 && ((p[4] >> 4) & 3) == 3)) return f;
  f.kind = Kind::kEac3;
  f.bytes = (std::size_t(p[2] & 7) << 8 | p[3]) * 2 + 2;
  // Substreams of one program share the sample rate; their channels may differ.
  f.format = fscod == 3 ? 4u + ((p[4] >> 4) & 3) : unsigned(fscod);
  return f;
}

RawFrame Parse(const std::uint8_t* p, std::size_t avail) {
  if (avail >= kAdtsHeader && p[0] == 0xFF && (p[1] & 0xF6) == 0xF0) return Adts(p);
  if (avail >= kAc3Header && p[0] == 0x0B && p[1] == 0x77) return Ac3(p);
  RawFrame f;
  if (avail < kMpegHeader) return f;
  // Layer III is our own decoder's, under any name it reads.
  const MpegFrame mpeg = ParseMpegFrame(p);
  if (!mpeg.valid || mpeg.layer == 3) return f;
  f.kind = Kind::kMpeg;
  f.bytes = std::size_t(mpeg.bytes);
  f.format = unsigned(mpeg.mpeg1) | unsigned(mpeg.layer) << 1 | unsigned(mpeg.mono) << 3 |
             unsigned(mpeg.rate) << 4;
  return f;
}

bool Same(const RawFrame& first, const RawFrame& frame) {
  return frame.kind == first.kind && frame.format == first.format;
}

// A frame of first's stream at at that ends at the end or is followed by another header of it:
// no sync word in damaged bytes is taken for one.
bool FollowedFrameAt(const std::uint8_t* data, std::size_t size, std::size_t at,
                     const RawFrame& first) {
  const RawFrame frame = Parse(data + at, size - at);
  if (!Same(first, frame) || frame.bytes > size - at) return false;
  const std::size_t next = at + frame.bytes;
  return next == size || Same(first, Parse(data + next, size - next));
}

std::size_t StreamStart(const std::uint8_t* data, std::size_t size) {
  return std::min(size, Id3v2Length(data, size));
}

}  // namespace

bool IsRawFrameStream(const std::uint8_t* data, std::size_t size) {
  const std::size_t start = StreamStart(data, size);
  const RawFrame first = Parse(data + start, size - start);
  if (first.kind == Kind::kNone || first.bytes >= size - start) return false;
  const std::size_t next = start + first.bytes;
  return Same(first, Parse(data + next, size - next));
}

ContainerLength RawFramesLength(const std::uint8_t* data, std::size_t size) {
  ContainerLength length;
  if (!IsRawFrameStream(data, size)) return length;
  std::size_t at = StreamStart(data, size);
  const RawFrame first = Parse(data + at, size - at);
  std::uint8_t opening[2];
  std::memcpy(opening, data + at, sizeof opening);
  while (at < size) {
    const std::size_t left = size - at;
    const RawFrame frame = Parse(data + at, left);
    if (Same(first, frame)) {
      if (frame.bytes > left) {
        length.cut = true;
        break;
      }
      at += frame.bytes;
      continue;
    }
    // Every frame here follows the one before: what is left too short for a header, and
    // opens as the stream's headers do, is one cut short.
    if (left < HeaderBytes(first.kind) &&
        std::memcmp(data + at, opening, std::min(left, sizeof opening)) == 0) {
      length.cut = true;
      break;
    }
    // Bytes that are no frame: the stream goes on where two frames follow in a row, or ends
    // here (tags, zeros) when none do.
    std::size_t next = at + 1;
    while (next < size && !FollowedFrameAt(data, size, next, first)) ++next;
    at = next;
  }
  return length;
}

}  // namespace decodekit
