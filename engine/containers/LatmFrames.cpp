/*
 * Walks the bytes as LOAS frames and, once a format is met, rewrites each frame whose first
 * payload bit is 1, putting a 0 bit and that format before the rest of its payload. FormatBits
 * parses a carried format only to learn how many bits it spans, so a form it does not know makes
 * Fill give up. The bits stay in format_ from call to call, so pieces must come in stream order.
 */
#include "engine/containers/LatmFrames.h"

#include <utility>

namespace decodekit {

namespace {

constexpr std::size_t kHeader = 3;  // the 11-bit sync word and the 13-bit length
constexpr std::size_t kMostBytes = 8191;

// A frame of at most kMostBytes at at, or 0.
std::size_t FrameAt(const std::uint8_t* data, std::size_t size, std::size_t at) {
  // at must not lie past size, or size - at would wrap; callers step only over frames that fit.
  if (size - at < kHeader || data[at] != 0x56 || (data[at + 1] & 0xE0) != 0xE0) return 0;
  const std::size_t bytes = std::size_t(data[at + 1] & 0x1F) << 8 | data[at + 2];
  return bytes > 0 && bytes <= size - at - kHeader ? bytes : 0;
}

class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t bytes) : data_(data), bits_(bytes * 8) {}
  // High bit first; a read that does not fit moves nothing and leaves value 0.
  bool Read(int count, unsigned& value) {
    value = 0;
    if (at_ + std::size_t(count) > bits_) return false;
    for (int i = 0; i < count; ++i, ++at_) value = value << 1 | Bit(at_);
    return true;
  }
  unsigned Bit(std::size_t at) const { return (data_[at / 8] >> (7 - at % 8)) & 1u; }
  std::size_t at() const { return at_; }

 private:
  const std::uint8_t* data_;
  std::size_t bits_;
  std::size_t at_ = 0;
};

bool Skip(BitReader& bits, int count) {
  unsigned ignored = 0;
  return bits.Read(count, ignored);
}

bool ReadEscaped(BitReader& bits, int count, unsigned escape, int more, unsigned& value) {
  if (!bits.Read(count, value)) return false;
  if (value != escape) return true;
  unsigned extra = 0;
  if (!bits.Read(more, extra)) return false;
  // An object type goes on from 32 (31, then 10, gives 42), while an escaped rate is the 24-bit
  // number itself; count tells the two apart.
  value = count == 5 ? 32 + extra : extra;
  return true;
}

// The audio configuration of the general audio coders, with an SBR or PS signal around one.
bool ReadAudioConfig(BitReader& bits) {
  unsigned object = 0, rate = 0, channels = 0;
  if (!ReadEscaped(bits, 5, 31, 6, object) || !ReadEscaped(bits, 4, 15, 24, rate) ||
      !bits.Read(4, channels) || channels == 0)  // channels of a program element: not read here
    return false;
  // With SBR or PS the type read first names only the extension; a second rate and the type of the
  // coder beneath follow, and that type is what the check below sees.
  if (object == 5 || object == 29) {
    if (!ReadEscaped(bits, 4, 15, 24, rate) || !ReadEscaped(bits, 5, 31, 6, object)) return false;
  }
  if (!(object >= 1 && object <= 4) && object != 6 && object != 7) return false;
  unsigned core = 0, extension = 0;
  if (!Skip(bits, 1) || !bits.Read(1, core) || (core && !Skip(bits, 14)) ||
      !bits.Read(1, extension) || extension)
    return false;
  if (object == 6 && !Skip(bits, 3)) return false;
  return true;
}

