// What ASF, Matroska, WebM and MPEG transport stream files made by real writers say they hold:
// a whole file is held at no more than it decodes to and is never called cut; every cut of it
// is called cut, with the whole its header names; and no damaged byte makes a measure read
// past the file.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/MatroskaEdits.h"
#include "common/UnfinishedDownloads.h"
#include "engine/containers/ByteSource.h"
#include "engine/containers/ContainerLength.h"
#include "engine/audiodata/DecodedAudio.h"
#include "engine/decodekit/DecoderTable.h"
#include "tests/engine/AudioFixtures.h"

namespace {

using audiofixtures::HaveProgram;
using audiofixtures::ReadBytes;
using audiofixtures::RunEncoder;

constexpr double kLastFrame = 0.15;

struct Writer {
  const char* name;
  QStringList arguments;  // ffmpeg's, between the sine source and the output
  double held_at_least;   // of the 8 s tone: the decoders trim at most the last frame
  bool has_whole;         // a Duration or play time to tell a cut against
  bool streamed = false;  // each cluster's size left unknown, as a streaming muxer writes it
  bool default_scale = false;  // no TimestampScale: ticks of its default, a millisecond
};

const Writer kWriters[] = {
    {"wmav2.wma", {"-ac", "2", "-c:a", "wmav2"}, 7.9, true},
    {"wmav1 mono.wma", {"-ac", "1", "-c:a", "wmav1"}, 7.9, true},
    {"wmv2 video.wmv",
     {"-f", "lavfi", "-i", "testsrc=d=8:s=160x120:r=25", "-c:v", "wmv2", "-c:a", "wmav2"},
     7.9,
     true},
    {"opus.mka", {"-ac", "2", "-c:a", "libopus"}, 7.9, true},
    {"flac.mka", {"-ac", "2", "-c:a", "flac"}, 7.9, true},
    {"aac 8 kHz.mka", {"-ac", "1", "-ar", "8000", "-c:a", "aac"}, 7.8, true},
    {"vorbis.webm", {"-ac", "2", "-c:a", "libvorbis"}, 7.9, true},
    // Written without seeking back: no Duration, sizes left unknown.
    {"live vorbis.webm", {"-ac", "2", "-c:a", "libvorbis", "-f", "webm", "-live", "1"}, 7.9, false},
    {"streamed opus.webm", {"-ac", "2", "-c:a", "libopus", "-f", "webm", "-live", "1"}, 7.9,
     false, true},
    {"streamed flac.mka", {"-ac", "2", "-c:a", "flac", "-f", "matroska", "-live", "1"}, 7.9,
     false, true},
    {"opus without a timestamp scale.mka", {"-ac", "2", "-c:a", "libopus"}, 7.9, true, false,
     true},
    // A transport stream names no length: a cut leaves a packet short or a PES unfinished.
    {"aac.ts", {"-ac", "2", "-c:a", "aac", "-f", "mpegts"}, 7.9, false},
    {"ac3.ts", {"-ac", "2", "-c:a", "ac3", "-f", "mpegts"}, 7.9, false},
    {"mp2.ts", {"-ac", "2", "-c:a", "mp2", "-f", "mpegts"}, 7.9, false},
    {"ac3.m2ts", {"-ac", "2", "-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}, 7.9, false},
    // Ogg pages whose granule positions count the samples: the last names the whole.
    {"speex wideband.spx", {"-ac", "1", "-ar", "16000", "-c:a", "libspeex"}, 7.9, false},
    {"speex narrowband.spx", {"-ac", "1", "-ar", "8000", "-c:a", "libspeex"}, 7.9, false},
    {"speex beside theora.ogv",
     {"-f", "lavfi", "-i", "testsrc=d=8:s=160x120:r=25", "-ac", "1", "-ar", "16000", "-c:v",
      "libtheora", "-c:a", "libspeex"},
     7.9,
     false},
};

class ContainerLength : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(dir_.isValid());
  }
  // The 8 s tone, or the filters given over it.
  std::vector<std::uint8_t> Make(const Writer& w, const QStringList& filters = {}) {
    const QString path = dir_.filePath(w.name);
    EXPECT_TRUE(RunEncoder("ffmpeg",
                           QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=8"} +
                               filters + w.arguments + QStringList{path}))
        << w.name;
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    if (w.streamed) testfiles::LeaveClusterSizesUnknown(bytes);
    if (w.default_scale) testfiles::LeaveTimestampScaleOut(bytes);
    return bytes;
  }
  QTemporaryDir dir_;
};

decodekit::ContainerLength Measure(const std::vector<std::uint8_t>& bytes, std::size_t size) {
  EXPECT_TRUE(decodekit::IsMeasuredContainer(bytes.data(), size));
  return decodekit::MeasureContainer(bytes.data(), size);
}

TEST_F(ContainerLength, AWholeFileIsHeldAtWhatItDecodesToAndNeverCalledCut) {
  for (const Writer& w : kWriters) {
    const std::vector<std::uint8_t> bytes = Make(w);
    ASSERT_FALSE(bytes.empty()) << w.name;
    const decodekit::ContainerLength whole = Measure(bytes, bytes.size());
    EXPECT_FALSE(whole.cut) << w.name;
    EXPECT_GE(whole.held_seconds, w.held_at_least) << w.name;
    // The encoders' last frame may run past the tone by up to 128 ms (AAC at 8 kHz).
    EXPECT_LE(whole.held_seconds, 8.0 + kLastFrame) << w.name;
  }
}

TEST_F(ContainerLength, EveryCutInsideItsMusicIsCalledCutWithTheWholeItsHeaderNames) {
  for (const Writer& w : kWriters) {
    const std::vector<std::uint8_t> bytes = Make(w);
    ASSERT_GT(bytes.size(), 4000u) << w.name;
    for (const double part : {0.1, 0.3, 0.5, 0.9, 0.99}) {
      const std::size_t size = std::size_t(double(bytes.size()) * part);
      const decodekit::ContainerLength cut = Measure(bytes, size);
      // A transport stream that ends on a whole packet is a capture stopped there
      // (TsLengthTest.cpp), whatever was cut.
      const bool m2ts = QString(w.name).endsWith(".m2ts");
      const bool on_a_packet = (m2ts || QString(w.name).endsWith(".ts")) &&
                               size % (m2ts ? 192 : 188) == 0;
      EXPECT_EQ(cut.cut, !on_a_packet) << w.name << " cut at " << part;
      if (w.has_whole) {
        EXPECT_NEAR(cut.whole_seconds, 8.0, kLastFrame) << w.name << " cut at " << part;
      }
      // What lies before the cut is held at no more than the whole.
      EXPECT_LE(cut.held_seconds, 8.0 * part + 1.0) << w.name << " cut at " << part;
    }
  }
}

bool IsMatroska(const Writer& w) {
  return QString(w.name).endsWith(".mka") || QString(w.name).endsWith(".webm");
}

std::vector<std::uint8_t> Appended(std::vector<std::uint8_t> bytes, const std::string& tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// An APEv2 tag of one item, its header and footer as taggers write them.
std::string ApeTag() {
  const std::string item = std::string("\x06\0\0\0\0\0\0\0Title\0A song", 20);
  const auto header = [&item](bool footer) {
    std::string h = "APETAGEX";
    for (std::uint32_t value :
         {2000u, std::uint32_t(32 + item.size()), 1u, footer ? 0x80000000u : 0xA0000000u})
      for (int i = 0; i < 4; ++i) h += char(value >> (8 * i) & 0xFF);
    return h + std::string(8, '\0');
  };
  return header(false) + item + header(true);
}

// What taggers and writers leave after the last element holds no sound: the file is whole.
TEST_F(ContainerLength, TagsZerosOrJunkAfterTheLastElementAreNoCut) {
  const std::string id3 = "TAG" + std::string("A song").append(119, ' ');
  const std::pair<const char*, std::string> tails[] = {
      {"ID3v1", id3},
      {"APEv2", ApeTag()},
      {"APEv2 and ID3v1", ApeTag() + id3},
      {"512 zeros", std::string(512, '\0')},
      {"a line of text", "\nsaved by a recorder\n"}};
  for (const Writer& w : kWriters) {
    const std::vector<std::uint8_t> bytes = Make(w);
    for (const auto& [tail_name, tail] : tails) {
      const std::vector<std::uint8_t> tagged = Appended(bytes, tail);
      const decodekit::ContainerLength whole = Measure(tagged, tagged.size());
      EXPECT_FALSE(whole.cut) << w.name << " with " << tail_name;
      EXPECT_GE(whole.held_seconds, w.held_at_least) << w.name << " with " << tail_name;
      EXPECT_LE(whole.held_seconds, 8.0 + kLastFrame) << w.name << " with " << tail_name;
    }
  }
}

// A recording paused for 3 s after its fourth second: every element follows, the timestamps
// jump, and the file holds the 8 s its blocks cover.
TEST_F(ContainerLength, AGapInTheTimestampsHoldsNoSound) {
  for (const Writer& w : kWriters) {
    if (!IsMatroska(w)) continue;
    const std::vector<std::uint8_t> bytes = Make(w, {"-af", "asetpts='if(gte(T,4),PTS+3/TB,PTS)'"});
    ASSERT_FALSE(bytes.empty()) << w.name;
    const decodekit::ContainerLength length = Measure(bytes, bytes.size());
    EXPECT_FALSE(length.cut) << w.name;
    EXPECT_GE(length.held_seconds, w.held_at_least - kLastFrame) << w.name;
    EXPECT_LE(length.held_seconds, 8.0 + kLastFrame) << w.name;
  }
}

// Two copies of a song joined by mkvmerge, the second 1.5 s after the first: the file holds
// twice the song, however many frames a block laces. mkvmerge laces Opus frames to 480 ms a
// block; a lace before the gap may hold fewer.
TEST_F(ContainerLength, AJoinWithAGapHoldsTheSongTwiceWhateverItsLaces) {
  for (const char* program : {"mkvmerge", "opusenc", "oggenc"}) {
    if (!HaveProgram(program))
      GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh)";
  }
  const QString song = dir_.filePath("song.wav");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=4.99",
                                    "-ac", "2", "-ar", "48000", song}));
  struct Join {
    const char* name;
    QString program;
    QStringList encoding;  // the encoder's arguments before its input and output
    QStringList joining;   // mkvmerge's, before each copy
  };
  const Join joins[] = {
      {"opus of 60 ms frames", "opusenc", {"--quiet", "--framesize", "60"}, {}},
      {"opus of 40 ms frames", "opusenc", {"--quiet", "--framesize", "40"}, {}},
      {"opus of 20 ms frames", "opusenc", {"--quiet", "--framesize", "20"}, {}},
      {"opus of 10 ms frames", "opusenc", {"--quiet", "--framesize", "10"}, {}},
      {"opus of 60 ms frames, unlaced",
       "opusenc",
       {"--quiet", "--framesize", "60"},
       {"--disable-lacing"}},
      {"vorbis", "oggenc", {"-Q"}, {}},
  };
  for (const Join& j : joins) {
    SCOPED_TRACE(j.name);
    const QString encoded = dir_.filePath(j.program == "oggenc" ? "song.ogg" : "song.opus");
    const QStringList output =
        j.program == "oggenc" ? QStringList{"-o", encoded} : QStringList{encoded};
    ASSERT_TRUE(RunEncoder(j.program, j.encoding + QStringList{song} + output));
    const QString joined = dir_.filePath("joined.mka");
    ASSERT_TRUE(RunEncoder("mkvmerge", QStringList{"-q", "-o", joined} + j.joining +
                                           QStringList{encoded, "+", "--sync", "0:1500"} +
                                           j.joining + QStringList{encoded}));
    const std::vector<std::uint8_t> bytes = ReadBytes(joined);
    const decodekit::ContainerLength length = Measure(bytes, bytes.size());
    EXPECT_FALSE(length.cut);
    EXPECT_LE(length.held_seconds, 2 * 4.99 + kLastFrame);
    EXPECT_GE(length.held_seconds, 2 * 4.99 - 0.5);  // the last block's own length is not held
  }
}

