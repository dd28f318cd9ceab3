// What ASF, Matroska and WebM files made by real writers say they hold: a whole file is held
// at no more than it decodes to and is never called cut; every cut of it is called cut, with
// the whole its header names; and no damaged byte makes a measure read past the file.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/decodekit/ContainerLength.h"
#include "tests/engine/AudioFixtures.h"

namespace {

using audiofixtures::HaveProgram;
using audiofixtures::ReadBytes;
using audiofixtures::RunEncoder;

constexpr double kLastFrame = 0.15;

struct Writer {
  const char* name;
  QStringList arguments;  // ffmpeg's, between the sine source and the output
  double held_at_least;   // of the 8 s tone: the decoders trim at most the last frame
  bool has_whole;         // a Duration or play time to tell a cut against
};

const Writer kWriters[] = {
    {"wmav2.wma", {"-ac", "2", "-c:a", "wmav2"}, 7.9, true},
    {"wmav1 mono.wma", {"-ac", "1", "-c:a", "wmav1"}, 7.9, true},
    {"wmv2 video.wmv",
     {"-f", "lavfi", "-i", "testsrc=d=8:s=160x120:r=25", "-c:v", "wmv2", "-c:a", "wmav2"},
     7.9,
     true},
    {"opus.mka", {"-ac", "2", "-c:a", "libopus"}, 7.9, true},
    {"flac.mka", {"-ac", "2", "-c:a", "flac"}, 7.9, true},
    {"aac 8 kHz.mka", {"-ac", "1", "-ar", "8000", "-c:a", "aac"}, 7.8, true},
    {"vorbis.webm", {"-ac", "2", "-c:a", "libvorbis"}, 7.9, true},
    // Written without seeking back: no Duration, sizes left unknown.
    {"live vorbis.webm", {"-ac", "2", "-c:a", "libvorbis", "-f", "webm", "-live", "1"}, 7.9, false},
};

class ContainerLength : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(dir_.isValid());
  }
  std::vector<std::uint8_t> Make(const Writer& w) {
    const QString path = dir_.filePath(w.name);
    EXPECT_TRUE(RunEncoder("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=8"} +
                                         w.arguments + QStringList{path}))
        << w.name;
    return ReadBytes(path);
  }
  QTemporaryDir dir_;
};

decodekit::ContainerLength Measure(const std::vector<std::uint8_t>& bytes, std::size_t size) {
  EXPECT_TRUE(decodekit::IsMeasuredContainer(bytes.data(), size));
  return decodekit::MeasureContainer(bytes.data(), size);
}

TEST_F(ContainerLength, AWholeFileIsHeldAtWhatItDecodesToAndNeverCalledCut) {
  for (const Writer& w : kWriters) {
    const std::vector<std::uint8_t> bytes = Make(w);
    ASSERT_FALSE(bytes.empty()) << w.name;
    const decodekit::ContainerLength whole = Measure(bytes, bytes.size());
    EXPECT_FALSE(whole.cut) << w.name;
    EXPECT_GE(whole.held_seconds, w.held_at_least) << w.name;
    // The encoders' last frame may run past the tone by up to 128 ms (AAC at 8 kHz).
    EXPECT_LE(whole.held_seconds, 8.0 + kLastFrame) << w.name;
  }
}

TEST_F(ContainerLength, EveryCutInsideItsMusicIsCalledCutWithTheWholeItsHeaderNames) {
  for (const Writer& w : kWriters) {
    const std::vector<std::uint8_t> bytes = Make(w);
    ASSERT_GT(bytes.size(), 4000u) << w.name;
    for (const double part : {0.1, 0.3, 0.5, 0.9, 0.99}) {
      const std::size_t size = std::size_t(double(bytes.size()) * part);
      const decodekit::ContainerLength cut = Measure(bytes, size);
      EXPECT_TRUE(cut.cut) << w.name << " cut at " << part;
      if (w.has_whole) {
        EXPECT_NEAR(cut.whole_seconds, 8.0, kLastFrame) << w.name << " cut at " << part;
      }
      // What lies before the cut is held at no more than the whole.
      EXPECT_LE(cut.held_seconds, 8.0 * part + 1.0) << w.name << " cut at " << part;
    }
  }
}

// Flipped bits and cuts anywhere, the header's sizes and lengths among them: every read stays
// inside the bytes (the sanitizer builds check it), and what is held stays within reason.
TEST_F(ContainerLength, DamageAnywhereKeepsEveryReadInsideTheFile) {
  std::mt19937 random(7);
  for (const Writer& w : kWriters) {
    const std::vector<std::uint8_t> bytes = Make(w);
    ASSERT_GT(bytes.size(), 4000u) << w.name;
    for (int round = 0; round < 200; ++round) {
      std::vector<std::uint8_t> damaged = bytes;
      // Half the rounds aim at the headers, where the sizes lie.
      const std::size_t span = round % 2 ? std::size_t(600) : damaged.size();
      for (int flip = 0; flip < 1 + round % 20; ++flip) damaged[random() % span] ^= std::uint8_t(1u << (random() % 8));
      const std::size_t size = round % 3 ? damaged.size() : random() % damaged.size();
      const decodekit::ContainerLength length = decodekit::MeasureContainer(damaged.data(), size);
      EXPECT_TRUE(length.held_seconds == -1 || (length.held_seconds >= 0 && length.held_seconds < 1e7))
          << w.name << " round " << round << ": " << length.held_seconds;
    }
  }
}

}  // namespace

