#pragma once
// Matroska files edited as other muxers write them: each cluster's size left unknown (all ones
// in its own width), as a muxer that never seeks back writes it, so that a cluster ends only
// where an element it cannot hold begins; or the Info without a timestamp scale, which then
// has its default of a millisecond.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace testfiles {

template <class Bytes>
void LeaveClusterSizesUnknown(Bytes& bytes) {
  using Byte = typename Bytes::value_type;
  const char id[] = {char(0x1F), char(0x43), char(0xB6), char(0x75)};
  const auto same = [](auto a, char b) { return char(a) == b; };
  auto at = std::search(bytes.begin(), bytes.end(), std::begin(id), std::end(id), same);
  while (at != bytes.end() && bytes.end() - at > 5) {
    at += 4;
    const std::uint8_t first = std::uint8_t(*at);
    int width = 1;
    std::uint8_t mask = 0x80;
    for (; width < 8 && !(first & mask); mask >>= 1) ++width;
    std::uint64_t size = first & (mask - 1);
    for (int i = 1; i < width; ++i) size = size << 8 | std::uint8_t(at[i]);
    *at = Byte(first | (mask - 1));
    std::fill(at + 1, at + width, Byte(0xFF));
    at += width;
    if (std::uint64_t(bytes.end() - at) <= size) break;
    at = std::search(at + std::ptrdiff_t(size), bytes.end(), std::begin(id), std::end(id), same);
  }
}

// The Info's TimestampScale element written over by a Void element of its length.
template <class Bytes>
void LeaveTimestampScaleOut(Bytes& bytes) {
  using Byte = typename Bytes::value_type;
  const char id[] = {char(0x2A), char(0xD7), char(0xB1)};
  const auto same = [](auto a, char b) { return char(a) == b; };
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin(id), std::end(id), same);
  if (bytes.end() - at < 5 || (std::uint8_t(at[3]) & 0xF8) != 0x80) return;
  const int length = 4 + (std::uint8_t(at[3]) & 0x07);  // a one-byte size: 0x81 .. 0x87
  at[0] = Byte(0xEC);
  at[1] = Byte(0x80 | (length - 2));
  std::fill(at + 2, at + length, Byte(0));
}

}  // namespace testfiles
