// AU, VOC and W64 files as sox and ffmpeg write them, to a file or a pipe: whole, or with a tag
// or zeros after them, they hold their length and are never called cut; cut at half they are,
// against the length their headers declare, where they declare one; past damage in a VOC of
// many blocks the walk finds the blocks after it, and the stream read on holds them; a VOC
// block longer than its size's three bytes holds all its samples.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/containers/AuLength.h"
#include "engine/containers/VocLength.h"
#include "engine/containers/W64Length.h"
#include "tests/engine/AudioFixtures.h"
#include "tests/engine/PcmWriters.h"

namespace {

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
  bool piped = false;     // written to a pipe: no size names the end, and no cut is seen
};

const Writer kWriters[] = {
    {"sox.au", Kind::kAu, true, {}, true},
    {"ffmpeg.au", Kind::kAu, false, {}, true},
    {"sox.voc", Kind::kVoc, true, {"-e", "signed", "-b", "16"}, true},
    // A block a kilobyte: no header names the whole.
    {"ffmpeg.voc", Kind::kVoc, false, {"-c:a", "pcm_u8"}, false},
    {"sox 24-bit.w64", Kind::kW64, true, {"-b", "24"}, true},
    {"ffmpeg.w64", Kind::kW64, false, {}, true},
    {"ffmpeg piped.w64", Kind::kW64, false, {"-f", "w64"}, false, true},
    {"ffmpeg piped float.w64", Kind::kW64, false, {"-c:a", "pcm_f32le", "-f", "w64"}, false, true},
};

class SampleHeadersLength : public pcmwriters::SweepForms {
 protected:
  SampleHeadersLength() : SweepForms(22050, kSeconds) {}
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
      EXPECT_EQ(length.cut, c.cut && !w.piped);
      EXPECT_NEAR(length.held_seconds, c.held, 0.05);
      EXPECT_TRUE(length.resumed.empty());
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

namespace {

// The pieces of the stream read on, in order and apart, each of the file's bytes or a VOC
// block's header of its own naming the file's bytes that follow it; the bytes it holds.
std::uint64_t StreamedBytes(const decodekit::ResumedStream& stream, std::size_t file_size) {
  std::uint64_t streamed = 0;
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const decodekit::StreamPiece& piece = stream[i];
    if (!piece.bytes.empty()) {
      EXPECT_EQ(piece.bytes.size(), 4u);
      EXPECT_EQ(piece.bytes[0], 2);  // a block continuing the sound
      const std::uint64_t size = piece.bytes[1] | piece.bytes[2] << 8 | piece.bytes[3] << 16;
      EXPECT_TRUE(i + 1 < stream.size() && stream[i + 1].bytes.empty() &&
                  stream[i + 1].to - stream[i + 1].from == size)
          << "block " << i;
      streamed += piece.bytes.size();
      continue;
    }
    EXPECT_GE(piece.from, at);
    EXPECT_LE(piece.to, file_size);
    at = piece.to;
    streamed += piece.to - piece.from;
  }
  return streamed;
}

}  // namespace

