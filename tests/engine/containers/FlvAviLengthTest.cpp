// FLV and AVI files as ffmpeg writes them, sound alone and beside pictures, to a file or to a
// pipe: whole, or with a tag or zeros after them, they hold their sound and are never called
// cut; cut at half, or made at their full size and stopped, they are; past a range missing or
// written twice the walk finds the tags or chunks after it and holds them, and leaves the
// damaged stretch out of the stream the platform decoder reads, or, in an AVI of PCM alone,
// reads it as samples at its time.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audiodata/DecodeLimits.h"
#include "engine/containers/AviLength.h"
#include "engine/containers/BlockSpan.h"
#include "engine/containers/FlvLength.h"
#include "tests/common/FlvTagEdits.h"
#include "tests/common/UnfinishedDownloads.h"
#include "tests/engine/AudioFixtures.h"

namespace {

using audiofixtures::HaveProgram;
using audiofixtures::ReadBytes;
using audiofixtures::RunEncoder;
using Bytes = std::vector<std::uint8_t>;

constexpr double kSeconds = 12;

struct Form {
  const char* name;
  QStringList arguments;  // ffmpeg's, after the sound and picture sources
  bool flv;
  bool piped = false;     // written to a pipe: its sizes are placeholders
  bool pcm_alone = false;  // sound alone, 16-bit: a damaged stretch is read as its samples
  bool silent_chunks = false;  // compressed, its length named: a damaged stretch holds silence
};

const Form kForms[] = {
    {"sound.flv", {"-map", "0:a", "-c:a", "libmp3lame", "-b:a", "128k"}, true},
    {"video.flv", {"-map", "1:v", "-map", "0:a", "-c:v", "flv1", "-c:a", "libmp3lame"}, true},
    {"pcm.avi", {"-map", "0:a", "-c:a", "pcm_s16le"}, false, false, true},
    {"video.avi", {"-map", "1:v", "-map", "0:a", "-c:v", "mpeg4", "-c:a", "libmp3lame"}, false,
     false, false, true},
    {"piped pcm.avi", {"-map", "0:a", "-c:a", "pcm_s16le", "-f", "avi"}, false, true, true},
    // Unsigned 8-bit samples: zeros are no silence in them.
    {"piped 8-bit.avi", {"-map", "0:a", "-c:a", "pcm_u8", "-f", "avi"}, false, true},
    {"piped mjpeg.avi",
     {"-map", "1:v", "-map", "0:a", "-c:v", "mjpeg", "-c:a", "pcm_s16le", "-f", "avi"}, false,
     true},
};

class FlvAviLength : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(dir_.isValid());
  }
  Bytes Make(const Form& form) {
    const QString path = dir_.filePath(form.name);
    const QString seconds = QString::number(kSeconds);
    const QStringList arguments =
        QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=" + seconds, "-f",
                    "lavfi", "-i", "testsrc=d=" + seconds + ":s=160x120:r=25", "-shortest"} +
        form.arguments;
    if (!form.piped) {
      EXPECT_TRUE(RunEncoder("ffmpeg", arguments + QStringList{path})) << form.name;
      return ReadBytes(path);
    }
    QProcess ffmpeg;
    ffmpeg.setStandardOutputFile(path);
    ffmpeg.start("ffmpeg", arguments + QStringList{"pipe:1"});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << form.name;
    return ReadBytes(path);
  }
  QTemporaryDir dir_;
};

Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

decodekit::ContainerLength Measured(const Form& form, const Bytes& bytes) {
  const decodekit::MemorySource source(bytes.data(), bytes.size());
  return form.flv ? decodekit::FlvLength(source) : decodekit::AviLength(source);
}

