// What an MPEG transport stream made by ffmpeg says it holds: what its sound's PES cover by
// their times, across joins and segments missed, and the damage placed at the PES it breaks.
#include "ContainerLengthFixture.h"

#include <QFileInfo>

using namespace container_length;

namespace {

// 8 s of a tone in a transport stream, or the two halves of it written apart, the second's
// times from shift_seconds after the first's end on, joined as a stream with a break inserted
// (or hidden under a download's piece of zeros, from 4 KiB before it).
struct TsForm {
  const char* name;
  QStringList codec;
};

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t count) {
  const auto half = bytes.begin() + std::ptrdiff_t(bytes.size() / 2);
  bytes.erase(half, half + std::ptrdiff_t(count));
  return bytes;
}

// The packet that holds the file's middle byte taken out whole.
std::vector<std::uint8_t> PacketOut(std::vector<std::uint8_t> bytes) {
  const auto at = bytes.begin() + std::ptrdiff_t(bytes.size() / 2 / 188 * 188);
  bytes.erase(at, at + 188);
  return bytes;
}

// The highest bit of the clock reference of the first packet past a quarter that carries one.
std::vector<std::uint8_t> ClockFlipped(std::vector<std::uint8_t> bytes) {
  for (std::size_t p = bytes.size() / 4 / 188 * 188; p + 188 <= bytes.size(); p += 188) {
    if (bytes[p] == 0x47 && (bytes[p + 3] & 0x20) && bytes[p + 4] > 0 && (bytes[p + 5] & 0x10)) {
      bytes[p + 6] ^= 0x80;
      return bytes;
    }
  }
  return {};
}

// The counters of the sound's packets (ffmpeg's pid 0x100) from at on, shifted for the first
// to be 0.
std::vector<std::uint8_t> SoundCounterFrom0(std::vector<std::uint8_t> bytes, std::size_t at) {
  int shift = -1;
  for (std::size_t p = at; p + 188 <= bytes.size(); p += 188) {
    const bool carries = bytes[p + 3] & 0x10;
    if (((bytes[p + 1] & 0x1F) << 8 | bytes[p + 2]) != 0x100 || !carries) continue;
    if (shift < 0) shift = (16 - (bytes[p + 3] & 0xF)) & 0xF;
    bytes[p + 3] = std::uint8_t((bytes[p + 3] & 0xF0) | ((bytes[p + 3] + shift) & 0xF));
  }
  return bytes;
}

}  // namespace

