// Damage in a transport stream, read on through the platform decoder's helper, keeps the
// song's time: every PES names the time of its first frame, so the stretches lost go in as
// silence where they were, and the music after each stays at its time.
#include "AudioDecodingFixture.h"

#include <algorithm>

using namespace audiotest;

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kPiece = 16 * 1024;

// The loudest 50 ms window's mean level, of the first channel, from one second to another.
double LoudestWindow(const std::vector<std::int16_t>& samples, double from, double to) {
  const std::size_t window = kRate / 20;
  double loudest = 0;
  for (std::size_t first = std::size_t(from * kRate); first + window <= std::size_t(to * kRate);
       first += window) {
    double sum = 0;
    for (std::size_t i = first; i < first + window && 2 * i < samples.size(); ++i)
      sum += std::abs(double(samples[2 * i]));
    loudest = std::max(loudest, sum / double(window));
  }
  return loudest;
}

// A download's 16 KiB pieces left as zeros: the one at half, or every third from the second,
// in the middle of the stream (the last two pieces whole, which what follows the damage times).
enum class Pieces { kOneAtHalf, kEveryThird };
std::vector<std::uint8_t> Zeroed(std::vector<std::uint8_t> bytes, Pieces pieces) {
  const std::size_t count = bytes.size() / kPiece - 1;
  for (std::size_t piece = pieces == Pieces::kOneAtHalf ? count / 2 : 1; piece + 1 < count;
       piece += 3) {
    std::fill_n(bytes.begin() + std::ptrdiff_t(piece * kPiece), kPiece, std::uint8_t(0));
    if (pieces == Pieces::kOneAtHalf) break;
  }
  return bytes;
}

}  // namespace

// 12 s of a tone with a rest from 10 s to 11 s, in the transport streams ffmpeg and GStreamer
// write (an M2TS whose table calls its AAC private data among them, and Opus), with pieces of a
// download zeroed: the length stays the song's, the rest stays where it was with the tone after
// it, and the damage is told.
TEST_F(AudioDecoding, SoundPastDamageInATransportStreamKeepsItsTime) {
  if (!HaveProgram("ffmpeg") || !HaveProgram("gst-launch-1.0"))
    GTEST_SKIP() << "ffmpeg or gst-launch-1.0 is not installed (scripts/install-deps.sh)";
  const QString wav = dir_.filePath("rest.wav");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=12",
                                    "-af", "volume=enable='between(t,10,11)':volume=0", "-ac",
                                    "2", wav}));
  const auto ffmpeg = [&](const QString& name, const QStringList& form) {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(RunEncoder("ffmpeg", QStringList{"-v", "error", "-y", "-i", wav} + form +
                                         QStringList{"-f", "mpegts", path}));
    return path;
  };
  // The same ending quiet from 11.5 s: GStreamer's last PES holds one frame of a few bytes.
  const QString quiet_end = dir_.filePath("rest and quiet end.wav");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", wav, "-af",
                                    "volume=enable='gte(t,11.5)':volume=0", quiet_end}));
  const auto gstreamer = [&](const QString& name, const QString& source) {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(RunEncoder("gst-launch-1.0",
                           {"-q", "filesrc", "location=" + source, "!", "wavparse", "!",
                            "audioconvert", "!", "audioresample", "!", "avenc_aac", "!",
                            "aacparse", "!", "mpegtsmux", "!", "filesink", "location=" + path}));
    return path;
  };
  const QString forms[] = {
      ffmpeg("mp2.ts", {"-c:a", "mp2", "-b:a", "192k"}),
      ffmpeg("aac.ts", {"-c:a", "aac", "-b:a", "128k"}),
      ffmpeg("ac3.ts", {"-c:a", "ac3"}),
      ffmpeg("mp3.ts", {"-c:a", "libmp3lame"}),
      ffmpeg("aac.m2ts", {"-c:a", "aac", "-b:a", "128k", "-mpegts_m2ts_mode", "1"}),
      gstreamer("gstreamer aac.ts", wav),
      gstreamer("gstreamer aac ending quiet.ts", quiet_end),
      // Opus's access units each name their size and any trim, its packets their frames.
      ffmpeg("opus.ts", {"-c:a", "libopus", "-b:a", "96k"}),
      ffmpeg("opus.m2ts", {"-c:a", "libopus", "-b:a", "96k", "-mpegts_m2ts_mode", "1"}),
  };
  const auto decode = [this](const QString& path) {
    messages_.clear();
    auto job = NewJob(path);
    Decode(job);
    EXPECT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    return job;
  };
  for (const QString& form : forms) {
    const std::int64_t whole = decode(form)->frame_count;
    EXPECT_NEAR(whole, 12 * kRate, kRate / 10) << form.toStdString();
    for (const auto& [damage, pieces] : {std::pair("one piece zeroed", Pieces::kOneAtHalf),
                                         std::pair("every third piece zeroed", Pieces::kEveryThird)}) {
      const std::string name = std::string(damage) + " " + QFileInfo(form).fileName().toStdString();
      SCOPED_TRACE(name);
      auto job = decode(File(QString::fromStdString(name), Zeroed(ReadBytes(form), pieces)));
      EXPECT_NEAR(job->frame_count, whole, kRate / 10);
      EXPECT_LT(LoudestWindow(job->samples, 10.1, 10.9), 100);
      EXPECT_GT(LoudestWindow(job->samples, 11.05, 11.95), 1000);
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].rfind("AUDIO_MUSIC_PASSED_OVER_FROM ", 0), 0u) << messages_[0];
    }
  }
}