// Damage at half that the walk cannot follow: it goes on at the next cluster, and the file
// is held at what its blocks cover from the first to the last (a range written twice once),
// whether or not it has a Duration.
TEST_F(ContainerLength, DamageInTheMiddleIsHeldToTheLastClusterFound) {
  for (const Writer& w : kWriters) {
    if (!IsMatroska(w)) continue;
    const std::vector<std::uint8_t> bytes = Make(w);
    ASSERT_GT(bytes.size(), 16000u) << w.name;
    const std::size_t half = bytes.size() / 2;
    const std::size_t span = std::min<std::size_t>(4096, bytes.size() / 8);
    std::vector<std::uint8_t> missing = bytes;
    missing.erase(missing.begin() + std::ptrdiff_t(half),
                  missing.begin() + std::ptrdiff_t(half + span));
    std::vector<std::uint8_t> twice = bytes;
    twice.insert(twice.begin() + std::ptrdiff_t(half), bytes.begin() + std::ptrdiff_t(half - span),
                 bytes.begin() + std::ptrdiff_t(half));
    std::vector<std::uint8_t> zeros = bytes;
    std::fill(zeros.begin() + std::ptrdiff_t(half), zeros.begin() + std::ptrdiff_t(half + span), 0);
    const std::pair<const char*, const std::vector<std::uint8_t>&> damages[] = {
        {"bytes missing", missing}, {"a range written twice", twice}, {"zeros", zeros}};
    for (const auto& [damage, damaged] : damages) {
      const decodekit::ContainerLength length = Measure(damaged, damaged.size());
      EXPECT_FALSE(length.cut) << w.name << ", " << damage;
      EXPECT_GE(length.held_seconds, w.held_at_least) << w.name << ", " << damage;
      EXPECT_LE(length.held_seconds, 8.0 + kLastFrame) << w.name << ", " << damage;
      // The stream the platform decoder reads on with leaves out the stretch from the cluster
      // the place lost lies in to the next cluster found: the walk through it loses no place.
      // Over zeros, the file is read as it is.
      const bool moved = std::string(damage) != "zeros";
      const bool live = std::string(w.name).find("live") != std::string::npos ||
                        std::string(w.name).find("streamed") != std::string::npos;
      if (moved && live) {
        EXPECT_FALSE(length.resumed.empty()) << w.name << ", " << damage;
      }
      if (!moved) {
        EXPECT_TRUE(length.resumed.empty()) << w.name << ", " << damage;
      }
      if (length.resumed.empty()) continue;
      std::vector<std::uint8_t> stream;
      for (const decodekit::StreamPiece& piece : length.resumed) {
        ASSERT_TRUE(piece.bytes.empty() && piece.from < piece.to && piece.to <= damaged.size());
        stream.insert(stream.end(), damaged.begin() + std::ptrdiff_t(piece.from),
                      damaged.begin() + std::ptrdiff_t(piece.to));
      }
      EXPECT_LT(stream.size(), damaged.size()) << w.name << ", " << damage;
      EXPECT_TRUE(Measure(stream, stream.size()).resumed.empty()) << w.name << ", " << damage;
    }
  }
}