// ffmpeg's VOC of 16-bit samples in blocks of 4 KiB, damaged as downloads and disks damage it:
// a zero where a block's type should stand is no terminator where zeros of a piece or whole
// blocks follow; the stream read on holds each damaged stretch as samples at its time.
TEST_F(SampleHeadersLength, AVocOfManyBlocksIsReadOnPastDamageAtItsTime) {
  const Bytes whole = Make(Writer{"ffmpeg 16-bit.voc", Kind::kVoc, false, {"-f", "voc"}, false});
  ASSERT_GT(whole.size(), 500000u);
  const std::size_t piece = 16384;
  const std::size_t half = whole.size() / 2 / piece * piece;
  const double piece_seconds = kSeconds * double(piece) / double(whole.size());
  const std::size_t filled = whole.size() * 3 / 10 / piece * piece;
  Bytes stopped(whole.begin(), whole.begin() + std::ptrdiff_t(filled));
  stopped.resize(whole.size(), 0);
  Bytes one = whole;
  std::fill_n(one.begin() + std::ptrdiff_t(half), piece, 0);
  Bytes every_third = whole;
  for (std::size_t at = 2 * piece; at + piece <= whole.size(); at += 3 * piece)
    std::fill_n(every_third.begin() + std::ptrdiff_t(at), piece, 0);
  Bytes missing = whole;
  missing.erase(missing.begin() + std::ptrdiff_t(half),
                missing.begin() + std::ptrdiff_t(half + piece));
  Bytes twice = whole;
  twice.insert(twice.begin() + std::ptrdiff_t(half), whole.begin() + std::ptrdiff_t(half - piece),
               whole.begin() + std::ptrdiff_t(half));
  struct Case {
    const char* damage;
    const Bytes& bytes;
    bool cut;
    double held_least, held_most;
    double damaged_least, damaged_most;  // seconds of damaged stretches read as samples
  };
  const Case cases[] = {
      {"made at its full size and stopped at 30 %", stopped, true, kSeconds * 0.25, kSeconds * 0.3,
       0, 0},
      {"one piece zeroed", one, false, kSeconds - 2 * piece_seconds, kSeconds,
       piece_seconds * 0.9, 2 * piece_seconds},
      {"every third piece zeroed", every_third, false, kSeconds * 0.6, kSeconds * 0.7,
       kSeconds * 0.3, kSeconds * 0.4},
      {"16 KiB missing", missing, false, kSeconds - 1.5 * piece_seconds, kSeconds, 0,
       piece_seconds},
      {"16 KiB written twice", twice, false, kSeconds, kSeconds + 1.5 * piece_seconds, 0,
       piece_seconds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    const decodekit::ContainerLength length = Measured(Kind::kVoc, c.bytes);
    EXPECT_EQ(length.cut, c.cut);
    EXPECT_GE(length.held_seconds, c.held_least);
    EXPECT_LE(length.held_seconds, c.held_most);
    if (c.cut) {
      EXPECT_TRUE(length.resumed.empty());
      continue;
    }
    EXPECT_FALSE(length.resumed.empty());
    EXPECT_TRUE(length.shifted);
    EXPECT_GE(length.damaged_seconds, c.damaged_least);
    EXPECT_LE(length.damaged_seconds, c.damaged_most);
    // Every byte but a frame's rest, and the damaged block headers' own, is read on.
    const std::uint64_t streamed = StreamedBytes(length.resumed, c.bytes.size());
    EXPECT_LE(streamed, c.bytes.size());
    EXPECT_GE(streamed + 4 * length.resumed.size(), c.bytes.size());
  }
}

// sox writes one block for the whole song, its size 8 bytes short and, past 16 MiB, taken
// modulo the three bytes it has: every sample to the terminator is held, and the stream read on
// holds the samples past the size in blocks of their own.
TEST_F(SampleHeadersLength, AVocBlockLongerThanItsSizeCanNameIsHeldWhole) {
  constexpr double kLong = 200;  // 88,200 bytes a second: 17.6 MB
  const QString long_wav = dir_.filePath("long.wav");
  const QString long_voc = dir_.filePath("long.voc");
  ASSERT_TRUE(pcmwriters::MakeSweep(long_wav, 22050, kLong));
  ASSERT_TRUE(RunEncoder("sox", {long_wav, "-e", "signed", "-b", "16", long_voc}));
  const Bytes voc = ReadBytes(long_voc);
  ASSERT_GT(voc.size(), std::size_t(1) << 24);
  struct Case {
    const char* form;
    Bytes bytes;
    bool read_on;  // the stream read on holds samples past the size
  };
  const Case cases[] = {
      {"past 16 MiB", voc, true},
      {"of 8 s", Make(kWriters[2]), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const double seconds = c.read_on ? kLong : kSeconds;
    const decodekit::ContainerLength length = Measured(Kind::kVoc, c.bytes);
    EXPECT_FALSE(length.cut);
    EXPECT_NEAR(length.held_seconds, seconds, 0.01);
    EXPECT_FALSE(length.shifted);
    EXPECT_EQ(length.resumed.empty(), !c.read_on);
    if (c.read_on) {
      const auto headers =
          std::count_if(length.resumed.begin(), length.resumed.end(),
                        [](const decodekit::StreamPiece& p) { return !p.bytes.empty(); });
      EXPECT_EQ(StreamedBytes(length.resumed, c.bytes.size()),
                c.bytes.size() + 4 * std::uint64_t(headers));
    }
  }
}