namespace {

// 15 s of sound, made from lavfi sources: "ffmpeg -i {sources} {arguments} out".
struct AsfForm {
  const char* name;
  QStringList arguments;
};

const QStringList kTone = {"-f", "lavfi", "-i", "sine=f=440:d=15"};
const QStringList kPictures = {"-f", "lavfi", "-i", "testsrc=d=15:s=160x120:r=25"};
const AsfForm kWma = {"tone.wma", kTone + QStringList{"-c:a", "wmav2"}};
const AsfForm kWmv = {"video.wmv",
                      kPictures + kTone + QStringList{"-c:v", "wmv2", "-c:a", "wmav2"}};

std::vector<std::uint8_t> Written(std::vector<std::uint8_t> bytes, std::size_t count) {
  const auto half = bytes.begin() + std::ptrdiff_t(bytes.size() / 2);
  const std::vector<std::uint8_t> again(half - std::ptrdiff_t(count), half);
  bytes.insert(half, again.begin(), again.end());
  return bytes;
}

std::vector<std::uint8_t> Zeroed(std::vector<std::uint8_t> bytes, std::size_t count) {
  std::fill_n(bytes.begin() + std::ptrdiff_t(bytes.size() / 2), count, std::uint8_t(0));
  return bytes;
}

// The end of the file's packets, and whatever follows them, zeroed.
std::vector<std::uint8_t> EndZeroed(std::vector<std::uint8_t> bytes, std::size_t count) {
  std::fill(bytes.end() - std::ptrdiff_t(count), bytes.end(), std::uint8_t(0));
  return bytes;
}

std::vector<std::uint8_t> Flipped(std::vector<std::uint8_t> bytes, std::size_t count) {
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + count; ++i) bytes[i] ^= 0x55;
  return bytes;
}

}  // namespace

// An ASF file is held at the sound its packets carry: a video's sound as well as a WMA's, past
// damage the walk through the packets finds its way over, and less a gap the sound's times
// jump across, which leaves no music out.
TEST_F(ContainerLength, AnAsfFileIsHeldAtTheSoundItsPacketsCarry) {
  const auto made = [this](const AsfForm& form) {
    EXPECT_TRUE(RunEncoder("ffmpeg", QStringList{"-v", "error", "-y"} + form.arguments +
                                         QStringList{dir_.filePath(form.name)}))
        << form.name;
    return ReadBytes(dir_.filePath(form.name));
  };
  const std::vector<std::uint8_t> wma = made(kWma);
  const std::vector<std::uint8_t> wmv = made(kWmv);
  // 6 s, then 6 s from 9 s on: a recording paused, as a live recorder writes it.
  made({"tone.mka", {"-f", "lavfi", "-i", "sine=f=440:d=12", "-c:a", "libopus"}});
  const QString shift = "setts=ts=if(gte(PTS\\,6/TB)\\,PTS+3/TB\\,PTS)";
  made({"gap.mka", {"-i", dir_.filePath("tone.mka"), "-c", "copy", "-bsf:a", shift}});
  const QString gap = dir_.filePath("gap.mka");
  const std::vector<std::uint8_t> gap_wma = made({"gap.wma", {"-i", gap, "-c:a", "wmav2"}});
  const QStringList gap_video = {"-i", gap, "-c:v", "wmv2", "-c:a", "wmav2", "-shortest"};
  const std::vector<std::uint8_t> gap_wmv = made({"gap.wmv", kPictures + gap_video});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    double held_least;
    double held_most;
  };
  const Case cases[] = {
      {"wma", wma, 14.9, 15.15},
      {"wma with 2,000 bytes of bits flipped", Flipped(wma, 2000), 14.9, 15.15},
      {"video", wmv, 14.9, 15.15},
      {"video with 4 KiB written twice", Written(wmv, 4096), 14.5, 15.15},
      {"video with 16 KiB of zeros", Zeroed(wmv, 16384), 14.5, 15.15},
      {"video with 2,000 bytes of bits flipped", Flipped(wmv, 2000), 14.5, 15.15},
      {"video with its last 64 KiB zeroed", EndZeroed(wmv, 65536), 14.5, 15.15},
      {"wma with a gap", gap_wma, 11.9, 12.15},
      {"video with a gap", gap_wmv, 11.9, 12.15},
  };
  for (const Case& c : cases) {
    ASSERT_GT(c.bytes.size(), 20000u) << c.name;
    const decodekit::ContainerLength length = Measure(c.bytes, c.bytes.size());
    EXPECT_FALSE(length.cut) << c.name;
    EXPECT_GE(length.held_seconds, c.held_least) << c.name;
    EXPECT_LE(length.held_seconds, c.held_most) << c.name;
  }
}