// The last cluster's timestamp damaged to 0.19 s late, short of a gap: the file is held
// within its Duration.
TEST_F(ContainerLength, ADamagedTimestampIsHeldWithinTheDuration) {
  for (const Writer& w : kWriters) {
    if (!IsMatroska(w) || !w.has_whole) continue;
    std::vector<std::uint8_t> bytes = Make(w);
    // The last cluster, each found from the one before by its size.
    const std::uint8_t id[] = {0x1F, 0x43, 0xB6, 0x75};
    std::size_t last = std::size_t(
        std::search(bytes.begin(), bytes.end(), std::begin(id), std::end(id)) - bytes.begin());
    std::size_t at = 0;
    for (std::size_t next = last; next + 12 < bytes.size() &&
                                  std::equal(id, id + 4, bytes.begin() + std::ptrdiff_t(next));) {
      last = next;
      at = next + 4;
      std::uint8_t mask = 0x80;
      int width = 1;
      for (; !(bytes[at] & mask); mask >>= 1) ++width;
      std::uint64_t size = bytes[at] & (mask - 1);
      for (int i = 1; i < width; ++i) size = size << 8 | bytes[at + std::size_t(i)];
      at += std::size_t(width);
      next = at + std::size_t(size);
    }
    ASSERT_GT(at, last) << w.name;
    if (bytes[at] == 0xBF) at += 6;  // its checksum, which no measure reads
    ASSERT_EQ(bytes[at], 0xE7) << w.name << ": the cluster's timestamp comes first";
    const std::size_t count = bytes[at + 1] & 0x7F;
    std::uint64_t ticks = 0;
    for (std::size_t i = 0; i < count; ++i) ticks = ticks << 8 | bytes[at + 2 + i];
    ticks += 190;  // ffmpeg's ticks are milliseconds
    for (std::size_t i = count; i-- > 0; ticks >>= 8) bytes[at + 2 + i] = std::uint8_t(ticks);
    EXPECT_LE(Measure(bytes, bytes.size()).held_seconds, 8.0 + kLastFrame) << w.name;
  }
}

// A video whose sound ends a second before its pictures, with bytes missing that the walk
// cannot follow: its Duration is the pictures', and the sound is held a second short of it.
TEST_F(ContainerLength, ADamagedVideoIsHeldASecondShortOfItsDuration) {
  const QString path = dir_.filePath("video.mkv");
  ASSERT_TRUE(RunEncoder(
      "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=d=8:s=160x120:r=10", "-f",
                 "lavfi", "-i", "sine=f=440:d=7", "-c:v", "mpeg4", "-c:a", "flac", path}));
  std::vector<std::uint8_t> bytes = ReadBytes(path);
  ASSERT_GT(bytes.size(), 20000u);
  const auto half = bytes.begin() + std::ptrdiff_t(bytes.size() / 2);
  bytes.erase(half, half + 4096);
  const decodekit::ContainerLength length = Measure(bytes, bytes.size());
  EXPECT_GE(length.held_seconds, 6.9);
  EXPECT_LE(length.held_seconds, 7.0 + 0.01);
}

