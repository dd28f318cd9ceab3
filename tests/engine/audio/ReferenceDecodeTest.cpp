// 48 kHz recordings through each decoder and our conversion to 44100 Hz, against the same
// files decoded by ffmpeg to 44100 Hz: the samples and the beat features must agree.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <random>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioConversion.h"
#include "engine/beats/DownbeatDetector.h"
#include "tests/engine/AudioFixtures.h"

using namespace audiofixtures;

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

// Two bars of a band at 120 bpm, the channels mixed apart: kick, snare, hi-hat and a
// bright chord whose partials reach the top octave, where a poor resampler aliases.
std::vector<std::int16_t> Band(double seconds) {
  const int frames = int(seconds * kRate);
  std::mt19937 random(85);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  std::vector<double> left(size_t(frames), 0.0), right(size_t(frames), 0.0);
  auto at = [](double t) { return int(t * kRate); };
  double previous = 0.0;
  for (double beat = 0.0; beat < seconds; beat += 0.5) {
    for (int i = at(beat); i < std::min(frames, at(beat + 0.3)); ++i) {
      const double t = double(i - at(beat)) / kRate;
      const double kick = 0.45 * std::exp(-t / 0.08) * std::sin(2 * M_PI * (50.0 * t + 40.0 * (1 - std::exp(-t / 0.05)) * 0.05));
      left[size_t(i)] += kick;
      right[size_t(i)] += kick;
    }
    for (int i = at(beat + 0.25); i < std::min(frames, at(beat + 0.4)); ++i) {
      const double t = double(i - at(beat + 0.25)) / kRate;
      const double snare = std::exp(-t / 0.05) * (0.2 * noise(random) + 0.15 * std::sin(2 * M_PI * 190.0 * t));
      left[size_t(i)] += 0.8 * snare;
      right[size_t(i)] += snare;
    }
    for (double hat = beat; hat < beat + 0.5; hat += 0.125)
      for (int i = at(hat); i < std::min(frames, at(hat + 0.05)); ++i) {
        const double t = double(i - at(hat)) / kRate;
        const double white = noise(random);
        right[size_t(i)] += 0.12 * std::exp(-t / 0.015) * (white - previous);  // high-passed
        previous = white;
      }
  }
  for (double bar = 0.0; bar < seconds; bar += 2.0)
    for (int i = at(bar); i < std::min(frames, at(bar + 1.8)); ++i) {
      const double t = double(i - at(bar)) / kRate;
      double chord = 0.0;
      for (double f : {220.0, 277.18, 329.63})
        for (int h = 1; f * h < 21000.0; ++h) chord += std::sin(2 * M_PI * f * h * t) / h;
      left[size_t(i)] += 0.05 * std::exp(-t / 0.6) * chord;
    }
  std::vector<std::int16_t> samples(size_t(frames) * kChannels);
  for (int i = 0; i < frames; ++i) {
    samples[size_t(i) * 2] = std::int16_t(std::clamp(std::lround(left[size_t(i)] * 32767), -32768L, 32767L));
    samples[size_t(i) * 2 + 1] = std::int16_t(std::clamp(std::lround(right[size_t(i)] * 32767), -32768L, 32767L));
  }
  return samples;
}

struct Codec {
  const char* extension;
  const char* program;  // "" = the WAV file itself
  QStringList (*arguments)(const QString& wav, const QString& out);
};

// RMS sample difference in 16-bit steps: two roundings alone give 0.4, the decoders' own
// arithmetic a little more.
constexpr double kMaxRms = 1.0;

const Codec kCodecs[] = {
    {"wav", "", nullptr},
    {"flac", "flac", [](const QString& in, const QString& out) { return QStringList{"-s", "-f", "-o", out, in}; }},
    {"ogg", "oggenc", [](const QString& in, const QString& out) { return QStringList{"-Q", "-q", "5", "-o", out, in}; }},
    {"opus", "opusenc", [](const QString& in, const QString& out) { return QStringList{"--quiet", "--bitrate", "128", in, out}; }},
};

