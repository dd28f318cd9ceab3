/*
 * Adds up how long a block's Opus packets play without decoding them. The flags byte picks the
 * lacing, the lacing header yields packet sizes that together fill the rest of the block, and a
 * walk over those sizes reads at most two bytes at the head of each packet. Bytes come through the
 * caller's reader, and a failed read or malformed size turns the whole result into -1, not a
 * partial sum.
 */
#include "engine/containers/OpusBlock.h"

#include <vector>

namespace decodekit {

namespace {

// The values match the two lacing bits of the flags byte, so they can't be renumbered.
enum Lacing { kNoLacing = 0, kXiph = 1, kFixed = 2, kEbml = 3 };

// An EBML number at at: its value without the length marker, and the bytes it took.
bool Number(const BlockBytes& read, std::uint64_t at, std::uint64_t end, std::uint64_t& value,
            int& length) {
  std::uint8_t bytes[8];
  if (at >= end || !read(at, bytes, 1)) return false;
  length = 1;
  // The leading zero bits give the length; a first byte of 0 runs it to 9, which is refused below.
  for (std::uint8_t mask = 0x80; length <= 8 && !(bytes[0] & mask); mask >>= 1) ++length;
  if (length > 8 || end - at < std::uint64_t(length)) return false;
  if (length > 1 && !read(at + 1, bytes + 1, std::size_t(length - 1))) return false;
  // Clears the marker bit: 0x43 0x20 has length 2, keeps 3 from the first byte and gives 3 * 256 +
  // 32 = 800.
  value = bytes[0] & ((0x80u >> (length - 1)) - 1);
  for (int i = 1; i < length; ++i) value = value << 8 | bytes[i];
  return true;
}

// The sizes of the packets laced after the count byte, the last one's taken from what is left;
// at comes back where the first packet begins.
bool LaceSizes(const BlockBytes& read, int lacing, std::uint64_t size, std::uint64_t& at,
               std::vector<std::uint64_t>& sizes) {
  std::uint8_t count_less_one = 0;
  if (!read(1, &count_less_one, 1)) return false;
  const std::size_t count = std::size_t(count_less_one) + 1;
  at = 2;
  if (lacing == kFixed) {
    if (size < at || (size - at) % count != 0) return false;
    sizes.assign(count, (size - at) / count);
    return true;
  }
  std::uint64_t laced = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    std::uint64_t packet = 0;
    if (lacing == kXiph) {
      std::uint8_t byte = 255;
      // A byte of 255 means more follows: 255, 45 is 300, and a size of exactly 255 needs a
      // closing 0.
      while (byte == 255) {
        if (at >= size || !read(at++, &byte, 1)) return false;
        packet += byte;
      }
    } else {
      std::uint64_t value = 0;
      int length = 0;
      if (!Number(read, at, size, value, length)) return false;
      at += std::uint64_t(length);
      if (i == 0) {
        packet = value;
      } else {
        // A difference from the size before, biased to be stored unsigned.
        const std::int64_t bias = (std::int64_t(1) << (7 * length - 1)) - 1;
        // With one byte the bias is 63, so a stored 60 after a packet of 100 gives 97.
        const std::int64_t signed_size = std::int64_t(sizes.back()) + std::int64_t(value) - bias;
        if (signed_size < 0) return false;
        packet = std::uint64_t(signed_size);
      }
    }
    sizes.push_back(packet);
    laced += packet;
    if (laced > size) return false;
  }
  // Testing at first keeps size - at from wrapping below zero.
  if (at > size || laced > size - at) return false;
  sizes.push_back(size - at - laced);
  return true;
}

}  // namespace

double OpusPacketSeconds(const std::uint8_t* packet, std::size_t size) {
  if (size < 1) return -1;
  const int config = packet[0] >> 3;
  // SILK's frames of 10 to 60 ms, the hybrid's of 10 and 20, CELT's of 2.5 to 20.
  static const double kSilk[] = {0.010, 0.020, 0.040, 0.060};
  static const double kCelt[] = {0.0025, 0.005, 0.010, 0.020};
  // Config 13 is hybrid, and 13 % 2 picks 20 ms.
  const double frame = config < 12   ? kSilk[config % 4]
                       : config < 16 ? kSilk[config % 2]
                                     : kCelt[config % 4];
  switch (packet[0] & 3) {
    case 0:
      return frame;
    case 1:
    case 2:
      return 2 * frame;
    default:
      if (size < 2) return -1;
      return (packet[1] & 0x3F) * frame;
  }
}

double OpusBlockSeconds(const BlockBytes& read, std::uint64_t size) {
  std::uint8_t flags = 0;
  if (size < 1 || !read(0, &flags, 1)) return -1;
  const int lacing = (flags >> 1) & 3;
  std::uint64_t at = 1;
  std::vector<std::uint64_t> sizes;
  if (lacing == kNoLacing) {
    // Can't wrap, as size is at least 1; an empty packet then fails below.
    sizes.push_back(size - at);
  } else if (!LaceSizes(read, lacing, size, at, sizes)) {
    return -1;
  }
  double seconds = 0;
  for (const std::uint64_t packet : sizes) {
    std::uint8_t head[2] = {0, 0};
    // Two bytes suffice for the duration, and a one-byte packet must not borrow its neighbour's
    // first byte.
    const std::size_t count = packet >= 2 ? 2 : std::size_t(packet);
    if (count > 0 && !read(at, head, count)) return -1;
    const double lasts = OpusPacketSeconds(head, count);
    if (lasts < 0) return -1;
    seconds += lasts;
    at += packet;
  }
  return seconds;
}

}  // namespace decodekit
