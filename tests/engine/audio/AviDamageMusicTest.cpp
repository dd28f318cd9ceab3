// MP3 in an AVI with no index to time it, damaged by the zeros a download left unfilled, read
// on through the platform decoder: every frame the damage did not touch sounds, at its own
// time, and the song keeps its length. A frame a chunk is timed by the chunks' count alone, so
// each stretch stands as chunks of silence; the frame after it takes its bit reservoir from the
// one before, which a decoder given no frame there drops.
#include "AudioDecodingFixture.h"

#include <QProcess>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/audiodata/Mp3Frames.h"

using namespace audiotest;

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kPiece = 16 * 1024;
using Bytes = std::vector<std::uint8_t>;
using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

std::uint32_t Little(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// Every third piece zeroed from the second, the last two whole.
Bytes EveryThirdZeroed(Bytes bytes, Ranges& zeroed) {
  for (std::size_t at = kPiece; at + 3 * kPiece <= bytes.size(); at += 3 * kPiece) {
    std::fill_n(bytes.begin() + std::ptrdiff_t(at), kPiece, std::uint8_t(0));
    zeroed.emplace_back(at, at + kPiece);
  }
  return bytes;
}

// The seconds of the MP3 frames in the sound chunks ("..wb") of the movie list that lie
// wholly outside the ranges zeroed.
double UntouchedSeconds(const Bytes& whole, const Ranges& zeroed) {
  const char movi[] = "movi";
  std::size_t at =
      std::size_t(std::search(whole.begin(), whole.end(), movi, movi + 4) - whole.begin()) + 4;
  double seconds = 0;
  while (at + 8 <= whole.size()) {
    const std::uint32_t size = Little(whole, at + 4);
    if (std::equal(whole.begin() + std::ptrdiff_t(at), whole.begin() + std::ptrdiff_t(at + 4),
                   "LIST")) {
      at += 12;
      continue;
    }
    const std::size_t end = at + 8 + size;
    if (end > whole.size()) break;
    const bool touched = std::any_of(zeroed.begin(), zeroed.end(), [&](const auto& range) {
      return range.first < end && range.second > at;
    });
    if (whole[at + 2] == 'w' && whole[at + 3] == 'b' && !touched) {
      for (std::size_t frame = at + 8; frame + 4 <= end;) {
        const decodekit::MpegFrame f = decodekit::ParseMpegFrame(&whole[frame]);
        if (!f.valid || frame + std::size_t(f.bytes) > end) break;
        seconds += double(f.samples) / f.rate;
        frame += std::size_t(f.bytes);
      }
    }
    at = end + (size & 1);
  }
  return seconds;
}

// Seconds of 10 ms windows of the first channel that sound.
double SoundingSeconds(const TranscriptionJob& job) {
  const std::size_t window = kRate / 100, channels = std::size_t(std::max(1, job.channel_count));
  std::size_t sounding = 0;
  for (std::size_t first = 0; (first + window) * channels <= job.samples.size(); first += window) {
    double sum = 0;
    for (std::size_t i = first; i < first + window; ++i)
      sum += std::abs(double(job.samples[channels * i]));
    if (sum / double(window) > 100) ++sounding;
  }
  return double(sounding) / 100;
}

}  // namespace

TEST_F(AudioDecoding, Mp3InAnAviWithoutAnIndexKeepsEveryWholeFramePastDamage) {
  if (!HaveProgram("ffmpeg") || !HaveProgram("gst-launch-1.0"))
    GTEST_SKIP() << "ffmpeg or gst-launch-1.0 is not installed (scripts/install-deps.sh)";
  const QString wav = dir_.filePath("tone.wav");
  ASSERT_TRUE(RunEncoder(
      "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=12", "-ac", "2", wav}));
  // Written to a pipe, ffmpeg's AVI has no index.
  const QString piped = dir_.filePath("piped mp3.avi");
  {
    QProcess ffmpeg;
    ffmpeg.setStandardOutputFile(piped);
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-y", "-i", wav, "-c:a", "libmp3lame", "-f", "avi", "pipe:1"});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
  }
  // GStreamer's avimux of sound alone writes none either.
  const QString gstreamer = dir_.filePath("gstreamer mp3.avi");
  ASSERT_TRUE(RunEncoder("gst-launch-1.0",
                         {"-q", "filesrc", "location=" + wav, "!", "wavparse", "!", "audioconvert",
                          "!", "lamemp3enc", "target=bitrate", "bitrate=192", "!", "mpegaudioparse",
                          "!", "avimux", "!", "filesink", "location=" + gstreamer}));
  for (const QString& form : {piped, gstreamer}) {
    SCOPED_TRACE(QFileInfo(form).fileName().toStdString());
    const Bytes whole = ReadBytes(form);
    Ranges zeroed;
    const Bytes damaged = EveryThirdZeroed(whole, zeroed);
    ASSERT_GE(zeroed.size(), 3u);
    messages_.clear();
    auto job = NewJob(File("damaged " + QFileInfo(form).fileName(), damaged));
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("AUDIO_MUSIC_PASSED_OVER", 0), 0u) << messages_[0];
    // A window the edge of a stretch falls in may sound or not.
    const double untouched = UntouchedSeconds(whole, zeroed);
    EXPECT_GE(SoundingSeconds(*job), untouched - 0.01 * double(2 * zeroed.size()))
        << "of " << untouched << " s in frames the damage did not touch";
  }
}