TEST_F(FlvAviLength, SoundIsHeldPastDamageAndOnlyACutOrAStoppedDownloadIsCalledCut) {
  const std::string id3v1 = "TAG" + std::string(125, ' ');
  for (const Form& form : kForms) {
    const Bytes whole = Make(form);
    ASSERT_GT(whole.size(), 100000u) << form.name;
    ASSERT_TRUE(form.flv ? decodekit::IsFlvFile(whole.data(), whole.size())
                         : decodekit::IsAviFile(whole.data(), whole.size()))
        << form.name;
    const std::size_t half = whole.size() / 2;
    const auto at_half = whole.begin() + std::ptrdiff_t(half);
    Bytes missing = whole;
    missing.erase(missing.begin() + std::ptrdiff_t(half),
                  missing.begin() + std::ptrdiff_t(half + 16384));
    Bytes twice = whole;
    twice.insert(twice.begin() + std::ptrdiff_t(half), at_half - 16384, at_half);
    // Made at its full size, and filled in whole 16 KiB pieces up to 30 % of it.
    const std::size_t filled = whole.size() * 3 / 10 / 16384 * 16384;
    Bytes stopped(whole.begin(), whole.begin() + std::ptrdiff_t(filled));
    stopped.resize(whole.size(), 0);
    struct Case {
      const char* damage;
      Bytes bytes;
      bool cut;
      double least, most;  // of the sound held, in seconds
      bool in_the_middle = false;  // damage with sound after it: no whole is named
    };
    const double sixteen_kib = kSeconds * 16384 / double(whole.size());
    const Case cases[] = {
        {"whole", whole, false, kSeconds - 0.05, kSeconds + 0.1},
        {"with an ID3v1 tag", Joined(whole, Bytes(id3v1.begin(), id3v1.end())), false,
         kSeconds - 0.05, kSeconds + 0.1},
        {"with 2,048 zeros", Joined(whole, Bytes(2048, 0)), false, kSeconds - 0.05, kSeconds + 0.1},
        // A copy rounded up to its file system's cluster.
        {"rounded up to a 32 KiB block", Joined(whole, Bytes(testfiles::ZerosToABlock(whole.size(), 32768), 0)),
         false, kSeconds - 0.05, kSeconds + 0.1},
        {"rounded up to a 64 KiB block", Joined(whole, Bytes(testfiles::ZerosToABlock(whole.size(), 65536), 0)),
         false, kSeconds - 0.05, kSeconds + 0.1},
        {"cut at half", Bytes(whole.begin(), at_half), true, kSeconds * 0.4, kSeconds * 0.6},
        // An FLV's tags carry their times, an AVI's header names its sound's length: either
        // holds the time of what is missing; written to a pipe, what is missing is not held.
        {"with 16 KiB missing at half", missing, false,
         kSeconds - (form.piped ? sixteen_kib : 0) - 0.05, kSeconds + 0.1, true},
        {"with 16 KiB at half written twice", twice, false, kSeconds - 0.1,
         kSeconds + sixteen_kib + 0.1, true},
        {"made at its full size and stopped at 30 %", stopped, true, kSeconds * 0.2,
         kSeconds * 0.35},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form.name) + " " + c.damage);
      const decodekit::ContainerLength length = Measured(form, c.bytes);
      EXPECT_EQ(length.cut, c.cut);
      EXPECT_GE(length.held_seconds, c.least);
      EXPECT_LE(length.held_seconds, c.most);
      if (!c.in_the_middle) {
        EXPECT_TRUE(length.resumed.empty());
        continue;
      }
      EXPECT_EQ(length.whole_seconds, -1);
      // The stream read on leaves out the damaged stretch about half, and only that; PCM alone
      // holds it as one chunk of its samples, unless what follows is known to be twice there;
      // other sound holds chunks of silence there, for the sound the stretch held.
      const decodekit::ResumedStream& pieces = length.resumed;
      const bool as_samples = form.pcm_alone && (form.piped || c.bytes.size() <= whole.size());
      const bool as_silence = form.silent_chunks && c.bytes.size() <= whole.size();
      std::vector<const decodekit::StreamPiece*> of_the_file;
      for (const decodekit::StreamPiece& p : pieces)
        if (p.bytes.empty()) of_the_file.push_back(&p);
      if (!as_silence) {
        ASSERT_EQ(pieces.size(), as_samples ? 4u : 2u);
      }
      ASSERT_GE(of_the_file.size(), 2u);
      const decodekit::StreamPiece& after = as_silence ? *of_the_file[1] : pieces.back();
      EXPECT_EQ(pieces[0].from, 0u);
      EXPECT_LT(pieces[0].to, half);
      EXPECT_GE(after.from, half);
      EXPECT_LT(after.from - pieces[0].to, 3 * 16384u);
      EXPECT_EQ(pieces.back().to, c.bytes.size());
      EXPECT_EQ(length.pauses_timed, form.flv || as_silence);
      EXPECT_EQ(length.shifted, as_samples || as_silence);
      if (as_samples) {
        const decodekit::StreamPiece& header = pieces[1];
        const decodekit::StreamPiece& samples = pieces[2];
        ASSERT_EQ(header.bytes.size(), 8u);
        EXPECT_EQ(std::string(header.bytes.begin(), header.bytes.begin() + 4), "00wb");
        const std::uint32_t size = std::uint32_t(header.bytes[4]) | header.bytes[5] << 8 |
                                   header.bytes[6] << 16 | std::uint32_t(header.bytes[7]) << 24;
        EXPECT_EQ(samples.from, pieces[0].to + 8);
        EXPECT_EQ(samples.to - samples.from, size);
        EXPECT_EQ(size % 2, 0u);
        EXPECT_LT(after.from - samples.to, 4u);  // what is left of a frame
      }
      // What was written twice is read twice, about as long as the range.
      if (form.piped) {
        EXPECT_EQ(length.repeated_seconds, 0);  // no length is named to tell it by
      } else if (c.bytes.size() > whole.size()) {
        EXPECT_GT(length.repeated_seconds, sixteen_kib * 0.5);
        EXPECT_LT(length.repeated_seconds, sixteen_kib + 0.2);
      } else {
        EXPECT_EQ(length.repeated_seconds, 0);
      }
    }
  }
}

