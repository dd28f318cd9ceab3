// The sound the platform decoder's helper sends keeps its time: after a gap in a file's
// timestamps, past damage, or after a frame the decoder drops, silence stands in the gap; a
// jump that no pause explains is read on.
#include "AudioDecodingFixture.h"
#include "HelperMatroska.h"

#include <algorithm>

using namespace audiotest;
using namespace helper_matroska;

namespace {

// The mean level of the first channel of 44.1 kHz stereo from one second to another.
double MeanLevel(const std::vector<std::int16_t>& samples, double from, double to) {
  constexpr int kRate = 44100;
  double sum = 0;
  const std::size_t first = std::size_t(from * kRate), last = std::size_t(to * kRate);
  for (std::size_t i = first; i < last && 2 * i < samples.size(); ++i)
    sum += std::abs(double(samples[2 * i]));
  return sum / double(last - first);
}

}  // namespace

// Silence the helper placed at a gap stands in the decoded audio where it was placed, the
// sound after it kept at its time, in a container whose blocks time the pause (a Matroska file
// with none from 1 s to 2 s). In a container that times no pauses the sound follows on.
TEST_F(AudioDecoding, SilencePlacedAtAGapStandsWhereTheHelperPlacedIt) {
  helper_.program = testpaths::BinaryDir() + "/tests/decode_stand_in";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool silence_stands;
  };
  const Case cases[] = {
      {"gap.mka", WholeMatroska(2950, 1000, 2000), true},
      {"gap.m4a", {'g', 'a', 'p'}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    auto job = NewJob(File(c.name, c.bytes));
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    // The stand-in's sound is one value throughout.
    const std::size_t second = std::size_t(44100 * job->channel_count);
    ASSERT_FALSE(job->samples.empty());
    const std::int16_t sound = job->samples[0];
    EXPECT_NE(sound, 0);
    if (!c.silence_stands) {
      EXPECT_EQ(job->samples, std::vector<std::int16_t>(2 * second, sound));
      continue;
    }
    ASSERT_EQ(job->frame_count, 3 * 44100);
    ASSERT_EQ(job->samples.size(), 3 * second);
    std::vector<std::int16_t> expected(3 * second, sound);
    std::fill(expected.begin() + std::ptrdiff_t(second),
              expected.begin() + std::ptrdiff_t(2 * second), 0);
    EXPECT_EQ(job->samples, expected);
  }
}

// A recorder that pauses writes a gap in its sound's timestamps (3 s, then 3 s from 5 s on): the
// sound after it keeps its time, with silence before it, so that notes and beats keep the file's
// timeline. The same file without the gap comes back as long as its sound.
TEST_F(AudioDecoding, SoundAfterAGapInTheTimestampsKeepsItsTime) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 44100;
  const QString wav = File("sweep.wav", Wav16Bytes(kRate, 2, TestSignal(kRate, 2, 6 * kRate)));
  struct Case {
    const char* name;
    QStringList codec;
  };
  const Case cases[] = {
      {"opus.mka", {"-c:a", "libopus"}},
      {"vorbis.webm", {"-c:a", "libvorbis"}},
      {"wmav2.wma", {"-c:a", "wmav2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString whole = dir_.filePath(QString("whole ") + c.name);
    const QString gapped = dir_.filePath(QString("gapped ") + c.name);
    ASSERT_TRUE(RunEncoder(
        "ffmpeg", QStringList{"-v", "error", "-y", "-i", wav} + c.codec + QStringList{whole}));
    ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", whole, "-c", "copy", "-bsf:a",
                                      "setts=ts='if(gte(PTS,3/TB),PTS+2/TB,PTS)'", gapped}));
    messages_.clear();
    auto job = NewJob(whole);
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    EXPECT_NEAR(job->frame_count, 6 * kRate, kRate / 10);
    const std::int32_t whole_frames = job->frame_count;

    messages_.clear();
    job = NewJob(gapped);
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    // Within the millisecond the containers' timestamps count in.
    EXPECT_NEAR(job->frame_count, whole_frames + 2 * kRate, kRate / 100);
    EXPECT_GT(MeanLevel(job->samples, 2.5, 2.9), 3000);
    EXPECT_EQ(MeanLevel(job->samples, 3.1, 4.9), 0);
    EXPECT_GT(MeanLevel(job->samples, 5.1, 5.5), 3000);
    // A measure that holds the gap among what the blocks hold tells it as music lost there.
    if (!messages_.empty()) {
      EXPECT_EQ(messages_,
                std::vector<std::string>{"AUDIO_MUSIC_PASSED_OVER_FROM 6.0 without 2.0 from 3.0"});
    }
  }
}