// Opus in a TS or an M2TS with every third piece zeroed reads on past each stretch, as much of
// it as the whole PES hold, and the same at every run: the decoder is handed no scraps of the
// damaged PES to decode as it happens to.
TEST_F(AudioDecoding, OpusInATransportStreamReadsOnPastDamageTheSameAtEveryRun) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  const QString wav = dir_.filePath("tone.wav");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=12",
                                    "-ac", "2", wav}));
  const struct {
    const char* name;
    QStringList form;
  } forms[] = {
      {"opus.ts", {}},
      {"opus.m2ts", {"-mpegts_m2ts_mode", "1"}},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    const QString path = dir_.filePath(form.name);
    ASSERT_TRUE(RunEncoder("ffmpeg", QStringList{"-v", "error", "-y", "-i", wav, "-c:a", "libopus",
                                                 "-b:a", "96k"} +
                                         form.form + QStringList{"-f", "mpegts", path}));
    const QString damaged =
        File(QString("every third piece zeroed ") + form.name, Zeroed(ReadBytes(path), Pieces::kEveryThird));
    std::int64_t first = -1;
    for (int run = 0; run < 3; ++run) {
      messages_.clear();
      auto job = NewJob(damaged);
      Decode(job);
      ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
      if (first < 0) first = job->frame_count;
      EXPECT_EQ(job->frame_count, first) << "run " << run;
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].rfind("AUDIO_MUSIC_PASSED_OVER_FROM ", 0), 0u) << messages_[0];
    }
    // Of the 12 s, a third was zeroed, with the PES each stretch broke.
    EXPECT_GT(first, 6 * kRate);
  }
}

// Where a mux rate's padding spreads each PES of the sound far, every third piece zeroed breaks
// most of them: the stream goes to the decoder as it is, which reads what their scraps hold.
TEST_F(AudioDecoding, ATransportStreamOfSparseSoundReadsTheScrapsOfItsDamagedPes) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  const QString wav = dir_.filePath("tone.wav");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=12",
                                    "-ac", "2", wav}));
  const QString path = dir_.filePath("aac at a mux rate.ts");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "128k",
                                    "-muxrate", "1000000", "-f", "mpegts", path}));
  auto job = NewJob(File("every third piece zeroed aac at a mux rate.ts",
                         Zeroed(ReadBytes(path), Pieces::kEveryThird)));
  Decode(job);
  ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
  // The 50 ms windows that sound: of the 12 s, a third was zeroed.
  int sounding = 0;
  for (double at = 0; at + 0.05 <= double(job->frame_count) / kRate; at += 0.05)
    sounding += LoudestWindow(job->samples, at, at + 0.05) > 1000;
  EXPECT_GT(sounding, 20 * 6);
}
