// Core Audio Format files of every sample encoding our reader takes, as ffmpeg writes them:
// the known signal decodes back under each, in either byte order; cut short, what is left
// decodes and the rest is announced; written to a pipe, the data runs to the end; and a
// compressed encoding is left to another decoder, an ALAC file with what its packet table
// says it holds.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/decodekit/CafDecoder.h"
#include "engine/audiodata/DecodeLimits.h"
#include "engine/decodekit/DecoderTable.h"
#include "tests/engine/AudioFixtures.h"

using namespace audiofixtures;

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kFrames = kRate / 2;

double RmsDifference(const std::vector<std::int16_t>& source, const std::vector<float>& decoded) {
  if (decoded.size() != source.size()) return 1e9;
  double sum = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const double d = decoded[i] - source[i] / 32768.0;
    sum += d * d;
  }
  return std::sqrt(sum / double(source.size()));
}

std::uint64_t Big(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | b[at + std::size_t(i)];
  return value;
}

// Where each chunk of a CAF file begins, by its name.
std::map<std::string, std::size_t> ChunksOf(const std::vector<std::uint8_t>& caf) {
  std::map<std::string, std::size_t> chunks;
  for (std::size_t at = 8; at + 12 <= caf.size(); at += 12 + std::size_t(Big(caf, at + 4, 8)))
    chunks[std::string(caf.begin() + std::ptrdiff_t(at), caf.begin() + std::ptrdiff_t(at + 4))] = at;
  return chunks;
}

// ffmpeg writes the packet table after the data; a writer that knows its packets first puts
// it ahead, where a cut leaves it whole.
std::vector<std::uint8_t> TableAhead(const std::vector<std::uint8_t>& caf) {
  const auto chunks = ChunksOf(caf);
  const std::size_t data = chunks.at("data"), table = chunks.at("pakt");
  const std::size_t table_end = table + 12 + std::size_t(Big(caf, table + 4, 8));
  std::vector<std::uint8_t> moved(caf.begin(), caf.begin() + std::ptrdiff_t(data));
  moved.insert(moved.end(), caf.begin() + std::ptrdiff_t(table), caf.begin() + std::ptrdiff_t(table_end));
  moved.insert(moved.end(), caf.begin() + std::ptrdiff_t(data), caf.begin() + std::ptrdiff_t(table));
  moved.insert(moved.end(), caf.begin() + std::ptrdiff_t(table_end), caf.end());
  return moved;
}

// The chunk of that name left with its header alone, its size 0.
std::vector<std::uint8_t> Emptied(const std::vector<std::uint8_t>& caf, const std::string& name) {
  const std::size_t at = ChunksOf(caf).at(name);
  std::vector<std::uint8_t> emptied(caf.begin(), caf.begin() + std::ptrdiff_t(at + 4));
  emptied.insert(emptied.end(), 8, 0);
  emptied.insert(emptied.end(), caf.begin() + std::ptrdiff_t(at + 12 + std::size_t(Big(caf, at + 4, 8))),
                 caf.end());
  return emptied;
}

std::vector<std::uint8_t> Missing(std::vector<std::uint8_t> bytes, std::size_t count) {
  bytes.erase(bytes.begin() + std::ptrdiff_t(bytes.size() / 2),
              bytes.begin() + std::ptrdiff_t(bytes.size() / 2 + count));
  return bytes;
}

// Made at its full size and filled only to half, as a download left unfinished leaves it.
std::vector<std::uint8_t> ZerosFromHalf(std::vector<std::uint8_t> bytes) {
  std::fill(bytes.begin() + std::ptrdiff_t(bytes.size() / 2), bytes.end(), 0);
  return bytes;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, double part) {
  bytes.resize(std::size_t(double(bytes.size()) * part));
  return bytes;
}

class CafDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(dir_.isValid());
    signal_ = TestSignal(kRate, kChannels, kFrames);
    WriteBytes(dir_.filePath("signal.wav"), Wav16Bytes(kRate, kChannels, signal_));
  }
  std::vector<std::uint8_t> Encoded(const QString& codec, const QString& name) {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", dir_.filePath("signal.wav"),
                                      "-c:a", codec, "-f", "caf", path}))
        << codec.toStdString();
    return ReadBytes(path);
  }
  QTemporaryDir dir_;
  std::vector<std::int16_t> signal_;
};

TEST_F(CafDecoder, TheKnownSignalDecodesUnderEverySampleEncoding) {
  struct Case {
    const char* codec;
    double max_rms_error;
  };
  const Case cases[] = {
      {"pcm_s16be", 1e-6}, {"pcm_s16le", 1e-6},  {"pcm_s24be", 1e-6},
      {"pcm_s32le", 1e-6}, {"pcm_f32be", 1e-6},  {"pcm_f64le", 1e-6},
      {"pcm_s8", 0.005},   {"pcm_mulaw", 0.005}, {"pcm_alaw", 0.005},
  };
  decodekit::DecoderTable kit;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    const std::vector<std::uint8_t> bytes = Encoded(c.codec, QString(c.codec) + ".caf");
    decodekit::DecodedAudio decoded;
    kit.Load(&decoded, "caf", bytes);
    ASSERT_EQ(decoded.channel_count, kChannels);
    EXPECT_EQ(decoded.sample_rate, kRate);
    EXPECT_EQ(decoded.announced_frames, kFrames);
    EXPECT_LE(RmsDifference(signal_, decoded.samples), c.max_rms_error);
    // Found by its content under any name.
    EXPECT_EQ(decodekit::DecoderTable::CodecOfContent(bytes.data(), bytes.size()), "caf");
  }
}