// The bits of the stream format after the flag that says a frame carries one, from bit 1 of
// the frame's payload on; 0 when it is of a form not read here.
std::size_t FormatBits(const std::uint8_t* payload, std::size_t bytes) {
  BitReader bits(payload, bytes);
  unsigned value = 0;
  // Version 0, one program of one layer.
  if (!Skip(bits, 1) || !bits.Read(1, value) || value != 0 || !Skip(bits, 1 + 6) ||
      !bits.Read(4, value) || value != 0 || !bits.Read(3, value) || value != 0)
    return 0;
  if (!ReadAudioConfig(bits)) return 0;
  // An extension's sync word here would be read as part of the configuration.
  unsigned sync = 0;
  BitReader ahead = bits;
  if (ahead.Read(11, sync) && sync == 0x2B7) return 0;
  if (!bits.Read(3, value) || value != 0 || !Skip(bits, 8)) return 0;  // frames of any length
  unsigned other = 0;
  if (!bits.Read(1, other)) return 0;
  // Each round takes one flag bit and 8 bits of a length; a set flag means another round.
  for (unsigned escape = other; escape;) {
    if (!bits.Read(1, escape) || !Skip(bits, 8)) return 0;
  }
  unsigned crc = 0;
  if (!bits.Read(1, crc) || (crc && !Skip(bits, 8))) return 0;
  return bits.at() - 1;
}

class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put(unsigned bit) {
    if (used_ % 8 == 0) out_.push_back(0);
    if (bit) out_.back() |= std::uint8_t(0x80u >> (used_ % 8));
    ++used_;
  }
  void Copy(const BitReader& bits, std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; ++at) Put(bits.Bit(at));
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t used_ = 0;
};

}  // namespace

bool LatmFormatFiller::Fill(const std::uint8_t* data, std::size_t size,
                            std::vector<std::uint8_t>& out) {
  const std::size_t kept = out.size();
  // Worked on as a copy, so that a failure further on leaves format_ as it was, just as out is cut
  // back to kept.
  std::vector<std::uint8_t> format = format_;
  bool changed = false;
  std::size_t at = 0;
  for (std::size_t bytes; (bytes = FrameAt(data, size, at)) != 0; at += kHeader + bytes) {
    const std::uint8_t* payload = data + at + kHeader;
    BitReader bits(payload, bytes);
    if (bits.Bit(0) == 0) {
      const std::size_t count = FormatBits(payload, bytes);
      if (count == 0) {
        out.resize(kept);
        return false;
      }
      format.clear();
      for (std::size_t bit = 1; bit <= count; ++bit) format.push_back(std::uint8_t(bits.Bit(bit)));
    }
    // Before any format is met there is nothing to write in, and such frames pass unchanged.
    if (bits.Bit(0) == 0 || format.empty()) {
      out.insert(out.end(), data + at, payload + bytes);
      continue;
    }
    std::vector<std::uint8_t> written;
    BitWriter writer(written);
    writer.Put(0);
    for (const std::uint8_t bit : format) writer.Put(bit);
    // A 10-byte payload with a 44-bit format becomes 1 + 44 + 79 = 124 bits: 16 bytes, the last 4
    // bits zero.
    writer.Copy(bits, 1, bytes * 8);
    if (written.size() > kMostBytes) {
      out.resize(kept);
      return false;
    }
    out.push_back(0x56);
    // The check above keeps the high part within 5 bits, clear of the sync bits: 300 bytes gives
    // E1 2C.
    out.push_back(std::uint8_t(0xE0 | written.size() >> 8));
    out.push_back(std::uint8_t(written.size() & 0xFF));
    out.insert(out.end(), written.begin(), written.end());
    changed = true;
  }
  out.insert(out.end(), data + at, data + size);
  format_ = std::move(format);
  changed_ |= changed;
  return true;
}

std::vector<std::uint8_t> LatmWithFormatInEveryFrame(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  // Behind an ID3v2 tag, as taggers put one in front.
  if (size >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3') {
    // Four bytes of 7 bits each, after a 10-byte header: 00 00 02 01 is 257, so at becomes 267.
    at = 10 + (std::size_t(data[6] & 0x7F) << 21 | std::size_t(data[7] & 0x7F) << 14 |
               std::size_t(data[8] & 0x7F) << 7 | std::size_t(data[9] & 0x7F));
    if (at >= size) return {};
  }
  const std::size_t first = FrameAt(data, size, at);
  // Two frames back to back are asked for, as 11 sync bits can turn up by chance in other data; a
  // lone frame gives an empty result.
  if (first == 0 || FrameAt(data, size, at + kHeader + first) == 0) return {};
  std::vector<std::uint8_t> out(data, data + at);
  out.reserve(size + size / 8);
  LatmFormatFiller filler;
  if (!filler.Fill(data + at, size - at, out) || !filler.Changed()) return {};
  return out;
}

}  // namespace decodekit
