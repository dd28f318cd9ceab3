// Raw AMR-NB and AMR-WB voice memos as GStreamer's encoders write them: whole or tagged they
// hold every frame and are never called cut; cut inside a frame they are; past stray bytes,
// a missing range or a damaged header the walk finds the frames after it, and holds them.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/containers/AmrFrames.h"
#include "tests/engine/AudioFixtures.h"

namespace {

using audiofixtures::HaveProgram;
using audiofixtures::ReadBytes;
using audiofixtures::RunEncoder;
using Bytes = std::vector<std::uint8_t>;

constexpr double kSeconds = 8;

class AmrFramesLength : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("gst-launch-1.0") || !HaveProgram("sox"))
      GTEST_SKIP() << "gst-launch-1.0 or sox is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(dir_.isValid());
  }
  // A sweep of kSeconds through the encoder, in the storage format's file.
  Bytes Make(const QString& name, int rate, const QString& encoder) {
    const QString wav = dir_.filePath(name + ".wav");
    const QString amr = dir_.filePath(name + ".amr");
    EXPECT_TRUE(RunEncoder("sox", {"-n", "-r", QString::number(rate), "-c", "1", wav, "synth",
                                   QString::number(kSeconds), "sine", "300-900", "vol", "0.5"}));
    EXPECT_TRUE(RunEncoder(
        "gst-launch-1.0", {"-q", "filesrc", "location=" + wav, "!", "wavparse", "!", "audioconvert",
                           "!", encoder, "!", "avmux_amr", "!", "filesink", "location=" + amr}));
    return ReadBytes(amr);
  }
  QTemporaryDir dir_;
};

Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST_F(AmrFramesLength, EveryWholeFrameIsHeldAndOnlyAFrameRunningPastTheEndIsACut) {
  const std::pair<const char*, Bytes> streams[] = {
      {"AMR-NB", Make("nb", 8000, "amrnbenc")},
      {"AMR-WB", Make("wb", 16000, "voamrwbenc")},
  };
  const Bytes id3v1 = Joined(Text("TAG"), Bytes(125, ' '));
  const Bytes ape_footer =
      Joined(Joined(Text("APETAGEX"), Bytes{0xD0, 0x07, 0, 0, 32, 0, 0, 0}), Bytes(16, 0));
  for (const auto& [name, whole] : streams) {
    ASSERT_GT(whole.size(), 2000u) << name;
    ASSERT_TRUE(decodekit::IsAmrFile(whole.data(), whole.size())) << name;
    std::mt19937 random(7);
    Bytes stray = whole;
    for (std::size_t i = stray.size() / 2; i < stray.size() / 2 + 512; ++i)
      stray[i] = std::uint8_t(random());
    // A quarter of the file from a third on, inside it whatever the frames' size: an AMR-NB
    // file of 8 s is shorter than twice 4 KiB.
    const std::size_t missing_bytes = whole.size() / 4;
    Bytes missing = whole;
    missing.erase(missing.begin() + std::ptrdiff_t(missing.size() / 3) + 7,
                  missing.begin() + std::ptrdiff_t(missing.size() / 3 + 7 + missing_bytes));
    // The encoders write one frame size throughout: the header of the frame at half.
    const std::size_t magic = whole[5] == '\n' ? 6 : 9;
    const std::size_t step = (whole.size() - magic) / std::size_t(kSeconds / 0.02);
    Bytes padding_bit = whole;
    padding_bit[magic + step * (whole.size() / 2 / step)] |= 0x01;
    struct Case {
      const char* form;
      Bytes bytes;
      bool cut;
      double least, most;  // seconds held
    };
    const double stray_seconds = kSeconds * 512 / double(whole.size());
    const double missing_seconds = kSeconds * double(missing_bytes) / double(whole.size());
    const Case cases[] = {
        {"whole", whole, false, kSeconds - 0.05, kSeconds + 0.05},
        {"with an ID3v1 tag", Joined(whole, id3v1), false, kSeconds - 0.05, kSeconds + 0.05},
        {"with an APEv2 tag", Joined(whole, ape_footer), false, kSeconds - 0.05, kSeconds + 0.05},
        {"with 512 zeros", Joined(whole, Bytes(512, 0)), false, kSeconds - 0.05, kSeconds + 0.05},
        {"cut at 37 %",
         Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 37 / 100)), true,
         kSeconds * 0.36, kSeconds * 0.38},
        {"with 512 stray bytes at half", stray, false, kSeconds - stray_seconds - 0.05,
         kSeconds - stray_seconds + 0.02},
        {"with a quarter missing from a third", missing, false, kSeconds - missing_seconds - 0.05,
         kSeconds - missing_seconds + 0.02},
        {"with a padding bit set in a header", padding_bit, false, kSeconds - 0.03,
         kSeconds - 0.01},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.form);
      const decodekit::ContainerLength length =
          decodekit::AmrFramesLength(c.bytes.data(), c.bytes.size());
      EXPECT_EQ(length.cut, c.cut);
      EXPECT_GE(length.held_seconds, c.least);
      EXPECT_LE(length.held_seconds, c.most);
      EXPECT_EQ(length.whole_seconds, -1);
    }
  }
}

}  // namespace