// Zeros where an AVI of PCM alone held chunks: each damaged stretch is read as its samples,
// zeros as silence and the rest of its music at its time, and told as damage. The stream
// read on holds every byte of the file but a frame's rest at each stretch.
TEST_F(FlvAviLength, APcmAviKeepsTheTimeOfEveryDamagedStretch) {
  for (const Form& form : kForms) {
    if (form.flv || !form.pcm_alone) continue;
    const Bytes whole = Make(form);
    const std::size_t piece = 16384;
    Bytes one = whole;
    std::fill_n(one.begin() + std::ptrdiff_t(whole.size() / 2 / piece * piece), piece, 0);
    Bytes every_third = whole;
    for (std::size_t at = 2 * piece; at + piece <= whole.size(); at += 3 * piece)
      std::fill_n(every_third.begin() + std::ptrdiff_t(at), piece, 0);
    struct Case {
      const char* damage;
      const Bytes& bytes;
      double zeroed_seconds;
    };
    const double piece_seconds = kSeconds * double(piece) / double(whole.size());
    const Case cases[] = {
        {"one piece zeroed at half", one, piece_seconds},
        {"every third piece zeroed", every_third, kSeconds / 3},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form.name) + " " + c.damage);
      const decodekit::ContainerLength length = Measured(form, c.bytes);
      EXPECT_FALSE(length.cut);
      ASSERT_FALSE(length.resumed.empty());
      std::uint64_t streamed = 0;
      std::size_t stretches = 0;
      for (const decodekit::StreamPiece& p : length.resumed) {
        streamed += p.bytes.empty() ? p.to - p.from : p.bytes.size();
        stretches += p.bytes.empty() ? 0 : 1;
      }
      EXPECT_LE(streamed, c.bytes.size());
      EXPECT_GE(streamed + 4 * stretches, c.bytes.size());
      EXPECT_TRUE(length.shifted);
      EXPECT_GE(length.damaged_seconds, c.zeroed_seconds * 0.9);
      EXPECT_LE(length.damaged_seconds, c.zeroed_seconds * 2 + 0.1);
    }
  }
}