// Flipped bits and cuts anywhere, the header's sizes and lengths among them: every read stays
// inside the bytes (the sanitizer builds check it), and what is held stays within reason.
TEST_F(ContainerLength, DamageAnywhereKeepsEveryReadInsideTheFile) {
  std::mt19937 random(7);
  for (const Writer& w : kWriters) {
    const std::vector<std::uint8_t> bytes = Make(w);
    ASSERT_GT(bytes.size(), 4000u) << w.name;
    for (int round = 0; round < 200; ++round) {
      std::vector<std::uint8_t> damaged = bytes;
      // Half the rounds aim at the headers, where the sizes lie.
      const std::size_t span = round % 2 ? std::size_t(600) : damaged.size();
      for (int flip = 0; flip < 1 + round % 20; ++flip) damaged[random() % span] ^= std::uint8_t(1u << (random() % 8));
      const std::size_t size = round % 3 ? damaged.size() : random() % damaged.size();
      const decodekit::ContainerLength length = decodekit::MeasureContainer(damaged.data(), size);
      EXPECT_TRUE(length.held_seconds == -1 || (length.held_seconds >= 0 && length.held_seconds < 1e7))
          << w.name << " round " << round << ": " << length.held_seconds;
    }
  }
}

// A file of which some ranges may not be read: a read that reaches into one fails the test and
// gets nothing. What the ranges are is the form's own (the classes below find them).
class RangesUnread : public decodekit::ByteSource {
 public:
  explicit RangesUnread(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool HasPayloads() const { return !unread_.empty(); }
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override {
    if (offset >= bytes_.size()) return 0;
    count = std::size_t(std::min<std::uint64_t>(count, bytes_.size() - offset));
    for (const auto& [from, to] : unread_) {
      if (offset < to && offset + count > from) {
        ADD_FAILURE() << "read " << count << " bytes at " << offset << ", in a payload's data from "
                      << from;
        return 0;
      }
    }
    std::memcpy(out, bytes_.data() + offset, count);
    return count;
  }

 protected:
  const std::vector<std::uint8_t>& bytes_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> unread_;
};

// A Matroska file whose blocks' payloads may not be read: a read that reaches past a block's
// track number, timestamp and flags fails the test and gets nothing. The blocks are found by a
// walk into the segment, its clusters and block groups, whatever their sizes say.
class PayloadUnread : public RangesUnread {
 public:
  explicit PayloadUnread(const std::vector<std::uint8_t>& bytes) : RangesUnread(bytes) {
    const auto number = [this](std::size_t at, std::uint64_t& value, bool keep_marker) {
      if (at >= bytes_.size()) return 0;
      int width = 1;
      for (std::uint8_t mask = 0x80; width <= 8 && !(bytes_[at] & mask); mask >>= 1) ++width;
      if (width > 8 || at + std::size_t(width) > bytes_.size()) return 0;
      value = keep_marker ? bytes_[at] : bytes_[at] & (0xFF >> width);
      for (int i = 1; i < width; ++i) value = value << 8 | bytes_[at + std::size_t(i)];
      return width;
    };
    std::uint64_t id = 0;
    std::uint64_t size = 0;
    for (std::size_t at = 0;;) {
      const int id_width = number(at, id, true);
      const int size_width = id_width ? number(at + std::size_t(id_width), size, false) : 0;
      if (!size_width) break;
      const std::size_t body = at + std::size_t(id_width + size_width);
      if (id == 0x18538067 || id == 0x1F43B675 || id == 0xA0) {
        at = body;  // the elements that hold blocks are walked into
        continue;
      }
      if (body + size > bytes_.size()) size = bytes_.size() - body;
      if (id == 0xA3 || id == 0xA1) {
        std::uint64_t track = 0;
        const std::size_t head = std::size_t(number(body, track, false)) + 3;
        if (head < size) unread_.emplace_back(body + head, body + size);
      }
      at = body + std::size_t(size);
    }
  }
};

// The measure reads a Matroska file's element heads where it needs them, never a block's
// payload: a video's pictures cost no memory, whatever their size.
TEST_F(ContainerLength, ABlocksPayloadIsNeverRead) {
  const std::string id3 = "TAG" + std::string("A song").append(119, ' ');
  for (const Writer& w : kWriters) {
    if (!IsMatroska(w)) continue;
    const std::vector<std::uint8_t> bytes = Make(w);
    const auto half = bytes.begin() + std::ptrdiff_t(bytes.size() / 2);
    const std::pair<std::string, std::vector<std::uint8_t>> files[] = {
        {"whole", bytes},
        {"with an ID3v1 tag", Appended(bytes, id3)},
        {"cut at half", std::vector<std::uint8_t>(bytes.begin(), half)}};
    for (const auto& [form, file] : files) {
      SCOPED_TRACE(std::string(w.name) + ", " + form);
      const PayloadUnread source(file);
      ASSERT_TRUE(source.HasPayloads());
      const decodekit::ContainerLength read = decodekit::MeasureContainer(source);
      const decodekit::ContainerLength whole = Measure(file, file.size());
      EXPECT_GT(read.held_seconds, 0);
      EXPECT_EQ(read.held_seconds, whole.held_seconds);
      EXPECT_EQ(read.whole_seconds, whole.whole_seconds);
      EXPECT_EQ(read.cut, whole.cut);
    }
  }
}

// 15 s of a tone written as a stream is, without a Duration: GStreamer's muxers with
// streamable=true leave each cluster's size unknown, ffmpeg's live WebM gives it. Left
// unfinished by a download, zeros from a piece to the end, or a proxy's page after a cut, the
// file is cut: inside a cluster or a block whose declared size runs on over them. The zeros
// are the bytes the file was made to hold: at the stream's rate they give what is missing, an
// estimate. What writers and taggers leave after the last element stays no cut.
TEST_F(ContainerLength, AStreamLeftUnfinishedIsCalledCut) {
  if (!HaveProgram("gst-launch-1.0"))
    GTEST_SKIP() << "gst-launch-1.0 is not installed (scripts/install-deps.sh)";
  const QString wav = dir_.filePath("tone.wav");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=15",
                                    "-ac", "2", wav}));
  const auto gst = [&](const char* name, const QStringList& encode) {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(RunEncoder("gst-launch-1.0",
                           QStringList{"-q", "filesrc", "location=" + wav, "!", "wavparse", "!",
                                       "audioconvert", "!", "audioresample", "!"} +
                               encode + QStringList{"!", "filesink", "location=" + path}))
        << name;
    return ReadBytes(path);
  };
  const auto ffmpeg = [&](const char* name, const QStringList& encode) {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(RunEncoder("ffmpeg", QStringList{"-v", "error", "-y", "-i", wav} + encode +
                                         QStringList{path}))
        << name;
    return ReadBytes(path);
  };
  const std::pair<const char*, std::vector<std::uint8_t>> forms[] = {
      {"GStreamer's streamable WebM",
       gst("gst.webm", {"opusenc", "!", "webmmux", "streamable=true"})},
      {"GStreamer's streamable MKA",
       gst("gst.mka", {"vorbisenc", "!", "matroskamux", "streamable=true"})},
      {"ffmpeg's live WebM", ffmpeg("live.webm", {"-c:a", "libopus", "-f", "webm", "-live", "1"})},
  };
  const std::string id3 = "TAG" + std::string("A song").append(119, ' ');
  // A Void element of 1,016 zero bytes, as a muxer leaves room.
  const std::string void_element = std::string("\xEC\x43\xF8", 3) + std::string(1016, '\0');
  using testfiles::PageAfterCut;
  using testfiles::ZeroedFrom;
  for (const auto& [form, bytes] : forms) {
    ASSERT_GT(bytes.size(), 40000u) << form;
    struct Case {
      const char* name;
      std::vector<std::uint8_t> bytes;
      bool cut;
      double held_most;  // at least 14.85 s where not cut
      bool estimated;    // the whole, near the 15 s, reckoned from the zeros
    };
    const Case cases[] = {
        {"whole", bytes, false, 15.15, false},
        {"512 zeros after it", Appended(bytes, std::string(512, '\0')), false, 15.15, false},
        {"2,048 zeros after it", Appended(bytes, std::string(2048, '\0')), false, 15.15, false},
        {"an ID3v1 tag after it", Appended(bytes, id3), false, 15.15, false},
        {"an APEv2 tag after it", Appended(bytes, ApeTag()), false, 15.15, false},
        {"a Void element after it", Appended(bytes, void_element), false, 15.15, false},
        {"zeros from 30 %", ZeroedFrom(bytes, 0.3), true, 15 * 0.3 + 0.5, true},
        {"zeros from 70 %", ZeroedFrom(bytes, 0.7), true, 15 * 0.7 + 0.5, true},
        {"a proxy's page after a cut at 31 %", PageAfterCut(bytes, 0.31), true, 15 * 0.31 + 0.5,
         false},
        {"a proxy's page after a cut at 52 %", PageAfterCut(bytes, 0.52), true, 15 * 0.52 + 0.5,
         false},
        {"a proxy's page after a cut at 77 %", PageAfterCut(bytes, 0.77), true, 15 * 0.77 + 0.5,
         false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form) + ", " + c.name);
      const decodekit::ContainerLength length = Measure(c.bytes, c.bytes.size());
      EXPECT_EQ(length.cut, c.cut);
      EXPECT_LE(length.held_seconds, c.held_most);
      if (!c.cut) {
        EXPECT_GE(length.held_seconds, 14.85);
        EXPECT_EQ(length.whole_seconds, -1);
      }
      EXPECT_EQ(length.estimated, c.estimated);
      if (c.estimated) {
        EXPECT_NEAR(length.whole_seconds, 15.0, 1.0);
      } else if (c.cut) {
        EXPECT_EQ(length.whole_seconds, -1) << "a cut file names no length of its own";
      }
    }
  }
  // With a Duration, zeros to the end are a cut against it, no estimate.
  const std::vector<std::uint8_t> webm = ffmpeg("tone.webm", {"-c:a", "libopus"});
  const decodekit::ContainerLength zeroed = Measure(ZeroedFrom(webm, 0.5), webm.size());
  EXPECT_TRUE(zeroed.cut);
  EXPECT_NEAR(zeroed.whole_seconds, 15.0, kLastFrame);
  EXPECT_FALSE(zeroed.estimated);
}

