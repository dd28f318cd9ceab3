// Damage the decoding kit's own readers tell rather than hide: FLAC frames and WavPack
// blocks lost inside a stream, FLAC in Ogg read link by link, files joined after a song, and a
// Musepack packet read out of step.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

#include "tests/engine/AudioFixtures.h"
#include "common/FlacFrameEdits.h"
#include "common/LongHeaders.h"
#include "common/OggPageList.h"
#include "engine/audio/AnnouncedAudio.h"
#include "engine/audio/AudioClip.h"
#include "engine/decodekit/DecoderTable.h"
#include "engine/audiodata/HeldAudio.h"

using namespace audiofixtures;

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

// The files of each test lie in a folder of the suite's own.
class DecodeKitDamage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = std::make_unique<QTemporaryDir>(); }
  static void TearDownTestSuite() { dir_.reset(); }

  static std::unique_ptr<QTemporaryDir> dir_;
};
std::unique_ptr<QTemporaryDir> DecodeKitDamage::dir_;

}  // namespace

// libFLAC gives the frames it lost to damage (a frame that failed its checksum, frames missing
// after a hole or a lost sync) as silence of their length. They are left out and told by their
// seconds, what was kept and what was lost making the whole, and the header's length is not
// told as a cut. The stream's own silence, a file joined after another (its frame numbers
// starting afresh, or later as a stream copy's do) and a loss of a tenth of a second or less
// are not told.
TEST_F(DecodeKitDamage, AFlacFileTellsTheFramesItLostToDamage) {
  if (!HaveProgram("flac")) GTEST_SKIP() << "flac is not installed (scripts/install-deps.sh)";
  using Bytes = std::vector<std::uint8_t>;
  const auto encoded = [&](const QString& name, int rate, const std::vector<std::int16_t>& samples,
                           QStringList options) {
    const QString wav = dir_->filePath(name + ".wav");
    const QString flac = dir_->filePath(name + ".flac");
    WriteBytes(wav, Wav16Bytes(rate, 1, samples));
    EXPECT_TRUE(RunEncoder("flac", QStringList{"-s", "-f"} + options + QStringList{"-o", flac, wav}));
    return ReadBytes(flac);
  };
  // Thirteen seconds at 22050 Hz in frames of 4096 samples, 0.19 s each.
  const int rate = 22050;
  const Bytes song = encoded("thirteen", rate, TestSignal(rate, 1, 13 * rate), {});
  // The same with two seconds of digital silence in its middle.
  std::vector<std::int16_t> hushed = TestSignal(rate, 1, 13 * rate);
  std::fill(hushed.begin() + 5 * rate, hushed.begin() + 7 * rate, std::int16_t(0));
  const Bytes quiet_middle = encoded("hushed", rate, hushed, {});
  // Frames of 1152 samples at 44100 Hz: a flipped bit costs two of them, 0.05 s.
  const Bytes small_frames = encoded("small frames", 44100, TestSignal(44100, 1, 3 * 44100), {"-b", "1152"});
  const auto flipped = [](Bytes b, double where) {
    b[std::size_t(double(b.size()) * where)] ^= 0x10;
    return b;
  };
  // Past its metadata blocks (the seek table, the padding), each a header of four bytes.
  const auto first_frame = [](const Bytes& b) {
    std::size_t at = 4;
    for (bool last = false; !last && at + 4 <= b.size();) {
      last = (b[at] & 0x80) != 0;
      at += 4 + (std::size_t(b[at + 1]) << 16 | std::size_t(b[at + 2]) << 8 | b[at + 3]);
    }
    return at;
  };
  const auto holed = [](const Bytes& b, std::size_t length) {
    Bytes out(b.begin(), b.begin() + std::ptrdiff_t(b.size() / 2));
    out.insert(out.end(), b.begin() + std::ptrdiff_t(b.size() / 2 + length), b.end());
    return out;
  };
  const auto joined = [](const Bytes& a, const Bytes& b) {
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
  };
  // STREAMINFO's total of samples, its last 36 bits, set to 0: an encoder that did not know it.
  Bytes unknown_total = song;
  unknown_total[21] &= 0xF0;
  std::fill(unknown_total.begin() + 22, unknown_total.begin() + 26, std::uint8_t(0));
  struct Damage {
    const char* name;
    Bytes bytes;
    int rate;
    double whole_seconds;  // what the file holds
    bool told;
    bool joined = false;  // of streams joined with cat
  };
  std::vector<Damage> damages = {
      {"whole", song, rate, 13, false},
      {"a bit flipped in a middle frame", flipped(song, 0.5), rate, 13, true},
      {"a bit flipped in its first frame", flipped(song, double(first_frame(song) + 200) / double(song.size())), rate, 13,
       true},
      {"a 20,000-byte hole", holed(song, 20000), rate, 13, true},
      {"a bit flipped, its total of samples unknown", flipped(unknown_total, 0.5), rate, 13, true},
      {"its own silence in its middle", quiet_middle, rate, 13, false},
      {"a bit flipped after its own silence", flipped(quiet_middle, 0.75), rate, 13, true},
      {"two files joined", joined(song, song), rate, 26, false, true},
      {"two files joined, a bit flipped in the second", joined(song, flipped(song, 0.5)), rate, 26, true, true},
      {"a bit flipped in frames of 1152 samples", flipped(small_frames, 0.5), 44100, 3, false},
      // Copies cut from the front keep the source's total: the 20 frames of 4096 samples before
      // their first are no loss. Numbered by frame, as fixed blocks are, and by sample.
      {"its frames numbered by sample", testfiles::FlacSampleNumbered(song, 4096), rate, 13, false},
      {"a copy from its 21st frame", testfiles::FlacFromFrame(song, 20), rate, 13 - 20 * 4096.0 / rate, false},
      {"a copy from its 21st frame, numbered by sample", testfiles::FlacFromFrame(testfiles::FlacSampleNumbered(song, 4096), 20),
       rate, 13 - 20 * 4096.0 / rate, false},
      {"a copy from its 21st frame, past more metadata than the header reader's first read",
       testfiles::FlacFromFrame(encoded("padded", rate, TestSignal(rate, 1, 13 * rate), {"-P", "100000"}), 20), rate,
       13 - 20 * 4096.0 / rate, false},
      {"a copy from its 21st frame, a bit flipped in a middle frame", flipped(testfiles::FlacFromFrame(song, 20), 0.5), rate,
       13 - 20 * 4096.0 / rate, true},
  };
  // A stream copy from the song's sixth second on numbers its frames from there: joined after a
  // song of two seconds, the library fills the gap between the numbers with silence, as it did
  // before, and the two hold as much as the song.
  if (HaveProgram("ffmpeg")) {
    const QString copy = dir_->filePath("from six.flac");
    ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-ss", "6", "-i", dir_->filePath("thirteen.flac"),
                                      "-c", "copy", copy}));
    const Bytes two = encoded("two", rate, TestSignal(rate, 1, 2 * rate), {});
    damages.push_back({"a stream copy joined after a shorter song", joined(two, ReadBytes(copy)), rate, 13, false, true});
  }
  decodekit::DecoderTable kit;
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    const QString path = dir_->filePath("damaged.flac");
    WriteBytes(path, damage.bytes);
    decodekit::DecodedAudio decoded;
    kit.Load(&decoded, path.toStdString());
    ASSERT_EQ(decoded.channel_count, 1);
    ASSERT_EQ(decoded.sample_rate, damage.rate);
    const double kept = decodekit::KeptSeconds(decoded);
    const std::int64_t kept_frames = std::int64_t(decoded.samples.size());
    EXPECT_FALSE(decoded.cut_off);
    // Not told as a cut: the header's length is what was kept of it.
    EXPECT_LE(decoded.announced_frames, kept_frames + damage.rate / 10);
    EXPECT_EQ(decoded.passed_over_seconds > 0, damage.told) << decoded.passed_over_seconds;
    // The header reader announces what the decoder holds the file to, but for a loss too small
    // to tell; it reads the first stream's header alone, where the decoder reads on through
    // the streams joined after it and adds what they announce.
    if (!damage.told && !damage.joined) {
      EXPECT_NEAR(double(ReadAnnouncedAudio(path).frames), double(decoded.announced_frames),
                  damage.rate * decodekit::kUntoldLossSeconds);
    }
    if (damage.told) {
      EXPECT_NEAR(kept + decoded.passed_over_seconds, damage.whole_seconds, 0.01);
      EXPECT_GT(decoded.passed_over_seconds, decodekit::kUntoldLossSeconds);
    } else {
      EXPECT_GE(kept, damage.whole_seconds - decodekit::kUntoldLossSeconds) << kept;
      EXPECT_LE(kept, damage.whole_seconds + 0.01) << kept;
    }
  }
}

