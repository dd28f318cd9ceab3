#pragma once
// Matroska files edited as other muxers write them: each cluster's size left unknown (all ones
// in its own width), as a muxer that never seeks back writes it, so that a cluster ends only
// where an element it cannot hold begins; or the Info without a timestamp scale, which then
// has its default of a millisecond. And where a large block (a video keyframe) lies.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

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

// Where the body of the first SimpleBlock of at least least bytes from from on begins, and its
// size; {0, 0} where there is none. A block is told by its ID, a size, a track number of one
// byte and, after it, another block or a cluster, as ffmpeg writes them.
template <class Bytes>
std::pair<std::size_t, std::size_t> BlockOfAtLeast(const Bytes& bytes, std::size_t from,
                                                   std::size_t least) {
  const auto byte = [&bytes](std::size_t at) { return std::uint8_t(bytes[at]); };
  for (std::size_t at = from; at + 10 < bytes.size(); ++at) {
    if (byte(at) != 0xA3) continue;
    int width = 1;
    std::uint8_t mask = 0x80;
    for (; width <= 8 && !(byte(at + 1) & mask); mask >>= 1) ++width;
    if (width > 8) continue;
    std::uint64_t size = byte(at + 1) & (mask - 1);
    for (int i = 1; i < width; ++i) size = size << 8 | byte(at + 1 + std::size_t(i));
    const std::size_t body = at + 1 + std::size_t(width);
    if (size < least || size + 4 > bytes.size() - body || !(byte(body) & 0x80)) continue;
    const std::size_t next = body + std::size_t(size);
    const bool followed = byte(next) == 0xA3 || (byte(next) == 0x1F && byte(next + 1) == 0x43 &&
                                                 byte(next + 2) == 0xB6 && byte(next + 3) == 0x75);
    if (followed) return {body, std::size_t(size)};
  }
  return {0, 0};
}

}  // namespace testfiles