// The program's decoding of a file at 44100 Hz, channels kept.
std::vector<std::int16_t> OurDecode(const QString& path, int& channels) {
  AudioClip clip;
  if (!clip.LoadFile(path.toStdString())) return {};
  channels = clip.channel_count;
  ResamplePcm16(44100, clip.sample_rate, clip.channel_count, clip.samples);
  return clip.samples;
}

Tensor BeatFeatures(const std::vector<std::int16_t>& samples, int channels) {
  static DownbeatDetector detector{BeatNetMemberLoaders{}};
  const std::vector<float> mono = MonoMix(samples, channels, std::int32_t(samples.size() / size_t(channels)));
  return detector.Features(DownbeatDetector::IntegerSignal(mono, 44100.0));
}

}  // namespace

TEST(ReferenceDecode, FortyEightKilohertzFilesMatchFfmpegAt44100) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  QTemporaryDir dir;
  const QString wav = dir.filePath("band.wav");
  WriteBytes(wav, Wav16Bytes(kRate, kChannels, Band(4.0)));
  for (const Codec& codec : kCodecs) {
    SCOPED_TRACE(codec.extension);
    QString path = wav;
    if (*codec.program != '\0') {
      if (!HaveProgram(codec.program)) {
        ADD_FAILURE() << codec.program << " is not installed (scripts/install-deps.sh)";
        continue;
      }
      path = dir.filePath(QString("band.") + codec.extension);
      ASSERT_TRUE(RunEncoder(codec.program, codec.arguments(wav, path)));
    }
    const QString reference_path = dir.filePath(QString("reference_") + codec.extension + ".wav");
    ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", path, "-ar", "44100", "-c:a",
                                      "pcm_s16le", reference_path}));
    int channels = 0, reference_channels = 0;
    const std::vector<std::int16_t> ours = OurDecode(path, channels);
    const std::vector<std::int16_t> reference = OurDecode(reference_path, reference_channels);
    ASSERT_EQ(channels, kChannels);
    ASSERT_EQ(reference_channels, kChannels);
    // ffmpeg rounds the length up, we down: at most one frame apart.
    ASSERT_LE(std::max(ours.size(), reference.size()) - std::min(ours.size(), reference.size()), size_t(kChannels));
    const size_t n = std::min(ours.size(), reference.size());

    // The first and last millisecond depend on what each resampler assumes outside the file
    // (we take silence); the music starts abruptly here, so they are left out.
    const size_t edge = 44 * kChannels;
    double square = 0.0;
    int largest = 0;
    size_t largest_at = 0;
    for (size_t i = edge; i < n - edge; ++i) {
      const int d = std::abs(int(ours[i]) - int(reference[i]));
      square += double(d) * d;
      if (d > largest) {
        largest = d;
        largest_at = i / kChannels;
      }
    }
    const double rms = std::sqrt(square / double(n - 2 * edge));
    EXPECT_LE(rms, kMaxRms) << "largest difference " << largest << " at frame " << largest_at << " of " << n / kChannels;

    const Tensor a = BeatFeatures(std::vector<std::int16_t>(ours.begin(), ours.begin() + std::ptrdiff_t(n)), channels);
    const Tensor b = BeatFeatures(std::vector<std::int16_t>(reference.begin(), reference.begin() + std::ptrdiff_t(n)), channels);
    ASSERT_EQ(a.shape, b.shape);
    float worst = 0.0f;
    size_t worst_frame = 0;
    for (size_t t = 0; t < a.data[0].size(); ++t)
      for (size_t k = 0; k < a.data[0][t].size(); ++k) {
        const float d = std::fabs(a.data[0][t][k] - b.data[0][t][k]);
        if (d > worst) {
          worst = d;
          worst_frame = t;
        }
      }
    EXPECT_LE(worst, 0.01f) << "at " << worst_frame * 0.01 << " s; sample rms " << rms << ", largest " << largest;
  }
}
