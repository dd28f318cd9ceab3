#pragma once
// Damage placed by the sound's PES of a transport stream (packets of 188 bytes, or M2TS's 192
// with a time of four before each): where each PES of the sound opens, found as a decoder finds
// the sound, the first stream whose packets open a PES of MPEG audio or private stream 1.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testfiles {

// Where the packet (its M2TS time included) that opens each PES of the sound begins.
template <class Bytes>
std::vector<std::size_t> TsSoundPesOpenings(const Bytes& bytes, std::size_t stride) {
  const auto byte = [&bytes](std::size_t at) { return std::uint8_t(bytes[at]); };
  const std::size_t lead = stride - 188;
  std::vector<std::size_t> openings;
  int sound = -1;
  for (std::size_t at = 0; at + stride <= bytes.size(); at += stride) {
    const std::size_t p = at + lead;
    if (byte(p) != 0x47 || !(byte(p + 1) & 0x40) || !(byte(p + 3) & 0x10)) continue;
    const int pid = (byte(p + 1) & 0x1F) << 8 | byte(p + 2);
    const std::size_t payload = byte(p + 3) & 0x20 ? 5 + std::size_t(byte(p + 4)) : 4;
    if (payload + 4 > 188) continue;
    const std::size_t body = p + payload;
    const std::uint8_t id = byte(body + 3);
    const bool opens_sound = byte(body) == 0 && byte(body + 1) == 0 && byte(body + 2) == 1 &&
                             ((id >= 0xC0 && id <= 0xDF) || id == 0xBD || id == 0xFD);
    if (sound < 0 && opens_sound) sound = pid;
    if (pid == sound) openings.push_back(at);
  }
  return openings;
}

// count bytes zeroed from offset bytes after the packet that opens the sound's PES back from
// its last (0: the last), as a bad sector or a transfer's hole leaves them, a whole packet
// after them at least; none where the stream has no such place.
template <class Bytes>
Bytes ZeroedByPes(Bytes bytes, std::size_t stride, std::size_t back, std::size_t offset,
                  std::size_t count) {
  const std::vector<std::size_t> openings = TsSoundPesOpenings(bytes, stride);
  if (openings.size() <= back) return {};
  const std::size_t at = openings[openings.size() - 1 - back] + offset;
  if (at + count + stride > bytes.size()) return {};
  std::fill_n(bytes.begin() + std::ptrdiff_t(at), count, 0);
  return bytes;
}

}  // namespace testfiles
