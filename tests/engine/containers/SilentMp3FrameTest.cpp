// The silent MP3 frame that stands for one damage took: of the stream's version, rate and
// channels, the longest that fits, its side information all zeros, so that it decodes to
// silence and holds no bits of another frame's reservoir.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/audiodata/Mp3Frames.h"
#include "engine/containers/SilentMp3Frame.h"

namespace {

TEST(SilentMp3Frame, IsTheLongestSilentFrameOfTheStreamThatFits) {
  const struct {
    const char* name;
    std::uint8_t header[4];
    std::size_t most;
    std::size_t bytes;  // of the frame made; 0 for none
    int kbps;
  } cases[] = {
      {"MPEG 1 stereo, a 128 kbps frame padded", {0xFF, 0xFB, 0x90, 0x64}, 418, 418, 128},
      {"MPEG 1 stereo, one byte less", {0xFF, 0xFB, 0x90, 0x64}, 417, 417, 128},
      {"MPEG 1 stereo, room for more than the stream's", {0xFF, 0xFB, 0x90, 0x64}, 1000, 836, 256},
      // A checksum in the stream's frames: the silent frame has none.
      {"MPEG 1 with checksums", {0xFF, 0xFA, 0x90, 0x64}, 418, 418, 128},
      {"MPEG 2 mono, 576 samples a frame", {0xFF, 0xF3, 0x40, 0xC0}, 200, 183, 56},
      {"no room for the lowest bit rate", {0xFF, 0xFB, 0x90, 0x64}, 100, 0, 0},
      {"layer II", {0xFF, 0xFD, 0x90, 0x04}, 418, 0, 0},
      {"AC-3", {0x0B, 0x77, 0x12, 0x34}, 418, 0, 0},
      {"a reserved rate", {0xFF, 0xFB, 0x9C, 0x64}, 418, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> frame = decodekit::SilentMp3Frame(c.header, c.most);
    ASSERT_EQ(frame.size(), c.bytes);
    if (c.bytes == 0) continue;
    const decodekit::MpegFrame made = decodekit::ParseMpegFrame(frame.data());
    const decodekit::MpegFrame stream = decodekit::ParseMpegFrame(c.header);
    ASSERT_TRUE(made.valid);
    EXPECT_EQ(std::size_t(made.bytes), frame.size());
    EXPECT_EQ(made.kbps, c.kbps);
    EXPECT_EQ(made.layer, 3);
    EXPECT_EQ(made.rate, stream.rate);
    EXPECT_EQ(made.mono, stream.mono);
    EXPECT_EQ(made.mpeg1, stream.mpeg1);
    EXPECT_EQ(frame[1] & 1, 1) << "no checksum follows the header";
    EXPECT_EQ(frame[3], c.header[3]) << "the stream's channel mode";
    EXPECT_TRUE(std::all_of(frame.begin() + 4, frame.end(), [](std::uint8_t b) { return b == 0; }));
  }
}

}  // namespace