// Past damage in the middle of a fragmented M4A, the helper is handed the stream that passes
// over it: the sound of the fragments after the damage comes at their own times, with silence
// where the damage was, and the damaged stretch alone is told.
TEST_F(AudioDecoding, SoundPastDamageInAFragmentedM4aKeepsItsTime) {
  if (!HaveProgram("ffmpeg") || !HaveProgram("gst-launch-1.0"))
    GTEST_SKIP() << "ffmpeg or gst-launch-1.0 is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 44100;
  const QString wav = File("sweep.wav", Wav16Bytes(kRate, 2, TestSignal(kRate, 2, 6 * kRate)));
  const QString muxed = dir_.filePath("muxed.m4a");
  ASSERT_TRUE(RunEncoder("gst-launch-1.0",
                         {"-q", "filesrc", "location=" + wav, "!", "wavparse", "!", "audioconvert",
                          "!", "avenc_aac", "!", "mp4mux", "fragment-duration=500", "!", "filesink",
                          "location=" + muxed}));
  const QString a_frame = dir_.filePath("a frame.m4a");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "aac", "-movflags",
                                    "frag_every_frame+empty_moov", a_frame}));
  const auto read = [](const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  };
  QByteArray zeroed = read(muxed);
  zeroed.replace(zeroed.size() / 2, 16384, QByteArray(16384, '\0'));
  QByteArray size_zeroed = read(a_frame);
  size_zeroed.replace(size_zeroed.indexOf("moof", size_zeroed.size() / 2) - 4, 4,
                      QByteArray(4, '\0'));
  const struct {
    const char* name;
    QByteArray bytes;
    bool told;      // a frame lost is too little to tell
    double silent;  // a moment inside the silence placed; -1 where none is
  } cases[] = {
      {"GStreamer's fragments, 16 KiB zeroed at half.m4a", zeroed, true, 3.5},
      {"a fragment a frame, a size zeroed at half.m4a", size_zeroed, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    auto job = NewJob(File(c.name, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())));
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_NEAR(job->frame_count, 6 * kRate, kRate / 10);
    EXPECT_GT(MeanLevel(job->samples, 0.5, 2.0), 3000);
    EXPECT_GT(MeanLevel(job->samples, 4.5, 5.5), 3000);
    if (c.silent >= 0) {
      EXPECT_EQ(MeanLevel(job->samples, c.silent - 0.05, c.silent + 0.05), 0);
    }
    if (c.told) {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].rfind("AUDIO_MUSIC_PASSED_OVER_FROM ", 0), 0u) << messages_[0];
    } else {
      EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0]);
    }
  }
}

// The media data box of an MP4 nearest the middle of the file, as its offset and size; -1
// where the file has none.
std::pair<std::int64_t, std::int64_t> MiddleMediaData(const std::vector<std::uint8_t>& bytes) {
  std::pair<std::int64_t, std::int64_t> nearest(-1, 0);
  const std::int64_t middle = std::int64_t(bytes.size()) / 2;
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    const std::int64_t size = std::int64_t(bytes[at]) << 24 | bytes[at + 1] << 16 |
                              bytes[at + 2] << 8 | bytes[at + 3];
    if (size < 8) break;
    const std::int64_t box_middle = std::int64_t(at) + size / 2;
    if (std::memcmp(&bytes[at + 4], "mdat", 4) == 0 &&
        (nearest.first < 0 || std::abs(box_middle - middle) <
                                  std::abs(nearest.first + nearest.second / 2 - middle)))
      nearest = {std::int64_t(at), size};
    at += std::size_t(size);
  }
  return nearest;
}

