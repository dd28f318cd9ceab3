// The whole frames inside a damaged PES of a transport stream keep their music at their time:
// its frames before the damage and after it up to the PES's end are decoded, and only the frames
// the damage touched are silence. A PES lost whole beside damage that ends it stays too.
#include "AudioDecodingFixture.h"

#include <algorithm>

using namespace audiotest;

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kPacket = 188;

int PidAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return (bytes[at + 1] & 0x1F) << 8 | bytes[at + 2];
}

std::size_t PayloadAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return at + ((bytes[at + 3] & 0x20) ? 5 + std::size_t(bytes[at + 4]) : 4);
}

// The packets of the sound's stream, and of them those that open a PES, with its time.
struct Sound {
  std::vector<std::size_t> packets;
  std::vector<std::pair<std::size_t, double>> openings;  // the packet's place, the seconds
};

Sound SoundOf(const std::vector<std::uint8_t>& bytes) {
  Sound sound;
  int pid = -1;
  for (std::size_t at = 0; at + kPacket <= bytes.size(); at += kPacket) {
    const std::size_t payload = PayloadAt(bytes, at);
    const bool opens = bytes[at + 1] & 0x40;
    if (pid < 0 && opens && payload + 14 <= at + kPacket && bytes[payload] == 0 &&
        bytes[payload + 1] == 0 && bytes[payload + 2] == 1 &&
        ((bytes[payload + 3] >= 0xC0 && bytes[payload + 3] <= 0xDF) || bytes[payload + 3] == 0xBD ||
         bytes[payload + 3] == 0xFD))
      pid = PidAt(bytes, at);
    if (pid < 0 || PidAt(bytes, at) != pid) continue;
    sound.packets.push_back(at);
    if (!opens) continue;
    const std::uint8_t* p = bytes.data() + payload + 9;
    const std::int64_t ticks = std::int64_t((p[0] >> 1) & 7) << 30 | std::int64_t(p[1]) << 22 |
                               std::int64_t(p[2] >> 1) << 15 | std::int64_t(p[3]) << 7 |
                               (p[4] >> 1);
    sound.openings.emplace_back(at, double(ticks) / 90000);
  }
  return sound;
}

// The seconds from one second to another where the first channel's 5 ms windows are silent.
double SilentSeconds(const std::vector<std::int16_t>& samples, double from, double to) {
  const std::size_t window = kRate / 200;
  std::size_t silent = 0;
  for (std::size_t first = std::size_t(from * kRate); first + window <= std::size_t(to * kRate);
       first += window) {
    double sum = 0;
    for (std::size_t i = first; i < first + window && 2 * i < samples.size(); ++i)
      sum += std::abs(double(samples[2 * i]));
    silent += sum / double(window) < 100;
  }
  return double(silent * window) / kRate;
}

enum class Damage {
  kInside,   // two packets zeroed inside the PES nearest 5 s, three before its end
  kMissing,  // the packets from that PES's opening to the one after the next gone
  kMissingRounds,  // the same, whole rounds of the counter's 16 packets of the sound
};

}  // namespace

