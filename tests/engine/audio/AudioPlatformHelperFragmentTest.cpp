// Damage inside a fragmented MP4's fragments, read through the platform decoder's helper: the
// same bytes give the same sound and words at every run, the damaged fragment alone is lost
// and told, and the sound after it keeps its time without coming twice.
#include "AudioDecodingFixture.h"

#include <algorithm>
#include <cstring>

using namespace audiotest;

namespace {

// Where each top-level box of a type stands in an MP4 file.
std::vector<std::size_t> TopLevelBoxes(const std::vector<std::uint8_t>& bytes, const char* type) {
  std::vector<std::size_t> found;
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    const std::size_t size = std::size_t(bytes[at]) << 24 | std::size_t(bytes[at + 1]) << 16 |
                             std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
    if (size < 8) break;
    if (std::memcmp(&bytes[at + 4], type, 4) == 0) found.push_back(at);
    at += size;
  }
  return found;
}

// The seconds named last in a message ("... from 3.7").
double LastFigure(const std::string& message) {
  return QString::fromStdString(message).split(' ').last().toDouble();
}

}  // namespace

// One bit of a box's size inside a fragment, of a fragmented M4A with one fragment a frame:
// the platform decoder stops at that fragment at a moment of its own, so that each run read a
// different length (2.5 to 3.7 s of 6 s). Handed the file without the fragment, it reads the
// rest, the same at every run, and the frame lost is told from where it stood.
TEST_F(AudioDecoding, AFragmentDamagedInsideReadsTheSameAtEveryRun) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 44100;
  const QString wav = File("song.wav", Wav16Bytes(kRate, 2, TestSignal(kRate, 2, 6 * kRate)));
  const QString m4a = dir_.filePath("a fragment a frame.m4a");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "aac", "-movflags",
                                    "frag_every_frame+empty_moov", m4a}));
  const std::vector<std::uint8_t> whole = ReadBytes(m4a);
  const std::vector<std::size_t> fragments = TopLevelBoxes(whole, "moof");
  ASSERT_GT(fragments.size(), 200u);
  // The fragment at 60 %: its mfhd box follows its header, its traf's tfhd that box.
  const std::size_t moof = fragments[fragments.size() * 6 / 10];
  const double at_seconds = 6.0 * 6 / 10;
  const struct {
    const char* name;
    std::size_t byte;  // from the fragment's start
    std::uint8_t bit;
  } cases[] = {
      {"mfhd size past its moof", 8 + 2, 0x40},
      {"tfhd size past its traf", 8 + 16 + 8, 0x80},
      {"tfhd size past its traf, a lower bit", 8 + 16 + 8 + 1, 0x10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = whole;
    bytes[moof + c.byte] ^= c.bit;
    const QString path = File(QString(c.name) + ".m4a", bytes);
    std::vector<std::pair<std::int32_t, std::vector<std::string>>> runs;
    for (int run = 0; run < 4; ++run) {
      messages_.clear();
      auto job = NewJob(path);
      Decode(job);
      ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
      runs.emplace_back(job->frame_count, messages_);
    }
    for (const auto& run : runs) EXPECT_EQ(run, runs.front());
    EXPECT_NEAR(runs.front().first, 6 * kRate, kRate / 10);
    ASSERT_EQ(runs.front().second.size(), 1u);
    const std::string& told = runs.front().second[0];
    EXPECT_EQ(told.rfind("AUDIO_MUSIC_PASSED_OVER_FROM ", 0), 0u) << told;
    EXPECT_NEAR(LastFigure(told), at_seconds, 0.1) << told;
  }
}