// A video larger than the memory the decode may take is measured all the same: it is not held
// to be measured, and the platform decoder's output is what the memory is for.
TEST_F(ContainerLength, AVideoLargerThanTheDecodeBudgetIsMeasured) {
  const QString path = dir_.filePath("video.mkv");
  ASSERT_TRUE(RunEncoder(
      "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=d=8:s=320x240:r=10", "-f",
                 "lavfi", "-i", "sine=f=440:d=8", "-c:v", "mjpeg", "-q:v", "2", "-c:a", "flac",
                 path}));
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  {
    SCOPED_TRACE("the video's pictures");
    const PayloadUnread source(bytes);
    const decodekit::ContainerLength read = decodekit::MeasureContainer(source);
    EXPECT_NEAR(read.held_seconds, 8.0, kLastFrame);
  }
  decodekit::DecodedAudio out;
  out.memory_budget_bytes = double(bytes.size()) / 4;
  decodekit::DecoderTable().Load(&out, path.toStdString());
  EXPECT_FALSE(out.rejected) << out.rejection;
  EXPECT_FALSE(out.out_of_memory);
  EXPECT_NEAR(out.held_seconds, 8.0, kLastFrame);
  EXPECT_FALSE(out.held_cut);
}

}  // namespace

namespace {

// 15 s of sound, made from lavfi sources: "ffmpeg -i {sources} {arguments} out".
struct AsfForm {
  const char* name;
  QStringList arguments;
};

const QStringList kTone = {"-f", "lavfi", "-i", "sine=f=440:d=15"};
const QStringList kPictures = {"-f", "lavfi", "-i", "testsrc=d=15:s=160x120:r=25"};
const AsfForm kWma = {"tone.wma", kTone + QStringList{"-c:a", "wmav2"}};
const AsfForm kWmv = {"video.wmv",
                      kPictures + kTone + QStringList{"-c:v", "wmv2", "-c:a", "wmav2"}};

// The form written in dir, and its bytes.
std::vector<std::uint8_t> MadeAsf(const QTemporaryDir& dir, const AsfForm& form) {
  EXPECT_TRUE(RunEncoder("ffmpeg", QStringList{"-v", "error", "-y"} + form.arguments +
                                       QStringList{dir.filePath(form.name)}))
      << form.name;
  return ReadBytes(dir.filePath(form.name));
}

std::vector<std::uint8_t> Written(std::vector<std::uint8_t> bytes, std::size_t count) {
  const auto half = bytes.begin() + std::ptrdiff_t(bytes.size() / 2);
  const std::vector<std::uint8_t> again(half - std::ptrdiff_t(count), half);
  bytes.insert(half, again.begin(), again.end());
  return bytes;
}

std::vector<std::uint8_t> Missing(std::vector<std::uint8_t> bytes, std::size_t count) {
  const auto half = bytes.begin() + std::ptrdiff_t(bytes.size() / 2);
  bytes.erase(half, half + std::ptrdiff_t(count));
  return bytes;
}

std::vector<std::uint8_t> Zeroed(std::vector<std::uint8_t> bytes, std::size_t count) {
  std::fill_n(bytes.begin() + std::ptrdiff_t(bytes.size() / 2), count, std::uint8_t(0));
  return bytes;
}

// The end of the file's packets, and whatever follows them, zeroed.
std::vector<std::uint8_t> EndZeroed(std::vector<std::uint8_t> bytes, std::size_t count) {
  std::fill(bytes.end() - std::ptrdiff_t(count), bytes.end(), std::uint8_t(0));
  return bytes;
}

std::vector<std::uint8_t> Flipped(std::vector<std::uint8_t> bytes, std::size_t count) {
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + count; ++i) bytes[i] ^= 0x55;
  return bytes;
}

}  // namespace