// FLAC frames in MP4 carry their own checksums, and the platform decoder drops one that fails
// them without a break in its timestamps. One bit flipped in the frame nearest the middle, or
// 16 KiB zeroed there: the decode is as long as the undamaged file's, the music after the
// damage stands at its time, and the dropped frames' place is silence.
TEST_F(AudioDecoding, SoundPastAFlacFrameTheDecoderDropsKeepsItsTime) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 44100;
  const QString wav = File("sweep.wav", Wav16Bytes(kRate, 2, TestSignal(kRate, 2, 6 * kRate)));
  const QStringList flac = {"-c:a", "flac", "-strict", "-2"};
  struct Case {
    const char* name;
    QStringList form;
    bool zeroed;  // the 16 KiB zeroed lie inside one media data box
  };
  const Case cases[] = {
      {"flac.mp4", flac, true},
      {"fragmented flac.mp4",
       flac + QStringList{"-movflags", "frag_keyframe+empty_moov", "-frag_duration", "500000"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString whole_path = dir_.filePath(QString("whole ") + c.name);
    ASSERT_TRUE(RunEncoder(
        "ffmpeg", QStringList{"-v", "error", "-y", "-i", wav} + c.form + QStringList{whole_path}));
    messages_.clear();
    auto job = NewJob(whole_path);
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    const std::vector<std::int16_t> whole = job->samples;

    const std::vector<std::uint8_t> whole_bytes = ReadBytes(whole_path);
    const auto [mdat, mdat_size] = MiddleMediaData(whole_bytes);
    ASSERT_GE(mdat, 0);
    const std::size_t middle = std::size_t(mdat + mdat_size / 2);
    // One frame dropped by its checksum alone; 16 KiB zeroed, whose frames the decoder's
    // timestamps skip as well: each loss put back once.
    struct Damage {
      const char* name;
      std::size_t bytes;  // zeroed from the middle; 0: one bit flipped there
      std::size_t silent;  // frames of silence at least, from the first that differs
      std::size_t after;   // where the sweep stands at its time again, in frames from it
    };
    const Damage damages[] = {{"flipped", 0, 4608 - 64, 4608}, {"zeroed", 16384, 4608, kRate}};
    for (const Damage& damage : damages) {
      if (damage.bytes > 0 && !c.zeroed) continue;
      SCOPED_TRACE(damage.name);
      std::vector<std::uint8_t> bytes = whole_bytes;
      if (damage.bytes == 0) {
        bytes[middle] ^= 0x08;
      } else {
        std::fill_n(bytes.begin() + std::ptrdiff_t(middle), damage.bytes, 0);
      }
      messages_.clear();
      job = NewJob(File(QString(damage.name) + " " + c.name, bytes));
      Decode(job);
      ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
      const std::vector<std::int16_t>& damaged = job->samples;
      EXPECT_NEAR(double(damaged.size()), double(whole.size()), 2 * 0.003 * kRate);
      // The first frame where the two differ begins the damage, near the middle.
      const std::size_t common = std::min(damaged.size(), whole.size()) / 2;
      std::size_t first = 0;
      while (first < common && damaged[2 * first] == whole[2 * first]) ++first;
      ASSERT_GT(first, std::size_t(2 * kRate));
      ASSERT_LT(first, std::size_t(4 * kRate));
      // Silence through most of what was dropped, the sweep at its time after it.
      EXPECT_TRUE(std::all_of(damaged.begin() + std::ptrdiff_t(2 * first),
                              damaged.begin() + std::ptrdiff_t(2 * (first + damage.silent)),
                              [](std::int16_t sample) { return sample == 0; }));
      int largest_difference = 0;
      for (std::size_t i = 2 * (first + damage.after);
           i < std::min(damaged.size(), std::size_t(2 * 5.5 * kRate)); ++i)
        largest_difference = std::max(largest_difference, std::abs(damaged[i] - whole[i]));
      EXPECT_LE(largest_difference, 1);
      // Told once, from the frame dropped.
      ASSERT_EQ(messages_.size(), 1u);
      const QStringList words = QString::fromStdString(messages_[0]).split(' ');
      ASSERT_EQ(words.size(), 6) << messages_[0];
      EXPECT_EQ(words[0], "AUDIO_MUSIC_PASSED_OVER_FROM");
      EXPECT_NEAR(words[5].toDouble(), double(first) / kRate, 0.06) << messages_[0];
    }
  }
}

// Two recordings joined end to end, the second's times running on later than the first's end
// (a stream with a break inserted), and one flipped bit in a transport stream's clock: the
// decoder's timestamps jump, but neither container measures a pause there. The sound follows
// on, as long as the same join without the jump.
TEST_F(AudioDecoding, AJoinOrAClockWhoseTimesJumpReadsOnWithoutSilence) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 44100;
  const QString wav = File("song.wav", Wav16Bytes(kRate, 2, TestSignal(kRate, 2, 6 * kRate)));
  const auto read = [this](const QString& path) {
    messages_.clear();
    auto job = NewJob(path);
    Decode(job);
    EXPECT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    return job->frame_count;
  };
  // The first 3 s, then the rest with its times from `from` on, joined.
  const auto joined = [&](const QString& name, const QStringList& form, int from) {
    const QString first = dir_.filePath("first " + name);
    const QString second = dir_.filePath(QString("second %1 ").arg(from) + name);
    const QStringList offset = {"-output_ts_offset", QString::number(from), second};
    EXPECT_TRUE(RunEncoder("ffmpeg", QStringList{"-v", "error", "-y", "-t", "3", "-i", wav} + form +
                                         QStringList{first}));
    EXPECT_TRUE(RunEncoder(
        "ffmpeg", QStringList{"-v", "error", "-y", "-ss", "3", "-i", wav} + form + offset));
    std::vector<std::uint8_t> bytes = ReadBytes(first);
    const std::vector<std::uint8_t> after = ReadBytes(second);
    bytes.insert(bytes.end(), after.begin(), after.end());
    return File(QString("joined %1 ").arg(from) + name, bytes);
  };
  struct Case {
    const char* name;
    QStringList form;
  };
  const Case cases[] = {
      {"aac.ts", {"-c:a", "aac", "-f", "mpegts"}},
      {"ac3.ts", {"-c:a", "ac3", "-f", "mpegts"}},
      {"mp2.ts", {"-c:a", "mp2", "-f", "mpegts"}},
      {"mp2.vob", {"-c:a", "mp2", "-f", "vob"}},
      {"ac3.vob", {"-c:a", "ac3", "-f", "vob"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t continuous = read(joined(c.name, c.form, 3));
    EXPECT_NEAR(continuous, 6 * kRate, kRate / 10);
    EXPECT_NEAR(read(joined(c.name, c.form, 5)), continuous, kRate / 50);
  }
  // The first packet past a quarter that carries a clock reference, its highest bit flipped.
  const QString ts = dir_.filePath("whole ac3.ts");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "ac3", ts}));
  std::vector<std::uint8_t> bytes = ReadBytes(ts);
  const std::int32_t whole = read(ts);
  const std::size_t packets = bytes.size() / 188;
  std::size_t at = packets / 4;
  const auto carries_clock = [&bytes](std::size_t p) {
    const std::uint8_t* packet = &bytes[188 * p];
    return packet[0] == 0x47 && (packet[3] & 0x20) && packet[4] > 0 && (packet[5] & 0x10);
  };
  while (at < packets && !carries_clock(at)) ++at;
  ASSERT_LT(at, packets);
  bytes[188 * at + 6] ^= 0x80;
  EXPECT_NEAR(read(File("clock flipped ac3.ts", bytes)), whole, kRate / 50);
}
