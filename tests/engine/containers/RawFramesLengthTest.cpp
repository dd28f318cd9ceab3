// Raw ADTS AAC, AC-3, E-AC-3 and MPEG audio streams as ffmpeg writes them: whole, or with tags
// or zeros after their last frame, they are never called cut; cut inside a frame (its header
// among it) they are; and no damaged byte makes the walk read past the file.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/containers/RawFramesLength.h"
#include "tests/engine/AudioFixtures.h"

namespace {

using audiofixtures::HaveProgram;
using audiofixtures::ReadBytes;
using audiofixtures::RunEncoder;
using Bytes = std::vector<std::uint8_t>;

struct Writer {
  const char* name;
  QStringList arguments;  // ffmpeg's, between the sine source and the output
};

const Writer kWriters[] = {
    {"aac.aac", {"-ac", "2", "-c:a", "aac", "-f", "adts"}},
    {"aac 8 kHz mono.aac", {"-ac", "1", "-ar", "8000", "-c:a", "aac", "-f", "adts"}},
    {"ac3 44.1 kHz.ac3", {"-ac", "2", "-c:a", "ac3"}},
    {"ac3 48 kHz.ac3", {"-ac", "2", "-ar", "48000", "-c:a", "ac3"}},
    {"eac3.eac3", {"-ac", "2", "-c:a", "eac3"}},
    {"mp2.mp2", {"-ac", "2", "-c:a", "mp2"}},
    {"mp2 22.05 kHz mono.mp2", {"-ac", "1", "-ar", "22050", "-c:a", "mp2"}},
};

class RawFramesLength : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(dir_.isValid());
  }
  Bytes Make(const Writer& w) {
    const QString path = dir_.filePath(w.name);
    EXPECT_TRUE(RunEncoder("ffmpeg",
                           QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=8"} +
                               w.arguments + QStringList{path}))
        << w.name;
    return ReadBytes(path);
  }
  QTemporaryDir dir_;
};

Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

bool Cut(const Bytes& bytes, std::size_t size) {
  EXPECT_TRUE(decodekit::IsRawFrameStream(bytes.data(), size));
  const decodekit::ContainerLength length = decodekit::RawFramesLength(bytes.data(), size);
  EXPECT_EQ(length.held_seconds, -1);
  EXPECT_EQ(length.whole_seconds, -1);
  return length.cut;
}

TEST_F(RawFramesLength, AWholeStreamWithTagsOrZerosAfterItIsNeverCalledCut) {
  const Bytes id3v1 = Joined(Text("TAG"), Bytes(125, ' '));
  const Bytes ape_footer =
      Joined(Joined(Text("APETAGEX"), Bytes{0xD0, 0x07, 0, 0, 32, 0, 0, 0}), Bytes(16, 0));
  for (const Writer& w : kWriters) {
    const Bytes whole = Make(w);
    ASSERT_GT(whole.size(), 4000u) << w.name;
    const Bytes tagged =
        Joined(Joined(Text(std::string("ID3\x03\0\0\0\0\0\x10", 10)), Bytes(16, 0)), whole);
    const std::pair<const char*, Bytes> forms[] = {
        {"whole", whole},
        {"an ID3v2 tag in front", tagged},
        {"an ID3v1 tag after", Joined(whole, id3v1)},
        {"an APE footer and an ID3v1 tag after", Joined(Joined(whole, ape_footer), id3v1)},
        {"5,000 zeros after", Joined(whole, Bytes(5000, 0))},
    };
    for (const auto& [form, bytes] : forms)
      EXPECT_FALSE(Cut(bytes, bytes.size())) << w.name << ", " << form;
  }
}

TEST_F(RawFramesLength, ACutInsideAFrameOrItsHeaderIsCalledCut) {
  for (const Writer& w : kWriters) {
    const Bytes whole = Make(w);
    ASSERT_GT(whole.size(), 4000u) << w.name;
    // Fractions that fall between frames of none of the writers: a cut there leaves no trace.
    for (const double part : {0.13, 0.37, 0.61, 0.87, 0.99}) {
      EXPECT_TRUE(Cut(whole, std::size_t(double(whole.size()) * part)))
          << w.name << " cut at " << part;
    }
    // A header cut short: the stream's first bytes again after its last frame.
    for (const std::size_t kept : {1, 2, 3, 5}) {
      const Bytes bytes = Joined(whole, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(kept)));
      EXPECT_TRUE(Cut(bytes, bytes.size()))
          << w.name << ", " << kept << " bytes of a header after it";
    }
    // Damage in the middle is passed over to the frames after it, and the cut still found.
    Bytes holed = whole;
    std::fill(holed.begin() + std::ptrdiff_t(holed.size() / 3),
              holed.begin() + std::ptrdiff_t(holed.size() / 3 + 3000), 0);
    EXPECT_FALSE(Cut(holed, holed.size())) << w.name << ", holed";
    EXPECT_TRUE(Cut(holed, holed.size() * 69 / 100)) << w.name << ", holed and cut";
  }
}

TEST_F(RawFramesLength, OtherBytesAreNoRawStream) {
  std::mt19937 random(3);
  Bytes noise(20000);
  for (std::uint8_t& b : noise) b = std::uint8_t(random());
  const Bytes whole = Make(kWriters[0]);
  ASSERT_GT(whole.size(), 4000u);
  // The stream's opening bytes and then noise: a sync word alone is no stream.
  const Bytes lone = Joined(Bytes(whole.begin(), whole.begin() + 40), noise);
  // MP3 frames are our own decoder's, whatever the file is called.
  const Bytes mp3 = Make(
      {"untagged.mp3",
       {"-ac", "2", "-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version", "0", "-f", "mp3"}});
  ASSERT_GT(mp3.size(), 4000u);
  for (const Bytes& bytes :
       {Bytes(20000, 0), noise, lone, Bytes(whole.begin() + 1, whole.end()), mp3}) {
    EXPECT_FALSE(decodekit::IsRawFrameStream(bytes.data(), bytes.size()));
    EXPECT_FALSE(decodekit::RawFramesLength(bytes.data(), bytes.size()).cut);
  }
}

// Flipped bits and cuts anywhere: every read stays inside the bytes (the sanitizer builds
// check it).
TEST_F(RawFramesLength, DamageAnywhereKeepsEveryReadInsideTheFile) {
  std::mt19937 random(11);
  for (const Writer& w : kWriters) {
    const Bytes bytes = Make(w);
    ASSERT_GT(bytes.size(), 4000u) << w.name;
    for (int round = 0; round < 100; ++round) {
      Bytes damaged = bytes;
      const std::size_t span = round % 2 ? std::size_t(600) : damaged.size();
      for (int flip = 0; flip < 1 + round % 20; ++flip)
        damaged[random() % span] ^= std::uint8_t(1u << (random() % 8));
      const std::size_t size = round % 3 ? damaged.size() : random() % damaged.size();
      // Held in a buffer of its own size, for the sanitizer to see a read past it.
      const Bytes held(damaged.begin(), damaged.begin() + std::ptrdiff_t(size));
      const decodekit::ContainerLength length =
          decodekit::RawFramesLength(held.data(), held.size());
      EXPECT_EQ(length.held_seconds, -1) << w.name << " round " << round;
    }
  }
}

}  // namespace