// FLAC in Ogg is read link by link as joined native files are: a chain of one serial (two files
// of `flac --ogg` made in one second) reads whole, as one of two serials does. A page lost is
// told by the seconds of its frames (or as pages missing where no frames measure it), a file
// cut inside a page as cut, a page written twice is passed over, and a link of another codec
// refused as the Vorbis and Opus readers refuse it.
TEST_F(DecodeKitDamage, OggFlacIsReadLinkByLink) {
  if (!HaveProgram("flac")) GTEST_SKIP() << "flac is not installed (scripts/install-deps.sh)";
  using Bytes = std::vector<std::uint8_t>;
  const auto encoded = [&](const QString& name, int seconds) {
    const QString wav = dir_->filePath(name + ".wav");
    const QString oga = dir_->filePath(name + ".oga");
    WriteBytes(wav, Wav16Bytes(kRate, kChannels, TestSignal(kRate, kChannels, seconds * kRate)));
    EXPECT_TRUE(RunEncoder("flac", {"-s", "-f", "--ogg", "-o", oga, wav}));
    return ReadBytes(oga);
  };
  const Bytes three = encoded("three", 3);
  const Bytes five = encoded("five", 5);
  const auto with_serial = [](const Bytes& b, const Bytes& of) {
    std::vector<char> copy(b.begin(), b.end());
    for (const testfiles::OggPageSpan& span : testfiles::OggPageList(copy)) {
      std::copy(of.begin() + 14, of.begin() + 18, copy.begin() + std::ptrdiff_t(span.at + 14));
      longheaders::SetOggChecksum(copy, span.at);
    }
    return Bytes(copy.begin(), copy.end());
  };
  const Bytes five_of_one = with_serial(five, three);
  Bytes other_serial = three;
  other_serial[14] ^= 0x5A;
  const Bytes five_of_another = with_serial(five, other_serial);
  const auto joined = [](const Bytes& a, const Bytes& b) {
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
  };
  const std::vector<testfiles::OggPageSpan> pages = testfiles::OggPageList(five);
  ASSERT_GE(pages.size(), 6u) << "headers, audio, end page";
  const testfiles::OggPageSpan& middle = pages[pages.size() / 2];
  Bytes flipped = five_of_one;
  flipped[middle.at + middle.length / 2] ^= 0x10;
  Bytes twice = five;
  twice.insert(twice.begin() + std::ptrdiff_t(middle.at + middle.length), five.begin() + std::ptrdiff_t(middle.at),
               five.begin() + std::ptrdiff_t(middle.at + middle.length));
  const Bytes cut(five.begin(), five.begin() + std::ptrdiff_t(middle.at + middle.length / 2));
  const Bytes without_opening(five_of_another.begin() + std::ptrdiff_t(pages[0].length), five_of_another.end());
  enum Told { kNothing, kPassedOver, kPagesMissing, kCut, kRefused };
  struct Link {
    const char* name;
    Bytes bytes;
    double whole_seconds;
    Told told;
    int channels = kChannels;
  };
  std::vector<Link> links = {
      {"one link", three, 3, kNothing},
      {"two links of one serial", joined(three, five_of_one), 8, kNothing},
      {"two links of one serial, the longer first", joined(five_of_one, three), 8, kNothing},
      {"two links of two serials", joined(three, five_of_another), 8, kNothing},
      {"a middle page written twice", twice, 5, kNothing},
      {"two links of one serial, a bit flipped in the second's middle page", joined(three, flipped), 8, kPassedOver},
      {"cut inside a middle page", cut, 5, kCut},
      // Its stream information lost with it, the second link is not read: nothing measures it.
      {"two links of two serials, the second's opening page lost", joined(three, without_opening), 3, kPagesMissing},
  };
  if (HaveProgram("oggenc")) {
    const QString vorbis = dir_->filePath("three.ogg");
    ASSERT_TRUE(RunEncoder("oggenc", {"-Q", "-o", vorbis, dir_->filePath("three.wav")}));
    links.push_back({"a link of Vorbis after it", joined(three, ReadBytes(vorbis)), 6, kRefused});
  }
  decodekit::DecoderTable kit;
  for (const Link& link : links) {
    SCOPED_TRACE(link.name);
    const QString path = dir_->filePath("links.oga");
    WriteBytes(path, link.bytes);
    decodekit::DecodedAudio decoded;
    kit.Load(&decoded, path.toStdString());
    if (link.told == kRefused) {
      EXPECT_TRUE(decoded.rejected);
      EXPECT_NE(decoded.rejection.find("between Vorbis and FLAC"), std::string::npos) << decoded.rejection;
      continue;
    }
    ASSERT_EQ(decoded.channel_count, kChannels);
    ASSERT_EQ(decoded.sample_rate, kRate);
    const double kept = decodekit::KeptSeconds(decoded);
    EXPECT_EQ(decoded.cut_off, link.told == kCut);
    EXPECT_EQ(decoded.passed_over_seconds > 0, link.told == kPassedOver) << decoded.passed_over_seconds;
    if (link.told != kPassedOver) {
      EXPECT_EQ(decoded.pages_missing, link.told == kPagesMissing);
    }
    if (link.told == kNothing || link.told == kPagesMissing) {
      EXPECT_NEAR(kept, link.whole_seconds, 0.01);
    }
    if (link.told == kPassedOver) {
      EXPECT_NEAR(kept + decoded.passed_over_seconds, link.whole_seconds, 0.01);
    }
    if (link.told == kCut) {
      EXPECT_LT(kept, link.whole_seconds - 0.5);
    }
  }
}

