#pragma once
// What the MP3 damage tests share: the song lame encodes here, read back through the decoding
// kit, and the bytes of text that stand between or in place of its frames.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/decodekit/DecoderTable.h"
#include "tests/engine/AudioFixtures.h"

namespace mp3damage {

using namespace audiofixtures;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kSeconds = 4;
constexpr int kFrameSamples = 1152;
constexpr std::size_t kDamagedFrame = 60;  // of about 150

using Bytes = std::vector<std::uint8_t>;

inline Bytes Text(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "Recorded in the hall on a rainy Sunday afternoon. ";
  return Bytes(text.begin(), text.begin() + std::ptrdiff_t(size));
}

inline double Seconds(const decodekit::DecodedAudio& audio) {
  return audio.channel_count > 0 && audio.sample_rate > 0
             ? double(audio.samples.size()) / audio.channel_count / audio.sample_rate
             : -1;
}

class Mp3Damage : public ::testing::Test {
 protected:
  // The song encoded at 128 kbps at the given rate; without a frame count (no Xing or Info
  // frame) unless counted.
  Bytes Encoded(const QString& name, int rate, bool counted) {
    return Encoded(name, rate, kSeconds,
                   counted ? QStringList{"-b", "128"} : QStringList{"-b", "128", "-t"});
  }
  Bytes Encoded(const QString& name, int rate, int seconds, const QStringList& arguments) {
    const QString wav = dir_.filePath(name + ".wav");
    const QString mp3 = dir_.filePath(name + ".mp3");
    WriteBytes(wav, Wav16Bytes(rate, kChannels, TestSignal(rate, kChannels, seconds * rate)));
    EXPECT_TRUE(RunEncoder("lame", QStringList{"--quiet"} + arguments + QStringList{wav, mp3}));
    return ReadBytes(mp3);
  }

  decodekit::DecodedAudio Decode(const QString& name, const Bytes& bytes) {
    const QString path = dir_.filePath(name);
    WriteBytes(path, bytes);
    decodekit::DecodedAudio out;
    kit_.Load(&out, path.toStdString());
    return out;
  }

  // A damaged file and where the decoder must say frames went from it; -1 for nowhere.
  struct LostAtCase {
    const char* name;
    Bytes bytes;
    double lost_at;  // seconds
  };
  void ExpectFramesLostAt(const std::vector<LostAtCase>& cases, double frame_seconds) {
    for (const LostAtCase& c : cases) {
      SCOPED_TRACE(c.name);
      const decodekit::DecodedAudio out = Decode("damaged.mp3", c.bytes);
      ASSERT_EQ(out.channel_count, kChannels);
      if (c.lost_at < 0) {
        EXPECT_EQ(out.frames_lost_at_seconds, -1);
      } else {
        EXPECT_NEAR(out.frames_lost_at_seconds, c.lost_at, 2 * frame_seconds);
      }
    }
  }

  QTemporaryDir dir_;
  decodekit::DecoderTable kit_;
};

}  // namespace mp3damage