// 12 s of a tone in the transport streams ffmpeg (several frames a PES) and GStreamer (a frame
// a PES) write, of AAC, AC-3, MP2 and MP3: damage inside a PES leaves silence shorter than the
// PES; packets missing from a PES's opening on leave none for the whole PES before them.
TEST_F(AudioDecoding, TheWholeFramesOfADamagedPesInATransportStreamKeepTheirMusic) {
  if (!HaveProgram("ffmpeg") || !HaveProgram("gst-launch-1.0"))
    GTEST_SKIP() << "ffmpeg or gst-launch-1.0 is not installed (scripts/install-deps.sh)";
  const QString wav = dir_.filePath("tone.wav");
  ASSERT_TRUE(RunEncoder(
      "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=12", "-ac", "2", wav}));
  const struct {
    const char* name;
    QStringList ffmpeg;  // or, where empty, GStreamer's encoder and parser
    QStringList gstreamer;
    Damage damage;
  } rows[] = {
      {"ffmpeg aac.ts", {"-c:a", "aac", "-b:a", "128k"}, {}, Damage::kInside},
      {"ffmpeg ac3.ts", {"-c:a", "ac3", "-b:a", "96k"}, {}, Damage::kInside},
      {"ffmpeg mp2.ts", {"-c:a", "mp2", "-b:a", "96k"}, {}, Damage::kInside},
      {"ffmpeg mp3.ts", {"-c:a", "libmp3lame"}, {}, Damage::kInside},
      // Each PES of 16 packets: the counter runs on unbroken past the packets gone.
      {"ffmpeg mp2 96k.ts", {"-c:a", "mp2", "-b:a", "96k"}, {}, Damage::kMissingRounds},
      {"gstreamer aac.ts", {}, {"avenc_aac", "!", "aacparse"}, Damage::kMissing},
      {"gstreamer ac3.ts", {}, {"avenc_ac3", "!", "ac3parse"}, Damage::kMissing},
      {"gstreamer mp2.ts", {}, {"avenc_mp2", "!", "mpegaudioparse"}, Damage::kMissing},
      {"gstreamer mp3.ts",
       {},
       {"lamemp3enc", "target=bitrate", "bitrate=128", "cbr=true", "!", "mpegaudioparse"},
       Damage::kMissing},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = dir_.filePath(row.name);
    if (!row.ffmpeg.empty()) {
      ASSERT_TRUE(RunEncoder("ffmpeg", QStringList{"-v", "error", "-y", "-i", wav} + row.ffmpeg +
                                           QStringList{"-f", "mpegts", path}));
    } else {
      ASSERT_TRUE(RunEncoder(
          "gst-launch-1.0",
          QStringList{"-q", "filesrc", "location=" + wav, "!", "wavparse", "!", "audioconvert", "!",
                      "audioresample", "!"} +
              row.gstreamer + QStringList{"!", "mpegtsmux", "!", "filesink", "location=" + path}));
    }
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    const Sound sound = SoundOf(bytes);
    ASSERT_GT(sound.openings.size(), 10u);
    const double start = sound.openings.front().second;
    // The PES nearest after 5 s; where packets go missing, one past which the counter does not
    // land on 0, which reads as two recordings joined there.
    std::size_t m = 0;
    const auto counter_after = [&](std::size_t i) {
      return bytes[sound.openings[i + 2].first + 3] & 0xF;
    };
    while (m + 3 < sound.openings.size() &&
           (sound.openings[m].second - start < 5 ||
            (row.damage == Damage::kMissing && counter_after(m) == 0)))
      ++m;
    const double opens_at = sound.openings[m].second - start;
    const double next_at = sound.openings[m + 1].second - start;
    double most_silence = 0;
    if (row.damage == Damage::kMissingRounds) {
      const auto gone = std::count_if(sound.packets.begin(), sound.packets.end(), [&](auto at) {
        return at >= sound.openings[m].first && at < sound.openings[m + 2].first;
      });
      ASSERT_EQ(gone % 16, 0);
    }
    if (row.damage == Damage::kInside) {
      std::vector<std::size_t> inside;
      for (std::size_t at : sound.packets)
        if (at >= sound.openings[m].first && at < sound.openings[m + 1].first) inside.push_back(at);
      ASSERT_GE(inside.size(), 10u);
      for (std::size_t k = inside.size() - 5; k < inside.size() - 3; ++k)
        std::fill_n(bytes.begin() + std::ptrdiff_t(inside[k]), kPacket, std::uint8_t(0));
      // The frames the two packets touch, far less than the PES.
      most_silence = (next_at - opens_at) / 2;
    } else {
      const double gone_to = sound.openings[m + 2].second - start;
      const double frame = opens_at - (sound.openings[m - 1].second - start);
      bytes.erase(bytes.begin() + std::ptrdiff_t(sound.openings[m].first),
                  bytes.begin() + std::ptrdiff_t(sound.openings[m + 2].first));
      // What is gone, with the half of a frame the decoder's ramp after it may take.
      most_silence = gone_to - opens_at + frame / 2;
    }
    messages_.clear();
    auto whole = NewJob(path);
    Decode(whole);
    ASSERT_TRUE(whole->audio_ready);
    messages_.clear();
    auto job = NewJob(File(QString("damaged ") + row.name, bytes));
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_NEAR(job->frame_count, whole->frame_count, kRate / 20);
    const double silent = SilentSeconds(job->samples, opens_at - 0.5, next_at + 0.8);
    EXPECT_LT(silent, most_silence) << "silent " << silent << " s";
    EXPECT_LT(SilentSeconds(whole->samples, 0.5, 11.5), 0.01);
    // The damage is told, however little of it is silent.
    EXPECT_EQ(messages_.size(), 1u);
    if (!messages_.empty()) {
      EXPECT_EQ(messages_[0].rfind("AUDIO_MUSIC_PASSED_OVER_FROM ", 0), 0u) << messages_[0];
    }
  }
}
