// Which MP3 frames their side information shows out of step with the stream: a frame whose
// check fails or whose granules overrun it, and a granule whose gain leaps far above the
// granules on both sides; not the leaps music makes (a granule of short blocks, a side channel
// that codes a few values coarsely).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/decodekit/Mp3SideInfo.h"

using decodekit::Mp3Granules;

namespace {

// A frame of two granules of one channel, each with a gain and the value pairs it codes.
struct Granule {
  int gain;
  int values = 80;
  bool short_blocks = false;
};

Mp3Granules Frame(Granule first, Granule second) {
  Mp3Granules f;
  f.read = true;
  f.granules = 2;
  f.channels = 1;
  const Granule both[] = {first, second};
  for (int gr = 0; gr < 2; ++gr) {
    f.gain[gr][0] = both[gr].gain;
    f.values[gr][0] = both[gr].values;
    f.short_blocks[gr][0] = both[gr].short_blocks;
  }
  return f;
}

// Ten frames at gain 150, frame 5 as given.
std::vector<Mp3Granules> Stream(const Mp3Granules& fifth) {
  std::vector<Mp3Granules> frames(10, Frame({150}, {150}));
  frames[5] = fifth;
  return frames;
}

}  // namespace

TEST(Mp3SideInfo, AFrameOutOfStepWithBothSidesIsFoundAndMusicsLeapsAreNot) {
  Mp3Granules failed = Frame({150}, {150});
  failed.crc_failed = true;
  Mp3Granules overrun = Frame({150}, {150});
  overrun.overruns = true;
  std::vector<Mp3Granules> dip = Stream(Frame({120}, {150}));
  dip[5].gain[0][0] = 120 + 32;  // a quiet granule raised by 32 steps: 3 above its neighbours
  std::vector<Mp3Granules> rising(10, Frame({190}, {190}));
  for (std::size_t i = 0; i < 5; ++i) rising[i] = Frame({150}, {150});
  std::vector<Mp3Granules> quiet_dip = Stream(Frame({150}, {150}));
  quiet_dip[4] = Frame({150}, {136});
  quiet_dip[5] = Frame({140 + 32}, {138});  // between two quieter granules, 22 and more above
  struct Case {
    const char* name;
    std::vector<Mp3Granules> frames;
    std::vector<std::size_t> found;
  };
  const Case cases[] = {
      {"steady", Stream(Frame({150}, {150})), {}},
      {"a granule's gain at its top", Stream(Frame({255}, {150})), {5}},
      {"a granule 32 steps up", Stream(Frame({182}, {150})), {5}},
      {"a quiet granule raised by 32 steps, no higher than the music", dip, {}},
      {"a granule raised by 32 steps out of a dip", quiet_dip, {5}},
      {"a granule 11 steps up", Stream(Frame({161}, {150})), {}},
      {"the music rising by 40 steps and staying", rising, {}},
      {"a side channel coding few values coarsely, 27 steps up",
       Stream(Frame({177, 12}, {150})),
       {}},
      {"a granule of short blocks 25 steps up, as an attack's stand",
       Stream(Frame({175, 80, true}, {150})),
       {}},
      {"a granule of short blocks 31 steps up", Stream(Frame({181, 80, true}, {150})), {5}},
      {"a granule of short blocks at its top", Stream(Frame({255, 80, true}, {150})), {5}},
      {"two granules of short blocks, one 32 steps above the other",
       Stream(Frame({212, 80, true}, {180, 80, true})),
       {5}},
      {"a frame whose check fails", Stream(failed), {5}},
      {"a frame whose granules overrun it", Stream(overrun), {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodekit::OutOfStepFrames(c.frames), c.found);
  }
}

TEST(Mp3SideInfo, AFramesCheckAndFieldsAreReadFromItsBytes) {
  // MPEG 1 layer 3 at 128 kbps, 44100 Hz, mono, with a check: 417 bytes, all zero but for its
  // header, its check and the first granule's fields.
  std::vector<unsigned char> frame(417, 0);
  frame[0] = 0xFF;
  frame[1] = 0xFA;  // MPEG 1, layer 3, checked
  frame[2] = 0x90;
  frame[3] = 0xC0;  // mono
  // The side information from byte 6: main_data_begin (9 bits), private bits (5), scfsi (4),
  // then the first granule's part2_3_length (12) = 1000, big_values (9) = 100, global_gain (8)
  // = 170.
  std::string bits = std::string(18, '0');
  for (int k = 11; k >= 0; --k) bits += char('0' + (1000 >> k & 1));
  for (int k = 8; k >= 0; --k) bits += char('0' + (100 >> k & 1));
  for (int k = 7; k >= 0; --k) bits += char('0' + (170 >> k & 1));
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') frame[6 + i / 8] |= (unsigned char)(0x80 >> (i % 8));
  // CRC-16 (0x8005) from all ones over the header's last two bytes and 17 bytes of side
  // information.
  unsigned crc = 0xFFFF;
  const auto add = [&crc](unsigned char byte) {
    for (int k = 7; k >= 0; --k) {
      const bool top = ((crc >> 15) & 1) != unsigned((byte >> k) & 1);
      crc = (crc << 1) & 0xFFFF;
      if (top) crc ^= 0x8005;
    }
  };
  add(frame[2]);
  add(frame[3]);
  for (int i = 0; i < 17; ++i) add(frame[6 + i]);
  frame[4] = (unsigned char)(crc >> 8);
  frame[5] = (unsigned char)(crc & 0xFF);

  const Mp3Granules read = decodekit::ReadMp3Granules(frame.data(), int(frame.size()));
  ASSERT_TRUE(read.read);
  EXPECT_FALSE(read.crc_failed);
  EXPECT_FALSE(read.overruns);
  EXPECT_EQ(read.gain[0][0], 170);
  EXPECT_EQ(read.values[0][0], 100);
  EXPECT_EQ(read.gain[1][0], -1) << "the second granule codes nothing";

  std::vector<unsigned char> flipped = frame;
  flipped[11] ^= 0x40;  // a bit of the first granule's gain
  EXPECT_TRUE(decodekit::ReadMp3Granules(flipped.data(), int(flipped.size())).crc_failed);
  std::vector<unsigned char> overrun = frame;
  overrun[8] |= 0x30;  // part2_3_length past the 8 * 394 bits the frame holds
  EXPECT_TRUE(decodekit::ReadMp3Granules(overrun.data(), int(overrun.size())).overruns);
  EXPECT_FALSE(decodekit::ReadMp3Granules(frame.data(), 20).read) << "its side information cut";
}