// The whole a file names: an AVI's sound stream header unless written to a pipe, an FLV's
// duration where it holds no pictures, whose duration may run past the sound's, or where it is
// cut.
TEST_F(FlvAviLength, TheWholeIsTheSoundsOwnLength) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const Bytes whole = Make(form);
    const decodekit::ContainerLength length = Measured(form, whole);
    if (form.piped) {
      // A pipe's placeholders name no length, cut or not.
      EXPECT_EQ(length.whole_seconds, -1);
      const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
      EXPECT_EQ(Measured(form, cut).whole_seconds, -1);
      EXPECT_TRUE(Measured(form, cut).cut);
      continue;
    }
    const bool named = !form.flv || std::string(form.name) == "sound.flv";
    if (named) {
      EXPECT_NEAR(length.whole_seconds, kSeconds, 0.1);
    } else {
      EXPECT_EQ(length.whole_seconds, -1);
      const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
      EXPECT_NEAR(Measured(form, cut).whole_seconds, kSeconds, 0.1);
    }
  }
}

// One damaged field may set a tag's time hours away: the walk bounds each time by its
// neighbours and the duration onMetaData names, counts the time mended, and hands the
// platform decoder the tag with the mended time in the damaged one's place.
TEST_F(FlvAviLength, ADamagedTagTimeIsMendedFromItsNeighbours) {
  using testfiles::FlvStreamIdSet;
  using testfiles::FlvTimestampBitFlipped;
  using testfiles::FlvTimestampExtendedSet;
  const Bytes whole = Make(kForms[0]);
  const struct {
    const char* damage;
    Bytes bytes;
    double at;  // the part of the sound tags where the damaged time stands
  } cases[] = {
      {"the Timestamp's high bit flipped at 30 %, a StreamID of 1 at 70 %",
       FlvStreamIdSet(FlvTimestampBitFlipped(whole, 0.3, 23), 0.7, 1), 0.3},
      {"the Timestamp's bit 20 flipped at 30 %, a StreamID of 1 at 70 %",
       FlvStreamIdSet(FlvTimestampBitFlipped(whole, 0.3, 20), 0.7, 1), 0.3},
      {"the Timestamp's high bit flipped at 30 %", FlvTimestampBitFlipped(whole, 0.3, 23), 0.3},
      {"TimestampExtended set to 4 at half", FlvTimestampExtendedSet(whole, 0.5, 4), 0.5},
      // No duration named to bound them: the tags after them do.
      {"no duration named, the high bit flipped in two tags side by side at 30 %",
       testfiles::FlvDurationUnnamed(FlvTimestampBitFlipped(whole, 0.3, 23, 2)), 0.3},
      // Set back in time: its neighbours still bound it.
      {"the Timestamp's bit 12 cleared at half", FlvTimestampBitFlipped(whole, 0.5, 12), 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    const decodekit::ContainerLength length = Measured(kForms[0], c.bytes);
    EXPECT_FALSE(length.cut);
    EXPECT_NEAR(length.held_seconds, kSeconds, 0.1);
    EXPECT_EQ(length.repeated_seconds, 0);
    // Its time in the stream handed on: within a step of the time it was written with.
    const std::size_t tag = testfiles::FlvSoundTagAt(c.bytes, c.at);
    const auto time_at = [](const std::uint8_t* p) {
      return double(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2] |
                    std::uint32_t(p[3]) << 24) / 1000;
    };
    const double written = time_at(&whole[tag + 4]);
    bool mended = false;
    for (const decodekit::StreamPiece& piece : length.resumed) {
      if (piece.bytes.empty() || piece.from != tag + 4) continue;
      ASSERT_EQ(piece.bytes.size(), 4u);
      EXPECT_NEAR(time_at(piece.bytes.data()), written, 0.03);
      mended = true;
    }
    EXPECT_TRUE(mended);
  }
  // A few milliseconds behind the tag before, as a writer's rounding leaves a time: no damage,
  // and the file is handed on as it stands.
  const Bytes jittered = testfiles::FlvTimestampMoved(whole, 0.5, -31);
  ASSERT_NE(jittered, whole);
  const decodekit::ContainerLength length = Measured(kForms[0], jittered);
  EXPECT_NEAR(length.held_seconds, kSeconds, 0.1);
  EXPECT_TRUE(length.resumed.empty());
}

