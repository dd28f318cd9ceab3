// MP3s of takes with short loud hits, as the common writers make them: a hit clipped by the
// recorder, or past full scale in a float master, decodes past full scale and its granule's
// gain leaps above the quiet music on both sides of it, yet it is music: the file reads whole,
// nothing silenced, at its own level.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "tests/engine/AudioFixtures.h"

using namespace audiofixtures;

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 10;

// Numbers of no pattern, the same on every run.
class Noise {
 public:
  double Next() { return double((x_ = x_ * 1664525u + 1013904223u) >> 8) / 8388608.0 - 1.0; }

 private:
  std::uint32_t x_ = 1987;
};

// A piano-like song in stereo: notes with a hammer's attack and a long decay every quarter of
// a second, its peak at level.
std::vector<double> Piano(double level) {
  const std::size_t frames = std::size_t(kSeconds * kRate);
  std::vector<double> out(2 * frames, 0.0);
  Noise pick;
  for (int k = 0; k < kSeconds * 4; ++k) {
    const std::size_t start = std::size_t(k) * kRate / 4;
    const double f = 110.0 * std::pow(2.0, std::floor((pick.Next() + 1) * 18) / 12);
    const double pan = 0.8 + 0.2 * pick.Next();
    for (std::size_t i = 0; start + i < frames && i < std::size_t(2.5 * kRate); ++i) {
      const double t = double(i) / kRate;
      double tone = 0;
      for (int h = 1; h <= 6; ++h)
        tone += std::sin(2 * M_PI * f * h * t) * std::exp(-t * h / 1.5) / std::pow(h, 1.5);
      const double v = tone * std::exp(-t / 0.6) * std::min(1.0, t / 0.002);
      out[2 * (start + i)] += v * pan;
      out[2 * (start + i) + 1] += v * (1.6 - pan);
    }
  }
  double peak = 0;
  for (double v : out) peak = std::max(peak, std::fabs(v));
  for (double& v : out) v *= level / peak;
  return out;
}

enum class Hit { kSnare, kKick, kClap };

// The song with a hit peaking at level every every seconds from 0.7 s, ms long.
std::vector<double> WithHits(std::vector<double> song, Hit kind, double level, int ms,
                             double every) {
  const std::size_t frames = song.size() / 2, length = std::size_t(ms) * kRate / 1000;
  Noise noise;
  for (double at = 0.7; std::size_t((at + ms / 1000.0) * kRate) < frames; at += every) {
    std::vector<double> hit(length);
    double phase = 0, peak = 0;
    for (std::size_t i = 0; i < length; ++i) {
      const double t = double(i) / kRate, decay = ms / 1000.0;
      if (kind == Hit::kSnare) {
        hit[i] = noise.Next() * std::exp(-t / (decay / 3)) +
                 0.6 * std::sin(2 * M_PI * 190 * t) * std::exp(-t / (decay / 2));
      } else if (kind == Hit::kKick) {
        phase += 2 * M_PI * (60 + 120 * std::exp(-t / 0.01)) / kRate;
        hit[i] = std::sin(phase) * std::exp(-t / (decay / 2.5));
      } else {
        for (const double burst : {0.0, 0.006, 0.012})
          if (t >= burst) hit[i] += noise.Next() * std::exp(-(t - burst) / 0.004);
      }
      hit[i] *= std::min(1.0, t / 0.0005);
      peak = std::max(peak, std::fabs(hit[i]));
    }
    const std::size_t start = std::size_t(at * kRate);
    for (std::size_t i = 0; i < length; ++i) {
      song[2 * (start + i)] += hit[i] * level / peak;
      song[2 * (start + i) + 1] += 0.9 * hit[i] * level / peak;
    }
  }
  return song;
}

// A 16-bit take: the recorder clips at full scale.
std::vector<std::uint8_t> ClippedTake(const std::vector<double>& song) {
  std::vector<std::int16_t> pcm;
  for (double v : song) pcm.push_back(std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767)));
  return Wav16Bytes(kRate, 2, pcm);
}