// Zeros over a fragment's header in the middle of a fragmented FLAC MP4 (fragments of half a
// second): the platform decoder fills the fragments passed over with silence timed past them,
// then times the sound after it back inside that silence. The decode was 7.0 s of a 6.0 s song,
// the rest late by a second, and nothing said; it is as long as the song, the sound after the
// loss at its time, and the loss told from where the silence stands.
TEST_F(AudioDecoding, ZerosOverAFragmentHeaderOfFlacKeepTheSongsLength) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 44100;
  const QString wav = File("song.wav", Wav16Bytes(kRate, 2, TestSignal(kRate, 2, 6 * kRate)));
  const QString mp4 = dir_.filePath("whole flac.mp4");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "flac", "-strict", "-2",
                                    "-movflags", "frag_keyframe+empty_moov", "-frag_duration",
                                    "500000", mp4}));
  messages_.clear();
  auto job = NewJob(mp4);
  Decode(job);
  ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
  EXPECT_TRUE(messages_.empty()) << messages_[0];
  const std::vector<std::int16_t> song = job->samples;

  const std::vector<std::uint8_t> whole = ReadBytes(mp4);
  const std::vector<std::size_t> fragments = TopLevelBoxes(whole, "moof");
  ASSERT_GE(fragments.size(), 10u);
  const std::size_t middle = fragments[fragments.size() / 2];
  for (const std::size_t zeros : {std::size_t(8), std::size_t(64)}) {
    SCOPED_TRACE(zeros);
    std::vector<std::uint8_t> bytes = whole;
    std::fill_n(bytes.begin() + std::ptrdiff_t(middle), zeros, 0);
    messages_.clear();
    job = NewJob(File(QString("zeros %1 flac.mp4").arg(zeros), bytes));
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    const std::vector<std::int16_t>& damaged = job->samples;
    EXPECT_NEAR(double(damaged.size()), double(song.size()), 2 * 0.003 * kRate);
    // The last second as the song holds it, at its time.
    ASSERT_GE(damaged.size(), song.size() - 2 * std::size_t(0.003 * kRate));
    int largest_difference = 0;
    const std::size_t end = std::min(damaged.size(), std::size_t(2 * 5.5 * kRate));
    for (std::size_t i = 2 * 4 * kRate; i < end; ++i)
      largest_difference = std::max(largest_difference, std::abs(damaged[i] - song[i]));
    EXPECT_LE(largest_difference, 1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("AUDIO_MUSIC_PASSED_OVER_FROM ", 0), 0u) << messages_[0];
    EXPECT_GT(LastFigure(messages_[0]), 2.0) << messages_[0];
    EXPECT_LT(LastFigure(messages_[0]), 3.5) << messages_[0];
  }
}

// Every third 16 KiB piece of a fragmented M4A zeroed from the second, as a download that one
// peer of three never sent leaves it. The decoder tells its length from the fragments it has
// read so far, at a moment of its own: held against that, the jump past the first damage was
// mostly taken for a damaged time, the music after it early by the damage's length, and now and
// then placed. It is placed at every run: silence at the damage, the music after it at its time.
TEST_F(AudioDecoding, PiecesZeroedInAFragmentedM4aLeaveTheMusicAfterThemAtItsTime) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 44100;
  constexpr double kSeconds = 6;
  const QString wav =
      File("song.wav", Wav16Bytes(kRate, 2, TestSignal(kRate, 2, int(kSeconds * kRate))));
  const QString m4a = dir_.filePath("a fragment a frame.m4a");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "aac", "-movflags",
                                    "frag_every_frame+empty_moov", m4a}));
  auto job = NewJob(m4a);
  Decode(job);
  ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
  const std::vector<std::int16_t> song = job->samples;

  constexpr std::size_t kPiece = 16384;
  std::vector<std::uint8_t> bytes = ReadBytes(m4a);
  ASSERT_GT(bytes.size(), 7 * kPiece);
  for (std::size_t at = kPiece; at + kPiece <= bytes.size(); at += 3 * kPiece)
    std::fill_n(bytes.begin() + std::ptrdiff_t(at), kPiece, 0);
  // The fragments are alike: a byte stands at its share of the song's time.
  const double seconds_a_byte = kSeconds / double(bytes.size());
  const double damage_from = double(kPiece) * seconds_a_byte;
  const double damage_to = double(2 * kPiece) * seconds_a_byte;
  const double next_damage = double(4 * kPiece) * seconds_a_byte;
  const QString path = File("every third piece zeroed.m4a", bytes);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    messages_.clear();
    job = NewJob(path);
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    const std::vector<std::int16_t>& damaged = job->samples;
    const auto frame = [](double seconds) { return std::size_t(seconds * kRate); };
    ASSERT_GT(damaged.size(), 2 * frame(next_damage));
    // Silence inside the damage, a frame's length in from either edge.
    const std::size_t silent_from = 2 * frame(damage_from + 0.05);
    const std::size_t silent_to = 2 * frame(damage_to - 0.05);
    EXPECT_TRUE(std::all_of(damaged.begin() + std::ptrdiff_t(silent_from),
                            damaged.begin() + std::ptrdiff_t(silent_to),
                            [](std::int16_t s) { return s == 0; }));
    // The music between it and the next damage as the song holds it, at its time: the AAC
    // decoded on from the damage rounds a few steps apart, and music out of place by far more.
    int largest_difference = 0;
    for (std::size_t i = 2 * frame(damage_to + 0.1); i < 2 * frame(next_damage - 0.1); ++i)
      largest_difference = std::max(largest_difference, std::abs(damaged[i] - song[i]));
    EXPECT_LE(largest_difference, 8);
  }
}