// An ASF file is held at the sound its packets carry: a video's sound as well as a WMA's, past
// damage the walk through the packets finds its way over, and less a gap the sound's times
// jump across, which leaves no music out.
TEST_F(ContainerLength, AnAsfFileIsHeldAtTheSoundItsPacketsCarry) {
  const auto made = [this](const AsfForm& form) { return MadeAsf(dir_, form); };
  const std::vector<std::uint8_t> wma = made(kWma);
  const std::vector<std::uint8_t> wmv = made(kWmv);
  // 6 s, then 6 s from 9 s on: a recording paused, as a live recorder writes it.
  made({"tone.mka", {"-f", "lavfi", "-i", "sine=f=440:d=12", "-c:a", "libopus"}});
  const QString shift = "setts=ts=if(gte(PTS\\,6/TB)\\,PTS+3/TB\\,PTS)";
  made({"gap.mka", {"-i", dir_.filePath("tone.mka"), "-c", "copy", "-bsf:a", shift}});
  const QString gap = dir_.filePath("gap.mka");
  const std::vector<std::uint8_t> gap_wma = made({"gap.wma", {"-i", gap, "-c:a", "wmav2"}});
  const QStringList gap_video = {"-i", gap, "-c:v", "wmv2", "-c:a", "wmav2", "-shortest"};
  const std::vector<std::uint8_t> gap_wmv = made({"gap.wmv", kPictures + gap_video});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    double held_least;
    double held_most;
  };
  const Case cases[] = {
      {"wma", wma, 14.9, 15.15},
      {"wma with 2,000 bytes of bits flipped", Flipped(wma, 2000), 14.9, 15.15},
      {"video", wmv, 14.9, 15.15},
      {"video with 4 KiB written twice", Written(wmv, 4096), 14.5, 15.15},
      // The sizes run past the end, but the packets after the hole reach the end of the sound.
      {"wma with 16 KiB missing", Missing(wma, 16384), 14.5, 15.15},
      {"video with 16 KiB missing", Missing(wmv, 16384), 14.5, 15.15},
      {"video with 16 KiB of zeros", Zeroed(wmv, 16384), 14.5, 15.15},
      {"video with 2,000 bytes of bits flipped", Flipped(wmv, 2000), 14.5, 15.15},
      {"video with its last 64 KiB zeroed", EndZeroed(wmv, 65536), 14.5, 15.15},
      {"wma with a gap", gap_wma, 11.9, 12.15},
      {"video with a gap", gap_wmv, 11.9, 12.15},
  };
  for (const Case& c : cases) {
    ASSERT_GT(c.bytes.size(), 20000u) << c.name;
    const decodekit::ContainerLength length = Measure(c.bytes, c.bytes.size());
    EXPECT_FALSE(length.cut) << c.name;
    EXPECT_GE(length.held_seconds, c.held_least) << c.name;
    EXPECT_LE(length.held_seconds, c.held_most) << c.name;
  }
  // Where bytes came or went, the platform decoder is handed the file without the stretch
  // from the packet before the damage to the next packet found: the packets after it stand
  // whole on the grid again, and a walk through them loses no place. Damage in the bytes' own
  // place (zeros, bits flipped) keeps the grid, and the file is read as it is.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool resumed;
  } streams[] = {
      {"wma with 16 KiB missing", Missing(wma, 16384), true},
      {"video with 16 KiB missing", Missing(wmv, 16384), true},
      {"wma with 64 KiB written twice", Written(wma, 65536), true},
      {"video with 4 KiB written twice", Written(wmv, 4096), true},
      {"video with 16 KiB of zeros", Zeroed(wmv, 16384), false},
      {"wma with 2,000 bytes of bits flipped", Flipped(wma, 2000), false},
      {"wma", wma, false},
  };
  for (const auto& c : streams) {
    const decodekit::ContainerLength length = Measure(c.bytes, c.bytes.size());
    ASSERT_EQ(!length.resumed.empty(), c.resumed) << c.name;
    if (!c.resumed) continue;
    std::vector<std::uint8_t> stream;
    for (const decodekit::StreamPiece& piece : length.resumed) {
      ASSERT_TRUE(piece.bytes.empty() && piece.from < piece.to && piece.to <= c.bytes.size());
      stream.insert(stream.end(), c.bytes.begin() + std::ptrdiff_t(piece.from),
                    c.bytes.begin() + std::ptrdiff_t(piece.to));
    }
    EXPECT_LT(stream.size(), c.bytes.size()) << c.name;
    EXPECT_TRUE(Measure(stream, stream.size()).resumed.empty()) << c.name;
  }
}