// A float master, which holds its hits past full scale as they were mixed.
std::vector<std::uint8_t> FloatMaster(const std::vector<double>& song) {
  const auto le = [](std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) b.push_back(std::uint8_t(v >> (8 * k)));
  };
  const std::uint32_t data = std::uint32_t(song.size() * 4);
  std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F'};
  le(b, 36 + data, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  le(b, 16, 4);
  le(b, 3, 2);  // IEEE float
  le(b, 2, 2);
  le(b, kRate, 4);
  le(b, kRate * 8, 4);
  le(b, 8, 2);
  le(b, 32, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  le(b, data, 4);
  for (double v : song) {
    const float f = float(v);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    le(b, bits, 4);
  }
  return b;
}

TEST(Mp3LoudHits, ATakeWithShortLoudHitsReadsWholeAtItsLevel) {
  if (!HaveProgram("lame") || !HaveProgram("ffmpeg"))
    GTEST_SKIP() << "lame or ffmpeg is not installed (scripts/install-deps.sh)";
  const QStringList ffmpeg_lame = {"-c:a", "libmp3lame", "-q:a", "4"};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> master;
    QString writer;  // lame, or ffmpeg with these arguments
    QStringList arguments;
  };
  const Case cases[] = {
      {"snares of 20 ms clipped from 16 times full scale over a piano at -18 dBFS, lame CBR 128",
       ClippedTake(WithHits(Piano(0.126), Hit::kSnare, 16, 20, 0.5)), "lame", {"-b", "128"}},
      {"snares of 20 ms clipped from 8 times full scale over that piano, lame ABR 96",
       ClippedTake(WithHits(Piano(0.126), Hit::kSnare, 8, 20, 0.5)), "lame", {"--abr", "96"}},
      {"snares of 40 ms clipped from 16 times full scale, lame CBR 128 without its reservoir",
       ClippedTake(WithHits(Piano(0.126), Hit::kSnare, 16, 40, 0.5)), "lame",
       {"-b", "128", "--nores"}},
      {"snares of 20 ms clipped from 16 times full scale over a piano at -9 dBFS, lame ABR 96",
       ClippedTake(WithHits(Piano(0.355), Hit::kSnare, 16, 20, 0.5)), "lame", {"--abr", "96"}},
      {"a float master's kicks of 20 ms at +14 dBFS over a piano at -6 dBFS, ffmpeg's lame",
       FloatMaster(WithHits(Piano(0.5), Hit::kKick, 5.0, 20, 0.9)), "ffmpeg", ffmpeg_lame},
      {"a float master's claps of 40 ms at +20 dBFS, ffmpeg's lame at 128 kbps",
       FloatMaster(WithHits(Piano(0.5), Hit::kClap, 10.0, 40, 0.9)), "ffmpeg",
       {"-c:a", "libmp3lame", "-b:a", "128k"}},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString wav = dir.filePath("take.wav"), mp3 = dir.filePath("take.mp3");
    WriteBytes(wav, c.master);
    QFile::remove(mp3);
    const QStringList arguments =
        c.writer == "lame" ? QStringList{"--quiet"} + c.arguments + QStringList{wav, mp3}
                           : QStringList{"-v", "error", "-y", "-i", wav} + c.arguments +
                                 QStringList{mp3};
    ASSERT_TRUE(RunEncoder(c.writer, arguments));
    AudioClip clip;
    ASSERT_TRUE(clip.LoadFile(mp3.toStdString()));
    EXPECT_EQ(clip.damaged_seconds, 0);
    EXPECT_EQ(clip.damaged_from_seconds, -1);
    EXPECT_TRUE(clip.silenced_seconds.empty())
        << clip.silenced_seconds.size() << " spans silenced, the first at "
        << clip.silenced_seconds.front().first << " s";
  }
}

}  // namespace