// The stream handed to the platform decoder, made of the file's bytes and the walk's own.
Bytes Streamed(const Bytes& file, const decodekit::ResumedStream& stream) {
  if (stream.empty()) return file;
  Bytes out;
  for (const decodekit::StreamPiece& piece : stream) {
    if (!piece.bytes.empty()) {
      out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
    } else {
      out.insert(out.end(), file.begin() + std::ptrdiff_t(piece.from),
                 file.begin() + std::ptrdiff_t(piece.to));
    }
  }
  return out;
}

// The times of a stream's sound tags, in the order they stand.
std::vector<double> SoundTimes(const Bytes& stream) {
  std::vector<double> times;
  const auto big = [&stream](std::size_t at, int bytes) {
    std::size_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | stream[at + std::size_t(i)];
    return value;
  };
  for (std::size_t at = big(5, 4) + 4; at + 11 <= stream.size();
       at += 11 + big(at + 1, 3) + 4) {
    if ((stream[at] & 0x1F) == 8 && big(at + 1, 3) > 0)
      times.push_back(testfiles::FlvTagSeconds(stream, at));
  }
  return times;
}

// Two runs of a download's bytes swapped, each written at the other's offset: the tags' times
// go back, then jump on. The platform decoder is handed the stretches in the order of their
// times, the sound running on from tag to tag as it was written, and the tags lost at each seam
// are told as damage from the first seam on; nothing is read twice and no pause is made.
TEST_F(FlvAviLength, RunsSwappedAreHandedOnInTheOrderOfTheirTimes) {
  for (const Form& form : {kForms[0], kForms[1]}) {
    const Bytes whole = Make(form);
    const struct {
      const char* damage;
      double a, m, b;  // the runs a..m and m..b swapped, in parts of the file
    } cases[] = {
        {"runs of a quarter swapped from 35 %", 0.35, 0.6, 0.85},
        {"a short run and a long one swapped from 20 %", 0.2, 0.3, 0.7},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(form.name) + " " + c.damage);
      const Bytes swapped = testfiles::RunsSwapped(whole, c.a, c.m, c.b);
      const decodekit::ContainerLength length = Measured(form, swapped);
      EXPECT_FALSE(length.cut);
      EXPECT_NEAR(length.held_seconds, kSeconds, 0.1);
      EXPECT_EQ(length.repeated_seconds, 0);
      // Seams that fell on pictures' tags alone cost no sound.
      EXPECT_EQ(length.shifted, length.damaged_seconds > 0);
      EXPECT_LT(length.damaged_seconds, 0.3);
      if (std::string(form.name) == "sound.flv") {
        EXPECT_GT(length.damaged_seconds, 0);
        EXPECT_NEAR(length.missing_from_seconds, kSeconds * c.a, 1);
      }
      const std::vector<double> times = SoundTimes(Streamed(swapped, length.resumed));
      EXPECT_GT(times.size(), 100u);
      if (times.empty()) continue;
      EXPECT_NEAR(times.back(), kSeconds, 0.1);
      double back = 0, jump = 0;  // the most the times go back, and jump on, from tag to tag
      for (std::size_t i = 1; i < times.size(); ++i) {
        back = std::max(back, times[i - 1] - times[i]);
        jump = std::max(jump, times[i] - times[i - 1]);
      }
      EXPECT_EQ(back, 0);
      EXPECT_LT(jump, decodekit::kGapSeconds);
    }
  }
}

