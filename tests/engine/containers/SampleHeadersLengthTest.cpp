// AU, VOC and W64 files as sox and ffmpeg write them: whole, or with a tag or zeros after them,
// they hold their length and are never called cut; cut at half they are, against the length
// their headers declare; past a range missing from a VOC of many blocks the walk finds the
// blocks after it.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/containers/AuLength.h"
#include "engine/containers/VocLength.h"
#include "engine/containers/W64Length.h"
#include "tests/engine/AudioFixtures.h"

namespace {

using audiofixtures::HaveProgram;
using audiofixtures::ReadBytes;
using audiofixtures::RunEncoder;
using Bytes = std::vector<std::uint8_t>;

constexpr double kSeconds = 8;

enum class Kind { kAu, kVoc, kW64 };

struct Writer {
  const char* name;
  Kind kind;
  bool sox;               // else ffmpeg
  QStringList arguments;  // before the output
  bool declares_whole;    // its header names the length of all its sound
};

const Writer kWriters[] = {
    {"sox.au", Kind::kAu, true, {}, true},
    {"ffmpeg.au", Kind::kAu, false, {}, true},
    {"sox.voc", Kind::kVoc, true, {"-e", "signed", "-b", "16"}, true},
    // A block a kilobyte: no header names the whole.
    {"ffmpeg.voc", Kind::kVoc, false, {"-c:a", "pcm_u8"}, false},
    {"sox 24-bit.w64", Kind::kW64, true, {"-b", "24"}, true},
    {"ffmpeg.w64", Kind::kW64, false, {}, true},
};

class SampleHeadersLength : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("ffmpeg") || !HaveProgram("sox"))
      GTEST_SKIP() << "ffmpeg or sox is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(dir_.isValid());
    source_ = dir_.filePath("source.wav");
    ASSERT_TRUE(RunEncoder("sox", {"-n", "-r", "22050", "-c", "2", "-b", "16", source_, "synth",
                                   QString::number(kSeconds), "sine", "300-900", "vol", "0.5"}));
  }
  Bytes Make(const Writer& w) {
    const QString path = dir_.filePath(w.name);
    const bool made =
        w.sox ? RunEncoder("sox", QStringList{source_} + w.arguments + QStringList{path})
              : RunEncoder("ffmpeg", QStringList{"-v", "error", "-y", "-i", source_} + w.arguments +
                                         QStringList{path});
    EXPECT_TRUE(made) << w.name;
    return ReadBytes(path);
  }
  QTemporaryDir dir_;
  QString source_;
};

decodekit::ContainerLength Measured(Kind kind, const Bytes& bytes) {
  const decodekit::MemorySource source(bytes.data(), bytes.size());
  switch (kind) {
    case Kind::kAu:
      return decodekit::AuLength(source);
    case Kind::kVoc:
      return decodekit::VocLength(source);
    default:
      return decodekit::W64Length(source);
  }
}

Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST_F(SampleHeadersLength, OnlyACutIsCalledCutAgainstTheLengthDeclared) {
  const std::string id3v1 = "TAG" + std::string(125, ' ');
  for (const Writer& w : kWriters) {
    const Bytes whole = Make(w);
    ASSERT_GT(whole.size(), 50000u) << w.name;
    const bool recognised = w.kind == Kind::kAu ? decodekit::IsAuFile(whole.data(), whole.size())
                            : w.kind == Kind::kVoc
                                ? decodekit::IsVocFile(whole.data(), whole.size())
                                : decodekit::IsW64File(whole.data(), whole.size());
    ASSERT_TRUE(recognised) << w.name;
    struct Case {
      const char* form;
      Bytes bytes;
      bool cut;
      double held;
    };
    const Case cases[] = {
        {"whole", whole, false, kSeconds},
        {"with an ID3v1 tag", Joined(whole, Bytes(id3v1.begin(), id3v1.end())), false, kSeconds},
        {"with 2,048 zeros", Joined(whole, Bytes(2048, 0)), false, kSeconds},
        {"cut at half", Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)),
         true, kSeconds / 2},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.name) + " " + c.form);
      const decodekit::ContainerLength length = Measured(w.kind, c.bytes);
      EXPECT_EQ(length.cut, c.cut);
      EXPECT_NEAR(length.held_seconds, c.held, 0.05);
      if (w.declares_whole && (c.cut || w.kind != Kind::kVoc)) {
        EXPECT_NEAR(length.whole_seconds, kSeconds, 0.05);
      } else {
        EXPECT_EQ(length.whole_seconds, -1);
      }
    }
  }
}

TEST_F(SampleHeadersLength, AVocOfManyBlocksIsHeldPastARangeMissing) {
  const Bytes whole = Make(kWriters[3]);
  Bytes missing = whole;
  const std::size_t half = whole.size() / 2;
  missing.erase(missing.begin() + std::ptrdiff_t(half),
                missing.begin() + std::ptrdiff_t(half + 16384));
  const decodekit::ContainerLength length = Measured(Kind::kVoc, missing);
  EXPECT_FALSE(length.cut);
  const double lost = kSeconds * 16384 / double(whole.size());
  EXPECT_GT(length.held_seconds, kSeconds - lost - 0.1);
  EXPECT_LT(length.held_seconds, kSeconds - lost + 0.02);
  EXPECT_EQ(length.whole_seconds, -1);  // its step was lost: what is declared is unknown
}

}  // namespace