// A transport stream is held at what its sound's PES cover by their times: across a join, where
// the times jump (or step back, the same recording joined again) and the counters start again
// between two whole PES, nothing is held lost; a segment missed from a stream, whose counters
// run on (the sound's may land on 0, its tables' still run on), is lost music. Missing packets,
// a range written twice, zeros or flipped bits break a counter inside a PES: the music is held
// once, and the damage is placed at the time of the PES it breaks; what the times pass twice is
// counted. Zeros that hide a join hold no more than their bytes could, the jump none of it. A
// damaged clock reference is no damage to the sound.
TEST_F(ContainerLength, ATransportStreamIsHeldAtWhatItsPesTimesCover) {
  const auto made = [this](const QString& name, const QStringList& arguments) {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(RunEncoder("ffmpeg",
                           QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=8"} +
                               arguments + QStringList{path}))
        << name.toStdString();
    return ReadBytes(path);
  };
  const auto joined = [&](const TsForm& form, double shift_seconds, bool zeros_across = false) {
    const QString name = QString("%1 shifted %2").arg(form.name).arg(shift_seconds);
    std::vector<std::uint8_t> bytes =
        made("first " + name, QStringList{"-t", "4"} + form.codec + QStringList{"-f", "mpegts"});
    const std::vector<std::uint8_t> second = made(
        "second " + name,
        QStringList{"-ss", "4"} + form.codec +
            QStringList{"-output_ts_offset", QString::number(4 + shift_seconds), "-f", "mpegts"});
    const std::size_t join = bytes.size();
    bytes.insert(bytes.end(), second.begin(), second.end());
    if (zeros_across) std::fill_n(bytes.begin() + std::ptrdiff_t(join - 4096), 16384, 0);
    return bytes;
  };
  // The segments of a stream of 2 s each (and the last frames' own), as a live download
  // keeps them, joined; but for the one from 4 s to 6 s when it is missed, and then the
  // sound's counter after it landing on 0 where asked.
  enum class Segment { kAll, kMissed, kMissedCounterOn0 };
  const auto segments = [&](const TsForm& form, Segment how) {
    const QString segment = dir_.filePath(QString("%1 %d.ts").arg(form.name));
    made(QString("%1.m3u8").arg(form.name),
         form.codec + QStringList{"-f", "hls", "-hls_time", "2", "-hls_list_size", "0",
                                  "-hls_segment_filename", segment});
    std::vector<std::uint8_t> bytes;
    std::size_t after_miss = 0;
    for (int i = 0;; ++i) {
      const QString each_path = dir_.filePath(QString("%1 %2.ts").arg(form.name).arg(i));
      if (!QFileInfo::exists(each_path)) break;
      if (how != Segment::kAll && i == 2) {
        after_miss = bytes.size();
        continue;
      }
      const std::vector<std::uint8_t> each = ReadBytes(each_path);
      bytes.insert(bytes.end(), each.begin(), each.end());
    }
    return how == Segment::kMissedCounterOn0 ? SoundCounterFrom0(bytes, after_miss) : bytes;
  };
  const TsForm forms[] = {
      {"aac", {"-ac", "2", "-c:a", "aac"}},
      {"ac3", {"-ac", "2", "-c:a", "ac3"}},
      {"mp2", {"-ac", "2", "-c:a", "mp2"}},
  };
  for (const TsForm& form : forms) {
    SCOPED_TRACE(form.name);
    const std::vector<std::uint8_t> whole =
        made(QString(form.name) + ".ts", form.codec + QStringList{"-f", "mpegts"});
    struct Case {
      const char* name;
      std::vector<std::uint8_t> bytes;
      bool damaged;  // at the middle, near 4 s
      // What the times pass twice lies between these; none at all when both are 0.
      double repeated_least = 0;
      double repeated_most = 0;
    };
    const Case cases[] = {
        {"whole", whole, false},
        {"joined", joined(form, 0), false},
        {"joined with its times 2 s on", joined(form, 2), false},
        {"joined with its times 3 s back", joined(form, -3), false},
        {"joined with its times 2 s on, zeros across the join", joined(form, 2, true), true},
        {"of segments joined", segments(form, Segment::kAll), false},
        {"of segments joined, one missed", segments(form, Segment::kMissed), true},
        {"of segments joined, one missed, the sound's counter after it on 0",
         segments(form, Segment::kMissedCounterOn0), true},
        {"with its clock reference flipped", ClockFlipped(whole), false},
        {"with 16 KiB missing", Cut(whole, 16384), true},
        {"with a packet missing", PacketOut(whole), true},
        {"with 4 KiB written twice", Written(whole, 4096), true, 0, 0.3},
        {"with 16 KiB written twice", Written(whole, 16384), true, 0.2, 1.0},
        {"with 16 KiB of zeros", Zeroed(whole, 16384), true},
        {"with 2,000 bytes of bits flipped", Flipped(whole, 2000), true},
    };
    for (const Case& c : cases) {
      ASSERT_GT(c.bytes.size(), 40000u) << c.name;
      const decodekit::ContainerLength length = Measure(c.bytes, c.bytes.size());
      EXPECT_FALSE(length.cut) << c.name;
      EXPECT_GE(length.held_seconds, 7.9) << c.name;
      EXPECT_LE(length.held_seconds, 8.0 + kLastFrame) << c.name;
      if (c.damaged) {
        EXPECT_NEAR(length.missing_from_seconds, 4.0, 0.3) << c.name;
      } else {
        EXPECT_EQ(length.missing_from_seconds, -1) << c.name;
      }
      if (c.repeated_most > 0) {
        EXPECT_GE(length.repeated_seconds, c.repeated_least) << c.name;
        EXPECT_LE(length.repeated_seconds, c.repeated_most) << c.name;
      } else {
        EXPECT_EQ(length.repeated_seconds, 0) << c.name;
      }
    }
  }
}