// A duration one damaged bit makes days or centuries, of a file whose tags span seconds: the
// tags' times measure it, nothing names a whole, and the platform decoder, which would take the
// duration for the length, reads the tags' in its place. A cut file keeps what it names.
TEST_F(FlvAviLength, ADurationFarPastTheTagsIsDamage) {
  const Bytes whole = Make(kForms[0]);
  const struct {
    const char* damage;
    Bytes bytes;
    bool damaged;  // the duration is taken for damage
  } cases[] = {
      {"the duration's exponent bit 4 flipped", testfiles::FlvDurationBitFlipped(whole, 56), true},
      {"the duration's exponent bit 5 flipped", testfiles::FlvDurationBitFlipped(whole, 57), true},
      {"the duration's exponent bit 4 flipped, in a file with a range missing",
       testfiles::FlvDurationBitFlipped(
           Joined(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)),
                  Bytes(whole.begin() + std::ptrdiff_t(whole.size() / 2 + 16384), whole.end())),
           56),
       true},
      {"cut at half, the duration's exponent bit 4 flipped",
       testfiles::FlvDurationBitFlipped(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)), 56),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    ASSERT_NE(c.bytes, whole);
    const decodekit::ContainerLength length = Measured(kForms[0], c.bytes);
    EXPECT_EQ(length.cut, !c.damaged);
    if (!c.damaged) {
      EXPECT_GT(length.whole_seconds, decodekit::kMaxSongSeconds);
      continue;
    }
    EXPECT_EQ(length.whole_seconds, -1);
    EXPECT_NEAR(length.held_seconds, kSeconds, 0.1);
    // What the stream handed on names: the tags' span.
    const Bytes stream = Streamed(c.bytes, length.resumed);
    const std::string name = "duration";
    const auto at = std::search(stream.begin(), stream.end(), name.begin(), name.end());
    ASSERT_NE(at, stream.end());
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | at[std::ptrdiff_t(name.size() + 1) + i];
    double named = 0;
    std::memcpy(&named, &bits, sizeof named);
    EXPECT_NEAR(named, kSeconds, 0.1);
  }
}

// Two files joined one after the other hold both their sounds, the second after the first:
// no sound written twice, nothing cut. A cut with a proxy's page after it is a cut, inside a
// tag or where the next one should begin.
TEST_F(FlvAviLength, AJoinedFileFollowsOnAndAPageAfterACutIsACut) {
  const Bytes sound = Make(kForms[0]);
  const Bytes video = Make(kForms[1]);
  Bytes at_a_tag(video.begin(), video.begin() + std::ptrdiff_t(testfiles::FlvSoundTagAt(video, 0.5)));
  const std::string page = testfiles::ProxyErrorPage();
  at_a_tag.insert(at_a_tag.end(), page.begin(), page.end());
  const struct {
    const char* name;
    Bytes bytes;
    bool cut;
    double least, most;
    // Where what follows the cut is no tag, the platform decoder is handed the tags before it
    // alone; a tag that runs past the end is handed on as it stands.
    bool handed_before_cut = false;
  } cases[] = {
      {"two sound files joined", Joined(sound, sound), false, 2 * kSeconds - 0.1,
       2 * kSeconds + 0.1},
      {"video cut at 40 % with a page after it", testfiles::PageAfterCut(video, 0.4), true,
       kSeconds * 0.3, kSeconds * 0.5},
      {"video cut at 70 % with a page after it", testfiles::PageAfterCut(video, 0.7), true,
       kSeconds * 0.6, kSeconds * 0.8},
      {"video cut before a sound tag with a page after it", at_a_tag, true, kSeconds * 0.4,
       kSeconds * 0.6, true},
      {"sound cut at 40 % with a page after it", testfiles::PageAfterCut(sound, 0.4), true,
       kSeconds * 0.3, kSeconds * 0.5},
      {"sound cut inside a tag's header with a page after it",
       testfiles::FlvPageInsideATagHeader(sound, 0.4, page), true, kSeconds * 0.35,
       kSeconds * 0.45, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const decodekit::ContainerLength length = Measured(kForms[0], c.bytes);
    EXPECT_EQ(length.cut, c.cut);
    EXPECT_GE(length.held_seconds, c.least);
    EXPECT_LE(length.held_seconds, c.most);
    EXPECT_EQ(length.repeated_seconds, 0);
    EXPECT_LT(length.missing_from_seconds, 0);
    if (c.handed_before_cut) {
      EXPECT_EQ(length.resumed.size(), 1u);
      if (length.resumed.size() == 1) {
        EXPECT_EQ(length.resumed[0].from, 0u);
        EXPECT_LE(length.resumed[0].to, c.bytes.size() - page.size());
      }
    }
  }
}

}  // namespace