namespace {

std::uint64_t Little(const std::vector<std::uint8_t>& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[at + std::size_t(i)];
  return value;
}

// An ASF file whose payloads' data may not be read: a read that reaches past a payload's head
// (its stream, object fields, replicated data and length) fails the test and gets nothing. The
// payloads are found by a walk through each packet of the file properties' size, as far as
// the bytes go.
class PacketDataUnread : public RangesUnread {
 public:
  explicit PacketDataUnread(const std::vector<std::uint8_t>& bytes) : RangesUnread(bytes) {
    static const std::uint8_t kFileProperties[4] = {0xA1, 0xDC, 0xAB, 0x8C};
    const std::size_t header = std::size_t(Little(bytes_, 16, 8));
    const auto header_end = bytes_.begin() + std::ptrdiff_t(header);
    const auto properties = std::search(bytes_.begin(), header_end, std::begin(kFileProperties),
                                        std::end(kFileProperties));
    if (properties == header_end) return;
    const std::size_t body = std::size_t(properties - bytes_.begin()) + 24;
    const std::size_t packet_size = std::size_t(Little(bytes_, body + 68, 4));
    static constexpr int kWidths[4] = {0, 1, 2, 4};
    for (std::size_t packet = header + 50; packet + packet_size <= bytes_.size();
         packet += packet_size) {
      std::size_t at = packet;
      if (bytes_[at] & 0x80) at += 1 + (bytes_[at] & 0x0F);
      const std::uint8_t length_flags = bytes_[at], property_flags = bytes_[at + 1];
      at += 2;
      const auto field = [&](int type) {
        const int width = kWidths[type & 3];
        const std::uint64_t value = width ? Little(bytes_, at, width) : 0;
        at += std::size_t(width);
        return value;
      };
      const std::uint64_t packet_length = field(length_flags >> 5);
      field(length_flags >> 1);
      const std::uint64_t padding = field(length_flags >> 3);
      at += 6;  // the send time and the duration
      const std::size_t used = std::size_t((length_flags >> 5 & 3) ? packet_length : packet_size);
      const std::size_t end = packet + used - std::size_t(padding);
      const bool several = length_flags & 1;
      const int count = several ? bytes_[at] & 0x3F : 1;
      const int length_type = several ? bytes_[at] >> 6 : 0;
      at += several ? 1 : 0;
      for (int i = 0; i < count && at < end; ++i) {
        ++at;                                       // the stream number
        field(property_flags >> 4);                 // the media object's number
        field(property_flags >> 2);                 // the offset into it, or its time
        at += std::size_t(field(property_flags));  // the replicated data
        const std::size_t length = several ? std::size_t(field(length_type)) : end - at;
        unread_.emplace_back(at, at + length);
        at += length;
      }
    }
  }
};

}  // namespace

// The measure reads an ASF file's header objects, and each packet's fields and its payloads'
// heads, where it needs them; never a payload's data, nor the index after the packets: a
// video's pictures cost no memory, whatever the packets' size, and a video larger than the
// memory the decode may take is measured all the same.
TEST_F(ContainerLength, AnAsfPayloadsDataIsNeverRead) {
  const std::vector<std::uint8_t> wma = MadeAsf(dir_, kWma);
  const std::vector<std::uint8_t> wmv = MadeAsf(dir_, kWmv);
  const AsfForm large = {"large packets.wmv",
                         kPictures + kTone +
                             QStringList{"-c:v", "wmv2", "-c:a", "wmav2", "-packet_size", "65536"}};
  const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
      {"wma", wma},
      {"video", wmv},
      {"video cut at half", std::vector<std::uint8_t>(wmv.begin(), wmv.begin() + std::ptrdiff_t(wmv.size() / 2))},
      {"video in packets of 64 KiB", MadeAsf(dir_, large)},
  };
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    const PacketDataUnread source(file);
    ASSERT_TRUE(source.HasPayloads());
    const decodekit::ContainerLength read = decodekit::MeasureContainer(source);
    const decodekit::ContainerLength whole = Measure(file, file.size());
    EXPECT_TRUE(read.cut ? read.whole_seconds > 14.9 : read.held_seconds > 14.9);
    EXPECT_EQ(read.held_seconds, whole.held_seconds);
    EXPECT_EQ(read.whole_seconds, whole.whole_seconds);
    EXPECT_EQ(read.cut, whole.cut);
  }
  decodekit::DecodedAudio out;
  out.memory_budget_bytes = double(wmv.size()) / 4;
  decodekit::DecoderTable().Load(&out, dir_.filePath(kWmv.name).toStdString());
  EXPECT_FALSE(out.rejected) << out.rejection;
  EXPECT_FALSE(out.out_of_memory);
  EXPECT_GE(out.held_seconds, 14.9);
  EXPECT_FALSE(out.held_cut);
}