// The WavPack library stands silence in for the blocks it loses, where they were: one that
// fails its check sum, the rest of one without a check sum (as ffmpeg writes them) from where
// it failed to decode, and those a hole took, between two blocks whose samples do not follow
// on, or in front of the first header found where the stream's first header was damaged.
// Their seconds are told as passed over, and they are the seconds that came out silent.
// A stream copy, its first header written anew, reads whole in any channel count. A file
// joined after it is read on where its format is the same, and held apart where not.
TEST_F(DecodeKitDamage, AWavPackFileTellsTheBlocksItLostAndReadsTheFilesJoinedAfterIt) {
  if (!HaveProgram("wavpack") || !HaveProgram("ffmpeg"))
    GTEST_SKIP() << "wavpack or ffmpeg is not installed (scripts/install-deps.sh)";
  using Bytes = std::vector<std::uint8_t>;
  const auto encoded = [&](const QString& name, int channels, int seconds, QStringList options) {
    const QString wav = dir_->filePath(name + ".wav");
    WriteBytes(wav, Wav16Bytes(kRate, channels, TestSignal(kRate, channels, seconds * kRate)));
    const QString wv = dir_->filePath(name + ".wv");
    EXPECT_TRUE(
        RunEncoder("wavpack", QStringList{"-q", "-y"} + options + QStringList{wav, "-o", wv}));
    return ReadBytes(wv);
  };
  const Bytes ten = encoded("ten", kChannels, 10, {});
  const Bytes tagged = encoded("tagged", kChannels, 10, {"-w", "Title=Ten seconds"});
  const Bytes hybrid = encoded("hybrid", kChannels, 10, {"-b256"});
  const Bytes mono = encoded("mono", 1, 3, {});
  encoded("six", 6, 4, {});
  // ffmpeg writes the first block's header anew with the copy's length, which breaks the
  // wavpack tool's check sum over it.
  const auto stream_copy = [&](const QString& name, const QString& from) {
    const QString path = dir_->filePath(name + ".wv");
    EXPECT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-ss", "2", "-i",
                                      dir_->filePath(from + ".wv"), "-c", "copy", path}));
    return ReadBytes(path);
  };
  const Bytes copy = stream_copy("copy from 2 s", "ten");
  const Bytes six_copy = stream_copy("six channels from 2 s", "six");
  // ffmpeg's own blocks carry no check sum.
  const QString ffmpeg_path = dir_->filePath("ffmpeg wrote.wv");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", dir_->filePath("ten.wav"), "-c:a",
                                    "wavpack", ffmpeg_path}));
  const Bytes ffmpeg_ten = ReadBytes(ffmpeg_path);
  const Bytes ffmpeg_copy = stream_copy("ffmpeg's copy from 2 s", "ffmpeg wrote");
  // Written to a pipe, a copy's first header keeps the total the blocks after it carry.
  const auto piped = [&](Bytes b) {
    const std::size_t second = 8 + (b[4] | b[5] << 8 | b[6] << 16);
    std::copy(b.begin() + std::ptrdiff_t(second) + 11, b.begin() + std::ptrdiff_t(second) + 16,
              b.begin() + 11);
    return b;
  };
  // Where a file's blocks lie: each one's header gives its size.
  const auto block_starts = [](const Bytes& b) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0;
         at + 32 <= b.size() &&
         std::equal(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at) + 4, "wvpk");
         at += 8 + (b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16)) {
      starts.push_back(at);
    }
    return starts;
  };
  const std::vector<std::size_t> blocks = block_starts(ten);
  ASSERT_GT(blocks.size(), 20u);
  const double block_seconds =
      double(ten[blocks[0] + 20] | ten[blocks[0] + 21] << 8 | ten[blocks[0] + 22] << 16) / kRate;
  // One bit flipped in a block's audio, the given part of the way through it.
  const auto flipped_in = [&](Bytes b, std::size_t block, double part = 0.5) {
    const std::vector<std::size_t> starts = block_starts(b);
    EXPECT_LT(block + 1, starts.size());
    const std::size_t audio = starts[block] + 32;
    b[audio + std::size_t(double(starts[block + 1] - audio) * part)] ^= 0x08;
    return b;
  };
  const auto joined = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const auto without = [&](std::size_t from, std::size_t to) {
    Bytes b = ten;
    b.erase(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(to));
    return b;
  };
  Bytes flipped = ten;
  for (std::size_t i : {3, 9, 15, 21, 27}) flipped = flipped_in(flipped, i);
  const Bytes block_twice = joined({Bytes(ten.begin(), ten.begin() + std::ptrdiff_t(blocks[11])),
                                    Bytes(ten.begin() + std::ptrdiff_t(blocks[10]), ten.end())});
  // A file of one block whose header alone is whole.
  Bytes garbled(ten.begin(), ten.begin() + std::ptrdiff_t(blocks[1]));
  for (std::size_t i = 32; i < garbled.size(); ++i) garbled[i] = std::uint8_t(i * 37);
  const Bytes cut_at_block = Bytes(ten.begin(), ten.begin() + std::ptrdiff_t(blocks[20]));
  const Bytes first_garbled =
      joined({garbled, Bytes(ten.begin() + std::ptrdiff_t(blocks[1]), ten.end())});
  // Zeros over the first bytes of a file: the first header found is a later block's.
  const auto zeroed = [](Bytes b, std::size_t length) {
    std::fill(b.begin(), b.begin() + std::ptrdiff_t(length), std::uint8_t(0));
    return b;
  };
  const std::vector<std::size_t> ffmpeg_blocks = block_starts(ffmpeg_ten);
  ASSERT_GT(ffmpeg_blocks.size(), 2u);
  const double ffmpeg_block_seconds =
      double(ffmpeg_ten[20] | ffmpeg_ten[21] << 8 | ffmpeg_ten[22] << 16) / kRate;
  decodekit::DecoderTable kit;
  const auto decode = [&](const Bytes& bytes) {
    const QString path = dir_->filePath("damaged.wv");
    WriteBytes(path, bytes);
    decodekit::DecodedAudio decoded;
    kit.Load(&decoded, path.toStdString());
    return decoded;
  };
  const decodekit::DecodedAudio whole = decode(ten);
  ASSERT_EQ(whole.channel_count, kChannels);
  // What is told: nothing, music lost in the stream (silenced in its place, or left out), or
  // a file of another format held apart.
  enum Told { kNothing, kSilenced, kLeftOut, kApart };
  struct Case {
    const char* name;
    Bytes bytes;
    double kept;         // seconds, all channels
    double passed_over;  // seconds told; -1: more than a tenth of a second
    Told told;
    int channels = kChannels;
  };
  const Case cases[] = {
      {"whole", ten, 10, 0, kNothing},
      {"an APE tag after it", tagged, 10, 0, kNothing},
      {"hybrid, without its correction file", hybrid, 10, 0, kNothing},
      {"a stream copy from 2 s", copy, 8, 0, kNothing},
      {"a stream copy of six channels from 2 s", six_copy, 2, 0, kNothing, 6},
      {"a stream copy of ffmpeg's blocks from 2 s", ffmpeg_copy, 8, 0, kNothing},
      {"a stream copy from 2 s written to a pipe", piped(copy), 8, 0, kNothing},
      {"a stream copy of ffmpeg's blocks from 2 s written to a pipe", piped(ffmpeg_copy), 8, 0,
       kNothing},
      {"a block written twice", block_twice, 10, 0, kNothing},
      {"three blocks lost", without(blocks[10], blocks[13]), 10, 3 * block_seconds, kSilenced},
      {"a hole of 20,000 bytes", without(blocks[10] + 1000, blocks[10] + 21000), 10, -1, kSilenced},
      {"a bit flipped in each of five blocks", flipped, 10, 5 * block_seconds, kSilenced},
      {"a bit flipped in its first block", flipped_in(ten, 0, 0.25), 10, -1, kSilenced},
      // Its blocks number their samples from the song's start: the first block is lost.
      {"its first block's header zeroed", zeroed(ten, 32), 10, block_seconds, kSilenced},
      {"its first block zeroed, as ffmpeg wrote it", zeroed(ffmpeg_ten, ffmpeg_blocks[1]), 10,
       ffmpeg_block_seconds, kSilenced},
      // The library silences the block from where it failed to decode, or lets wrong samples
      // stand and silences its last read alone.
      {"a bit flipped in a block ffmpeg wrote, silenced from there", flipped_in(ffmpeg_ten, 8, 0.4),
       10, -1, kSilenced},
      {"a bit flipped in a block ffmpeg wrote, wrong from there", flipped_in(ffmpeg_ten, 8, 0.25),
       10, -1, kSilenced},
      {"two files joined", joined({ten, ten}), 20, 0, kNothing},
      {"two stream copies joined", joined({copy, copy}), 16, 0, kNothing},
      {"two files joined, the first cut after a block", joined({cut_at_block, ten}), 15, 5,
       kLeftOut},
      {"a file joined after it, its one block garbled", joined({ten, garbled}), 10, block_seconds,
       kLeftOut},
      {"a mono file joined after it", joined({ten, mono}), 10, 3, kApart},
      {"the file joined after a mono one", joined({mono, ten}), 3, 10, kApart, 1},
      // The format is the first stream read's: that of the blocks after one the library
      // cannot read.
      {"a mono file joined after it, its first block garbled", joined({first_garbled, mono}),
       10 - block_seconds, block_seconds + 3, kApart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const decodekit::DecodedAudio decoded = decode(c.bytes);
    ASSERT_GT(decoded.channel_count, 0);
    EXPECT_EQ(decoded.channel_count, c.channels);
    EXPECT_NEAR(decodekit::KeptSeconds(decoded), c.kept, 0.01);
    EXPECT_EQ(decoded.held_apart, c.told == kApart);
    if (c.told == kNothing) {
      EXPECT_EQ(decoded.passed_over_seconds, 0);
    } else if (c.passed_over > 0) {
      EXPECT_NEAR(decoded.passed_over_seconds, c.passed_over, 0.01);
    } else {
      EXPECT_GT(decoded.passed_over_seconds, decodekit::kUntoldLossSeconds);
    }
    if (c.told != kSilenced) continue;
    // What is told lost is what came out silent where the whole file has sound.
    std::size_t silenced = 0;
    for (std::size_t f = 0;
         f < whole.samples.size() / kChannels && f < decoded.samples.size() / kChannels; ++f) {
      const bool silent =
          decoded.samples[f * kChannels] == 0 && decoded.samples[f * kChannels + 1] == 0;
      const bool sound = whole.samples[f * kChannels] != 0 || whole.samples[f * kChannels + 1] != 0;
      silenced += silent && sound;
    }
    EXPECT_NEAR(decoded.passed_over_seconds, double(silenced) / kRate, 0.01);
  }
}

