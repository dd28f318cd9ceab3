// A chained Ogg file whose next link holds another channel count or rate, as two recordings
// joined or a radio stream's next programme do: the whole chain is read, each later link made
// into the first's format, its music in time and in tune.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audiodata/DecodedAudio.h"
#include "engine/decodekit/DecoderTable.h"
#include "tests/engine/AudioFixtures.h"

using namespace audiofixtures;

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

// The encoded signal of `channels` at `rate` (a mono one the mean of the stereo sweep's two).
std::vector<std::int16_t> Signal(int rate, int channels, int frames) {
  const std::vector<std::int16_t> stereo = TestSignal(rate, kChannels, frames);
  if (channels == kChannels) return stereo;
  std::vector<std::int16_t> mono(static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < mono.size(); ++i)
    mono[i] = std::int16_t((stereo[2 * i] + stereo[2 * i + 1]) / 2);
  return mono;
}

// RMS difference, away from the ends, between the decode's frames from `from` on and the
// signal as the first link's format holds it: each channel of the stereo first, mono spread.
double RmsAgainst(const std::vector<float>& decoded, std::size_t from, const std::vector<std::int16_t>& signal,
                  int channels) {
  const std::size_t frames = signal.size() / std::size_t(channels);
  const std::size_t margin = 2048;
  if (decoded.size() < (from + frames - margin) * kChannels) return 1e9;
  double sum = 0;
  for (std::size_t i = margin; i < frames - margin; ++i)
    for (std::size_t c = 0; c < std::size_t(kChannels); ++c) {
      const double expected = signal[i * std::size_t(channels) + (channels == 1 ? 0 : c)] / 32768.0;
      const double d = decoded[(from + i) * kChannels + c] - expected;
      sum += d * d;
    }
  return std::sqrt(sum / double((frames - 2 * margin) * kChannels));
}

}  // namespace

TEST(OggChainFormat, ALinkOfAnotherChannelCountOrRateIsReadInTheFirstLinksFormat) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    const char* encoder;
    const char* extension;
    int channels;  // of the second link
    int rate;
  };
  const Case cases[] = {
      {"vorbis, a mono link after a stereo one", "oggenc", "ogg", 1, kRate},
      {"vorbis, a link at half the rate", "oggenc", "ogg", kChannels, kRate / 2},
      {"vorbis, a mono link at 44.1 kHz", "oggenc", "ogg", 1, 44100},
      {"opus, a mono link after a stereo one", "opusenc", "opus", 1, kRate},
  };
  const auto encoded = [&](const Case& c, int channels, int rate, const std::vector<std::int16_t>& signal) {
    const QString wav = dir.filePath("link.wav");
    const QString out = dir.filePath(QString("link.") + c.extension);
    WriteBytes(wav, Wav16Bytes(rate, channels, signal));
    const QStringList arguments = std::string(c.encoder) == "oggenc"
                                      ? QStringList{"-Q", "-q", "6", "-o", out, wav}
                                      : QStringList{"--quiet", "--bitrate", "160", wav, out};
    EXPECT_TRUE(RunEncoder(c.encoder, arguments)) << c.encoder << " (scripts/install-deps.sh)";
    return ReadBytes(out);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!HaveProgram(c.encoder)) GTEST_SKIP() << c.encoder << " is not installed (scripts/install-deps.sh)";
    const std::vector<std::int16_t> first_signal = Signal(kRate, kChannels, kRate);
    const std::vector<std::int16_t> second_signal = Signal(c.rate, c.channels, c.rate);
    std::vector<std::uint8_t> chain = encoded(c, kChannels, kRate, first_signal);
    const std::vector<std::uint8_t> second = encoded(c, c.channels, c.rate, second_signal);
    chain.insert(chain.end(), second.begin(), second.end());
    const QString path = dir.filePath(QString("chain.") + c.extension);
    WriteBytes(path, chain);
    decodekit::DecodedAudio decoded;
    decodekit::DecoderTable().Load(&decoded, path.toStdString());
    EXPECT_FALSE(decoded.rejected) << decoded.rejection;
    if (decoded.channel_count != kChannels || decoded.sample_rate != kRate) {
      ADD_FAILURE() << decoded.channel_count << " channels at " << decoded.sample_rate << " Hz";
      continue;
    }
    const std::size_t frames = decoded.samples.size() / kChannels;
    EXPECT_NEAR(double(frames) / kRate, 2.0, 0.01);
    EXPECT_FALSE(decoded.cut_off);
    EXPECT_FALSE(decoded.pages_missing);
    EXPECT_EQ(decoded.passed_over_seconds, 0);
    // The second link's sweep, at the first's rate from where the first ends: a rate met
    // wrongly changes its pitch, and a channel left out is silent.
    EXPECT_LT(RmsAgainst(decoded.samples, 0, first_signal, kChannels), 0.01);
    const std::vector<std::int16_t> second_at_our_rate = Signal(kRate, c.channels, kRate);
    EXPECT_LT(RmsAgainst(decoded.samples, std::size_t(kRate), second_at_our_rate, c.channels), 0.02);
  }
}
