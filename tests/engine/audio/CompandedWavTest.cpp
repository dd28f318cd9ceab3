// u-law and A-law WAVs are decoded by our own reader, value for value as the platform decoder
// decodes them: each file here, as sox and ffmpeg write it at several rates and channel
// counts, is also handed to the platform decoder's helper under a header of 44100 Hz stereo
// (at which it neither resamples nor mixes), and every sample is held against ours.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>

#include "engine/audio/DecodeHelperStream.h"
#include "engine/decodekit/WavDecoder.h"
#include "tests/engine/AudioFixtures.h"

using namespace audiofixtures;

namespace {

std::size_t Find(const std::vector<std::uint8_t>& b, const char* id) {
  for (std::size_t at = 12; at + 8 <= b.size();) {
    if (std::memcmp(&b[at], id, 4) == 0) return at;
    const std::uint32_t size = std::uint32_t(b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | std::uint32_t(b[at + 7]) << 24);
    at += 8 + size + (size & 1);
  }
  return std::string::npos;
}

void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// The file's samples as the platform decoder's helper sends them.
std::vector<std::int16_t> PlatformDecode(const QString& path) {
  QProcess helper;
  helper.start(QCoreApplication::applicationDirPath() + "/partivox-decode", {path});
  if (!helper.waitForFinished(60000)) return {};
  const QByteArray stream = helper.readAllStandardOutput();
  decode_helper::StreamReader reader(decode_helper::kStreamRate, decode_helper::kStreamChannels, std::size_t(1) << 26);
  std::vector<std::int16_t> samples;
  const auto state = reader.Feed(stream.constData(), std::size_t(stream.size()), samples);
  return state == decode_helper::StreamReader::State::Done ? samples : std::vector<std::int16_t>();
}

}  // namespace

TEST(CompandedWav, DecodesAsThePlatformDecoderDoes) {
  if (!HaveProgram("sox") || !HaveProgram("ffmpeg")) GTEST_SKIP() << "sox or ffmpeg is not installed (scripts/install-deps.sh)";
  QTemporaryDir dir;
  const QString source = dir.filePath("sweep.wav");
  WriteBytes(source, Wav16Bytes(44100, 2, TestSignal(44100, 2, 22050)));
  // Every code once, the louder half too: a sweep of the whole range.
  std::vector<std::int16_t> ramp;
  for (int i = -32768; i < 32768; i += 64) ramp.push_back(std::int16_t(i));
  const QString ramp_source = dir.filePath("ramp.wav");
  WriteBytes(ramp_source, Wav16Bytes(8000, 1, ramp));
  struct Writer {
    const char* name;
    QString program;
    QStringList (*arguments)(const QString& in, const QString& encoding, int rate, int channels, const QString& out);
  };
  const Writer writers[] = {
      {"sox", "sox",
       [](const QString& in, const QString& encoding, int rate, int channels, const QString& out) {
         return QStringList{in, "-r", QString::number(rate), "-c", QString::number(channels), "-e", encoding, out};
       }},
      {"ffmpeg", "ffmpeg",
       [](const QString& in, const QString& encoding, int rate, int channels, const QString& out) {
         return QStringList{"-v", "error", "-y", "-i", in, "-ar", QString::number(rate), "-ac", QString::number(channels),
                            "-c:a", encoding == "u-law" ? "pcm_mulaw" : "pcm_alaw", out};
       }},
  };
  decodekit::WavDecoder decoder;
  for (const QString encoding : {"u-law", "a-law"}) {
    for (const Writer& writer : writers) {
      for (const int rate : {8000, 22050, 44100, 48000}) {
        for (const int channels : {1, 2, 6}) {
          for (const QString& in : {source, ramp_source}) {
            if (in == ramp_source && (rate != 8000 || channels != 1)) continue;
            const std::string name = (writer.name + QString(" %1 %2 Hz %3 ch %4").arg(encoding).arg(rate).arg(channels).arg(in == source ? "sweep" : "ramp")).toStdString();
            SCOPED_TRACE(name);
            const QString path = dir.filePath("written.wav");
            ASSERT_TRUE(RunEncoder(writer.program, writer.arguments(in, encoding, rate, channels, path)));
            const std::vector<std::uint8_t> bytes = ReadBytes(path);
            decodekit::DecodedAudio ours;
            ASSERT_NO_THROW(decoder.Decode(bytes.data(), bytes.size(), ours));
            EXPECT_EQ(ours.channel_count, channels);
            EXPECT_EQ(ours.sample_rate, rate);
            // The same bytes as 44100 Hz stereo, whole frames of it.
            const std::size_t data = Find(bytes, "data");
            ASSERT_NE(data, std::string::npos);
            const std::size_t codes = ours.samples.size() / 2 * 2;
            std::vector<std::uint8_t> relabelled(bytes.begin(), bytes.begin() + std::ptrdiff_t(data + 8 + codes));
            Put(relabelled, 4, std::uint32_t(relabelled.size() - 8), 4);
            Put(relabelled, data + 4, std::uint32_t(codes), 4);
            Put(relabelled, 22, 2, 2);
            Put(relabelled, 24, 44100, 4);
            Put(relabelled, 28, 88200, 4);
            Put(relabelled, 32, 2, 2);
            // An extensible header as the plain one of its sub-format, which the platform reads.
            if (relabelled[20] == 0xFE && relabelled[21] == 0xFF) Put(relabelled, 20, relabelled[44], 2);
            const QString stereo = dir.filePath("as stereo.wav");
            WriteBytes(stereo, relabelled);
            const std::vector<std::int16_t> platform = PlatformDecode(stereo);
            ASSERT_EQ(platform.size(), codes);
            std::size_t differ = 0;
            for (std::size_t i = 0; i < codes; ++i)
              if (std::lround(ours.samples[i] * 32768.0f) != platform[i]) ++differ;
            EXPECT_EQ(differ, 0u);
          }
        }
      }
    }
  }
}