// A flipped bit in a Musepack frame has the frames after it in its packet read out of step,
// as noise past full scale, until decoding fails: the packet's burst is silenced and the song
// before it keeps its level; the undamaged file, however loud, is read whole.
TEST_F(DecodeKitDamage, AMusepackPacketReadOutOfStepIsSilencedAndTheSongKeepsItsLevel) {
  if (!HaveProgram("mpcenc")) GTEST_SKIP() << "mpcenc is not installed (scripts/install-deps.sh)";
  const int rate = 44100, frames = 8 * rate;
  const QString wav = dir_->filePath("song.wav"), mpc = dir_->filePath("song.mpc");
  WriteBytes(wav, Wav16Bytes(rate, kChannels, TestSignal(rate, kChannels, frames)));
  ASSERT_TRUE(RunEncoder("mpcenc", {"--silent", "--standard", wav, mpc}));
  const std::vector<std::uint8_t> bytes = ReadBytes(mpc);
  AudioClip whole;
  ASSERT_TRUE(whole.LoadFile(mpc.toStdString()));
  EXPECT_EQ(whole.damaged_seconds, 0);
  EXPECT_TRUE(whole.silenced_seconds.empty());
  int loudest = 0;
  for (const std::int16_t s : whole.samples) loudest = std::max(loudest, std::abs(int(s)));
  // The first flip from the middle on whose frames decode past +6 dBFS.
  std::vector<std::uint8_t> damaged;
  for (std::size_t at = bytes.size() / 2; at < bytes.size() * 7 / 8 && damaged.empty(); at += 97) {
    for (int bit = 0; bit < 8 && damaged.empty(); ++bit) {
      std::vector<std::uint8_t> flipped = bytes;
      flipped[at] ^= std::uint8_t(1 << bit);
      decodekit::DecodedAudio out;
      try {
        decodekit::DecoderTable().Load(&out, "mpc", flipped);
      } catch (const std::exception&) {
        continue;
      }
      if (std::any_of(out.samples.begin(), out.samples.end(),
                      [](float v) { return std::fabs(v) > 2.0f; }))
        damaged = flipped;
    }
  }
  ASSERT_FALSE(damaged.empty()) << "no flip decoded as a burst";
  const QString path = dir_->filePath("damaged.mpc");
  WriteBytes(path, damaged);
  AudioClip read;
  ASSERT_TRUE(read.LoadFile(path.toStdString()));
  ASSERT_FALSE(read.silenced_seconds.empty());
  EXPECT_GT(read.damaged_seconds, 0);
  // Up to the first stretch silenced, every sample as the undamaged file's: the same scale.
  const std::size_t first = std::size_t(read.silenced_seconds.front().first * rate) * kChannels;
  ASSERT_LE(first, std::min(read.samples.size(), whole.samples.size()));
  EXPECT_TRUE(std::equal(read.samples.begin(), read.samples.begin() + std::ptrdiff_t(first),
                         whole.samples.begin()))
      << "the song's level moved";
  int loudest_read = 0;
  for (const std::int16_t s : read.samples) loudest_read = std::max(loudest_read, std::abs(int(s)));
  EXPECT_LE(loudest_read, loudest) << "the burst is heard";
}