namespace {

// 8 s of a tone in a transport stream, or the two halves of it written apart, the second's
// times from shift_seconds after the first's end on, joined as a stream with a break inserted.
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
// counted. A damaged clock reference is no damage to the sound.
TEST_F(ContainerLength, ATransportStreamIsHeldAtWhatItsPesTimesCover) {
  const auto made = [this](const QString& name, const QStringList& arguments) {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(RunEncoder("ffmpeg",
                           QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=8"} +
                               arguments + QStringList{path}))
        << name.toStdString();
    return ReadBytes(path);
  };
  const auto joined = [&](const TsForm& form, double shift_seconds) {
    const QString name = QString("%1 shifted %2").arg(form.name).arg(shift_seconds);
    std::vector<std::uint8_t> bytes =
        made("first " + name, QStringList{"-t", "4"} + form.codec + QStringList{"-f", "mpegts"});
    const std::vector<std::uint8_t> second = made(
        "second " + name,
        QStringList{"-ss", "4"} + form.codec +
            QStringList{"-output_ts_offset", QString::number(4 + shift_seconds), "-f", "mpegts"});
    bytes.insert(bytes.end(), second.begin(), second.end());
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

// Ogg pages lost, damaged or written twice in the middle: the granule positions of the pages
// around them still count every sample, so the file is held whole for the decoder's output,
// which leaves the lost pages out, to be held against.
TEST_F(ContainerLength, AnOggSpeexFileDamagedInItsMiddleIsHeldAtWhatItsGranulesCount) {
  const Writer speex = {
      "damaged.spx", {"-ac", "1", "-ar", "16000", "-c:a", "libspeex"}, 7.9, false};
  const std::vector<std::uint8_t> bytes = Make(speex);
  ASSERT_GT(bytes.size(), 20000u);
  const auto half = std::ptrdiff_t(bytes.size() / 2);
  std::vector<std::uint8_t> missing = bytes;
  missing.erase(missing.begin() + half, missing.begin() + half + 4096);
  std::vector<std::uint8_t> flipped = bytes;
  flipped[std::size_t(half)] ^= 0x10;
  std::vector<std::uint8_t> twice = bytes;
  twice.insert(twice.begin() + half, bytes.begin() + half - 4096, bytes.begin() + half);
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"4 KiB missing at half", missing},
      {"one bit flipped at half", flipped},
      {"4 KiB at half written twice", twice},
  };
  for (const auto& [name, damaged] : cases) {
    const decodekit::ContainerLength length = Measure(damaged, damaged.size());
    EXPECT_FALSE(length.cut) << name;
    EXPECT_NEAR(length.held_seconds, 8.0, kLastFrame) << name;
  }
}

// One bit flipped in an MP4's FLAC frame: the frame's checksums name it, the platform decoder
// drops it, and the file is held at every frame, the last too, with the first damaged frame's
// time; each frame that fails is named with its time and length, a frame of 4,608 samples.
// Frames of another codec, or undamaged, name none.
TEST_F(ContainerLength, AnMp4FlacFrameThatFailsItsChecksumIsNamedWhereItLies) {
  const QStringList flac_codec = {"-ac", "2", "-c:a", "flac", "-strict", "-2"};
  const Writer flac = {"flac.mp4", flac_codec, 7.9, false};
  const Writer fragmented = {"fragmented flac.mp4",
                             flac_codec + QStringList{"-movflags", "frag_keyframe+empty_moov"}, 7.9, false};
  const Writer aac = {"aac.m4a", {"-ac", "2", "-c:a", "aac"}, 7.8, false};
  const Writer alac = {"alac.m4a", {"-ac", "2", "-c:a", "alac"}, 7.9, false};
  // One bit in the middle of the media data box that holds the file's middle byte, or of the
  // first after it; or at another fraction of it.
  const auto flipped = [](std::vector<std::uint8_t> bytes, double fraction = 0.5) {
    for (std::size_t at = 0; bytes.size() - at >= 8;) {
      std::size_t size = 0;
      for (int i = 0; i < 4; ++i) size = size << 8 | bytes[at + std::size_t(i)];
      if (size < 8 || size > bytes.size() - at) break;
      if (at + size > bytes.size() / 2 && std::memcmp(&bytes[at + 4], "mdat", 4) == 0) {
        bytes[at + 8 + std::size_t(double(size - 8) * fraction)] ^= 0x08;
        return bytes;
      }
      at += size;
    }
    return std::vector<std::uint8_t>();
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    double damaged_from;  // -1: none named
    double damaged_later = -1;  // a second frame's time, where another is flipped
  };
  const std::vector<std::uint8_t> flac_bytes = Make(flac);
  const std::vector<std::uint8_t> fragmented_bytes = Make(fragmented);
  const Case cases[] = {
      {"flac.mp4", flac_bytes, -1},
      {"flac.mp4 with one bit flipped", flipped(flac_bytes), 4.0},
      {"flac.mp4 with bits flipped in two frames", flipped(flipped(flac_bytes), 0.75), 4.0, 6.0},
      {"fragmented flac.mp4", fragmented_bytes, -1},
      {"fragmented flac.mp4 with one bit flipped", flipped(fragmented_bytes), 4.0},
      {"aac.m4a with one bit flipped", flipped(Make(aac)), -1},
      {"alac.m4a with one bit flipped", flipped(Make(alac)), -1},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    const decodekit::ContainerLength length = Measure(c.bytes, c.bytes.size());
    EXPECT_FALSE(length.cut) << c.name;
    if (c.damaged_from < 0) {
      EXPECT_EQ(length.missing_from_seconds, -1) << c.name;
      continue;
    }
    EXPECT_NEAR(length.missing_from_seconds, c.damaged_from, 1.0) << c.name;
    EXPECT_NEAR(length.held_seconds, 8.0, 1e-3) << c.name;
    std::vector<double> times;
    for (const auto& [at, seconds] : length.dropped_seconds) {
      times.push_back(at);
      EXPECT_NEAR(seconds, 0.1, 0.01) << c.name;
    }
    ASSERT_FALSE(times.empty()) << c.name;
    EXPECT_EQ(times.front(), length.missing_from_seconds) << c.name;
    if (c.damaged_later < 0) {
      EXPECT_EQ(times.size(), 1u) << c.name;
    } else {
      ASSERT_EQ(times.size(), 2u) << c.name;
      EXPECT_NEAR(times[1], c.damaged_later, 1.0) << c.name;
    }
  }
}
