#pragma once
// Native FLAC streams edited frame by frame, for tests of copies cut from a stream's front:
// the frames found by their checksums, a copy of the frames from one on under the source's
// metadata, and a stream whose frames are numbered anew (by sample, or from a later frame).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testfiles {

using FlacBytes = std::vector<std::uint8_t>;

inline std::uint8_t FlacCrc8(const std::uint8_t* bytes, std::size_t length) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = std::uint8_t(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

inline std::uint16_t FlacCrc16(const std::uint8_t* bytes, std::size_t length) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= std::uint16_t(bytes[i] << 8);
    for (int k = 0; k < 8; ++k) crc = std::uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
  }
  return crc;
}

// Past "fLaC" and the metadata blocks, each a header of four bytes with its length.
inline std::size_t FlacFirstFrame(const FlacBytes& b) {
  std::size_t at = 4;
  for (bool last = false; !last && at + 4 <= b.size();) {
    last = (b[at] & 0x80) != 0;
    at += 4 + (std::size_t(b[at + 1]) << 16 | std::size_t(b[at + 2]) << 8 | b[at + 3]);
  }
  return at;
}

// The bytes of a frame's number in the extended UTF-8 form its first byte opens, 0 for none.
inline std::size_t FlacNumberBytes(std::uint8_t lead) {
  std::size_t ones = 0;
  while (ones < 8 && (lead & (0x80 >> ones))) ++ones;
  return ones == 0 ? 1 : ones == 1 || ones == 8 ? 0 : ones;
}

// The length of the frame header at `at` up to its checksum byte, 0 where none is there.
inline std::size_t FlacHeaderLength(const FlacBytes& b, std::size_t at) {
  if (at + 6 > b.size() || b[at] != 0xFF || (b[at + 1] & 0xFE) != 0xF8) return 0;
  const std::size_t coded = FlacNumberBytes(b[at + 4]);
  if (coded == 0) return 0;
  const int block_code = b[at + 2] >> 4, rate_code = b[at + 2] & 0x0F;
  std::size_t length = 4 + coded + (block_code == 6 ? 1 : block_code == 7 ? 2 : 0) +
                       (rate_code == 12 ? 1 : (rate_code == 13 || rate_code == 14) ? 2 : 0);
  if (at + length + 1 > b.size() || FlacCrc8(b.data() + at, length) != b[at + length]) return 0;
  return length;
}

// Where each frame starts: a header of a sound checksum whose frame, up to the next such
// header, ends in a sound checksum of its own. The last frame runs to the end.
inline std::vector<std::size_t> FlacFrameStarts(const FlacBytes& b) {
  std::vector<std::size_t> starts{FlacFirstFrame(b)};
  for (std::size_t at = starts.back() + 1; at + 2 <= b.size(); ++at) {
    if (FlacHeaderLength(b, at) == 0) continue;
    if (FlacCrc16(b.data() + starts.back(), at - starts.back()) == 0) starts.push_back(at);
  }
  return starts;
}

// The source's metadata (its stream information and total untouched), then its frames from
// frame `from` on: what a stream copy cut from the front holds.
inline FlacBytes FlacFromFrame(const FlacBytes& b, std::size_t from) {
  const std::vector<std::size_t> starts = FlacFrameStarts(b);
  FlacBytes out(b.begin(), b.begin() + std::ptrdiff_t(starts.front()));
  out.insert(out.end(), b.begin() + std::ptrdiff_t(starts.at(from)), b.end());
  return out;
}

// Each frame numbered anew, from `first` on, as a copy cut from the front of a long stream
// numbers them: by frame where by_sample is false, as a stream of fixed blocks does, else by its
// first sample in blocks of `block`, as one of varying blocks does (the stream information's
// smallest block then set below its largest).
inline FlacBytes FlacNumberedFrom(const FlacBytes& b, std::uint64_t first, bool by_sample, std::uint64_t block) {
  const std::vector<std::size_t> starts = FlacFrameStarts(b);
  FlacBytes out(b.begin(), b.begin() + std::ptrdiff_t(starts.front()));
  if (by_sample) {
    out[8] = 0;
    out[9] = 16;
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t at = starts[i], end = i + 1 < starts.size() ? starts[i + 1] : b.size();
    const std::size_t header = FlacHeaderLength(b, at);
    const std::size_t coded = FlacNumberBytes(b[at + 4]);
    FlacBytes frame(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 4));
    if (by_sample) frame[1] |= 0x01;
    // The number in the extended UTF-8 form of up to seven bytes.
    const std::uint64_t number = first + (by_sample ? i * block : i);
    if (number < 0x80) {
      frame.push_back(std::uint8_t(number));
    } else {
      int more = 1;  // bytes after the first, which hold 6 + 5 * more bits in all
      while (number >> (6 + 5 * more) != 0) ++more;
      frame.push_back(std::uint8_t((0xFF00 >> (more + 1)) | (number >> (6 * more))));
      for (int k = more - 1; k >= 0; --k) frame.push_back(std::uint8_t(0x80 | ((number >> (6 * k)) & 0x3F)));
    }
    frame.insert(frame.end(), b.begin() + std::ptrdiff_t(at + 4 + coded), b.begin() + std::ptrdiff_t(at + header));
    frame.push_back(FlacCrc8(frame.data(), frame.size()));
    frame.insert(frame.end(), b.begin() + std::ptrdiff_t(at + header + 1), b.begin() + std::ptrdiff_t(end - 2));
    const std::uint16_t crc = FlacCrc16(frame.data(), frame.size());
    frame.push_back(std::uint8_t(crc >> 8));
    frame.push_back(std::uint8_t(crc));
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

// Each frame numbered by its first sample, in blocks of `block` samples, from the stream's start.
inline FlacBytes FlacSampleNumbered(const FlacBytes& b, std::uint64_t block) {
  return FlacNumberedFrom(b, 0, true, block);
}

// The stream information's total of samples, its last 36 bits, set to total.
inline void SetFlacTotal(FlacBytes& b, std::uint64_t total) {
  b[21] = std::uint8_t((b[21] & 0xF0) | ((total >> 32) & 0x0F));
  for (int i = 0; i < 4; ++i) b[std::size_t(22 + i)] = std::uint8_t(total >> (24 - 8 * i));
}

}  // namespace testfiles
