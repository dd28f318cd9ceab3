// Core Audio Format files of every sample encoding our reader takes, as ffmpeg writes them:
// the known signal decodes back under each, in either byte order; cut short, what is left
// decodes and the rest is announced; written to a pipe, the data runs to the end; and a
// compressed encoding is left to another decoder.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/decodekit/CafDecoder.h"
#include "engine/decodekit/DecodeLimits.h"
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

}  // namespace
