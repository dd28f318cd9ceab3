// What a Matroska block of Opus lasts by its own bytes: its packets, laced in any of the three
// ways or not at all, each of one frame or several by its TOC byte.
#include "engine/containers/OpusBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A packet of size bytes whose TOC names config and code (and, for code 3, frames).
Bytes Packet(int config, int code, std::size_t size, int frames = 0) {
  Bytes packet(size, 0x55);
  packet[0] = std::uint8_t(config << 3 | code);
  if (code == 3) packet[1] = std::uint8_t(frames);
  return packet;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

double Seconds(const Bytes& block) {
  return decodekit::OpusBlockSeconds(
      [&block](std::uint64_t at, std::uint8_t* out, std::size_t count) {
        if (at > block.size() || count > block.size() - at) return false;
        std::memcpy(out, block.data() + at, count);
        return true;
      },
      block.size());
}

TEST(OpusBlock, ABlockLastsWhatItsPacketsFramesLast) {
  // SILK at 60 ms (config 3), CELT at 20 ms (config 31), CELT at 2.5 ms (config 16), the
  // hybrid at 10 ms (config 12).
  const Bytes silk60 = Packet(3, 0, 30);
  const Bytes celt20 = Packet(31, 0, 40);
  const Bytes two_celt20 = Packet(31, 1, 41);
  const Bytes three_silk40 = Packet(2, 3, 60, 3);
  const Bytes four_silk60 = Cat({silk60, silk60, silk60, silk60});
  struct Case {
    const char* name;
    Bytes block;  // from its flags byte on
    double seconds;
  };
  const Case cases[] = {
      {"one packet of 60 ms", Cat({{0x80}, silk60}), 0.060},
      {"one packet of 20 ms", Cat({{0x80}, celt20}), 0.020},
      {"one of 2.5 ms", Cat({{0x80}, Packet(16, 0, 10)}), 0.0025},
      {"one of the hybrid's 10 ms", Cat({{0x80}, Packet(12, 0, 10)}), 0.010},
      {"one packet of two 20 ms frames", Cat({{0x80}, two_celt20}), 0.040},
      {"one of two frames of unequal size", Cat({{0x80}, Packet(31, 2, 41)}), 0.040},
      {"one of three 40 ms frames", Cat({{0x80}, three_silk40}), 0.120},
      // Xiph lacing: the count less one, then each size but the last, in 255s and a rest.
      {"8 packets of 60 ms, Xiph laced",
       Cat({{0x82, 7, 30, 30, 30, 30, 30, 30, 30}, four_silk60, four_silk60}), 0.480},
      {"a packet of 300 bytes and one of 60 ms, Xiph laced",
       Cat({{0x82, 1, 255, 45}, Packet(31, 0, 300), silk60}), 0.080},
      // EBML lacing: the first size, then each difference from the one before.
      {"packets of 30, 40 and 41 bytes, EBML laced",
       Cat({{0x86, 2, 0x80 | 30, 0xBF + 10}, silk60, celt20, two_celt20}), 0.120},
      {"packets of 30 and 60 bytes, EBML laced, sizes of two bytes",
       Cat({{0x86, 1, 0x40, 30}, silk60, three_silk40}), 0.180},
      {"four packets of 40 bytes, fixed laced", Cat({{0x84, 3}, celt20, celt20, celt20, celt20}),
       0.080},
      // What names no length: a block without a packet, laces past the block, a code 3 packet
      // without its count.
      {"flags alone", {0x80}, -1},
      {"laced sizes past the block", Cat({{0x82, 1, 200}, silk60}), -1},
      {"fixed laces that do not divide the block", Cat({{0x84, 1}, silk60, {0}}), -1},
      {"a code 3 packet of one byte", {0x80, 3 << 3 | 3}, -1},
      {"empty", {}, -1},
  };
  for (const Case& c : cases) EXPECT_NEAR(Seconds(c.block), c.seconds, 1e-9) << c.name;
}

}  // namespace