TEST_F(CafDecoder, ACutFileAnnouncesTheRestAndAPipedOneRunsToTheEnd) {
  const std::vector<std::uint8_t> whole = Encoded("pcm_s16be", "whole.caf");
  decodekit::DecodedAudio cut;
  decodekit::CafDecoder().Decode(whole.data(), whole.size() / 2, cut);
  EXPECT_EQ(cut.announced_frames, kFrames);
  EXPECT_NEAR(double(cut.samples.size()) / kChannels, kFrames / 2.0, 200);

  // Written to a pipe, its writer could not go back to fill in the data chunk's size.
  const QString piped = dir_.filePath("piped.caf");
  QProcess ffmpeg;
  ffmpeg.setStandardOutputFile(piped);
  ffmpeg.start("ffmpeg", {"-v", "error", "-i", dir_.filePath("signal.wav"), "-c:a", "pcm_s16be",
                          "-f", "caf", "pipe:1"});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
  const std::vector<std::uint8_t> bytes = ReadBytes(piped);
  decodekit::DecodedAudio decoded;
  decodekit::CafDecoder().Decode(bytes.data(), bytes.size(), decoded);
  EXPECT_EQ(decoded.samples.size(), signal_.size());
  EXPECT_LE(RmsDifference(signal_, decoded.samples), 1e-6);
}

TEST_F(CafDecoder, ACompressedEncodingIsLeftToAnotherDecoderAndABrokenHeaderIsRefused) {
  const std::vector<std::uint8_t> alac = Encoded("alac", "alac.caf");
  decodekit::DecodedAudio decoded;
  EXPECT_THROW(decodekit::CafDecoder().Decode(alac.data(), alac.size(), decoded),
               decodekit::ForeignEncoding);
  std::vector<std::uint8_t> no_description = Encoded("pcm_s16be", "broken.caf");
  no_description[8] = 'x';  // the description chunk's name
  EXPECT_THROW(
      decodekit::CafDecoder().Decode(no_description.data(), no_description.size(), decoded),
      decodekit::InvalidHeader);
}

// What an ALAC file's packet table says it holds goes on with it to the platform decoder: the
// frames in the file (the last packet's own header names how few it holds), and of a cut
// file the frames whole; a table that does not add up is refused.
TEST_F(CafDecoder, AnAlacFileIsHandedOnWithWhatItsPacketTableHolds) {
  const std::vector<std::uint8_t> alac = Encoded("alac", "alac.caf");
  const std::size_t table = ChunksOf(alac).at("pakt");
  std::vector<std::uint8_t> counts_more = alac;
  counts_more[table + 12 + 7] += 1;  // one packet more than it lists
  std::vector<std::uint8_t> past_its_data = alac;
  past_its_data[table + 12 + 24] = 0xFF;  // the first packet's size, its high bits set
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool refused;
    bool cut;
    double whole_frames;  // -1: none said (whole, the frames held are the measure)
    double held_frames;
    double frames_within;
  };
  const Case cases[] = {
      {"whole", alac, false, false, -1, kFrames, 0.5},
      {"packet table ahead", TableAhead(alac), false, false, -1, kFrames, 0.5},
      // Its last packet lost, the whole is as the table says, within that packet.
      {"packet table ahead, cut at half", Cut(TableAhead(alac), 0.5), false, true, kFrames,
       kFrames / 2.0, 4096},
      // The table lost with the file's end: the packets before the cut are found by where
      // each ends and the next opens, the one the cut runs through left out.
      {"cut at half", Cut(alac, 0.5), false, true, -1, kFrames / 2.0, 4096},
      {"zeros from half to the end", ZerosFromHalf(alac), false, true, -1, kFrames / 2.0, 4096},
      // The packets after a range missing open earlier than the table places them: read on.
      {"4 KiB missing at half", Missing(alac, 4096), false, false, -1, kFrames, 0.5},
      {"packet table ahead, 4 KiB missing at half", Missing(TableAhead(alac), 4096), false,
       false, -1, kFrames, 0.5},
      {"counts more packets than it lists", counts_more, true, false, 0, 0, 0},
      {"lists more bytes than its data chunk holds", past_its_data, true, false, 0, 0, 0},
      // Chunks of no bytes are read as empty, never copied from.
      {"a magic cookie of no bytes", Emptied(alac, "kuki"), true, false, 0, 0, 0},
      {"a packet table of no bytes", Emptied(alac, "pakt"), true, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    decodekit::DecodedAudio decoded;
    try {
      decodekit::CafDecoder().Decode(c.bytes.data(), c.bytes.size(), decoded);
      ADD_FAILURE() << "decoded here";
    } catch (const decodekit::ForeignEncoding& e) {
      EXPECT_FALSE(c.refused);
      EXPECT_EQ(e.cut, c.cut);
      EXPECT_NEAR(e.whole_seconds < 0 ? -1 : e.whole_seconds * kRate, c.whole_frames, c.frames_within);
      EXPECT_NEAR(e.held_seconds * kRate, c.held_frames, c.frames_within);
    } catch (const decodekit::InvalidHeader& e) {
      EXPECT_TRUE(c.refused) << e.what();
    }
  }
}

}  // namespace