namespace {

// The loudest 50 ms window's mean level, of the first channel, from one second to another.
double LoudestWindow(const TranscriptionJob& job, double from, double to) {
  const std::size_t window = kRate / 20, channels = std::size_t(std::max(1, job.channel_count));
  double loudest = 0;
  for (std::size_t first = std::size_t(from * kRate); first + window <= std::size_t(to * kRate);
       first += window) {
    double sum = 0;
    for (std::size_t i = first; i < first + window && channels * i < job.samples.size(); ++i)
      sum += std::abs(double(job.samples[channels * i]));
    loudest = std::max(loudest, sum / double(window));
  }
  return loudest;
}

}  // namespace

// 12 s of a tone with a rest from 10 s to 11 s, beside pictures, with 16 KiB missing at half:
// the sound the missing bytes held is silence in its place, and the rest stays where it was
// with the tone after it, not moved early by what is gone.
TEST_F(AudioDecoding, AnAviWithBytesMissingFromItsMiddleKeepsTheTimeOfTheMusicAfterThem) {
  if (!HaveProgram("ffmpeg") || !HaveProgram("gst-launch-1.0"))
    GTEST_SKIP() << "ffmpeg or gst-launch-1.0 is not installed (scripts/install-deps.sh)";
  const QString wav = dir_.filePath("rest.wav");
  ASSERT_TRUE(
      RunEncoder("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=12", "-af",
                            "volume=enable='between(t,10,11)':volume=0", "-ac", "2", wav}));
  const auto ffmpeg = [&](const QString& name, const QStringList& codecs) {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(RunEncoder(
        "ffmpeg", QStringList{"-v", "error", "-y", "-i", wav, "-f", "lavfi", "-i",
                              "testsrc=d=12:s=160x120:r=25", "-map", "1:v", "-map", "0:a"} +
                      codecs + QStringList{path}));
    return path;
  };
  const QString gstreamer = dir_.filePath("gstreamer jpeg pcm.avi");
  ASSERT_TRUE(RunEncoder("gst-launch-1.0", {"-q",
                                            "avimux",
                                            "name=m",
                                            "!",
                                            "filesink",
                                            "location=" + gstreamer,
                                            "videotestsrc",
                                            "num-buffers=300",
                                            "!",
                                            "video/x-raw,width=160,height=120,framerate=25/1",
                                            "!",
                                            "jpegenc",
                                            "!",
                                            "m.",
                                            "filesrc",
                                            "location=" + wav,
                                            "!",
                                            "wavparse",
                                            "!",
                                            "audioconvert",
                                            "!",
                                            "m."}));
  const QString forms[] = {
      ffmpeg("h264 ac3.avi", {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "ac3"}),
      ffmpeg("mpeg4 mp3.avi", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}),
      gstreamer,
  };
  for (const QString& form : forms) {
    SCOPED_TRACE(QFileInfo(form).fileName().toStdString());
    Bytes bytes = ReadBytes(form);
    const std::size_t half = bytes.size() / 2 / kPiece * kPiece;
    bytes.erase(bytes.begin() + std::ptrdiff_t(half),
                bytes.begin() + std::ptrdiff_t(half + kPiece));
    messages_.clear();
    auto job = NewJob(File("missing " + QFileInfo(form).fileName(), bytes));
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_NEAR(job->frame_count, 12 * kRate, kRate / 10);
    EXPECT_LT(LoudestWindow(*job, 10.1, 10.9), 100);
    EXPECT_GT(LoudestWindow(*job, 11.05, 11.95), 1000);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("AUDIO_MUSIC_PASSED_OVER", 0), 0u) << messages_[0];
  }
}
