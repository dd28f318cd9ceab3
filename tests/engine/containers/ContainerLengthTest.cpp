// What Matroska, WebM, ASF, transport stream and Ogg files made by real writers say they hold:
// a whole file is held at no more than it decodes to and is never called cut; every cut of it
// is called cut, with the whole its header names; and no damaged byte makes a read past it.
#include "ContainerLengthFixture.h"

#include <random>
#include <string>

#include "common/UnfinishedDownloads.h"
#include "engine/audiodata/DecodedAudio.h"
#include "engine/decodekit/DecoderTable.h"

using namespace container_length;

namespace {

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

// A copy rounds a file up to its file system's cluster with zeros from where the file ended,
// however many, after the tags a tagger put there or none: no cut, where a download's zeros
// would begin at a piece boundary.
TEST_F(ContainerLength, ACopysZerosToItsClusterAreNoCut) {
  const std::string id3 = "TAG" + std::string("A song").append(119, ' ');
  const std::pair<const char*, std::string> tags[] = {{"untagged", ""},
                                                      {"APEv2 and ID3v1", ApeTag() + id3}};
  for (const Writer& w : kWriters) {
    for (const auto& [tag_name, tag] : tags) {
      const std::vector<std::uint8_t> bytes = Appended(Make(w), tag);
      ASSERT_NE(bytes.size() % testfiles::kPieceBytes, 0u) << w.name << ", " << tag_name;
      for (const std::size_t block : {std::size_t(32768), std::size_t(65536)}) {
        SCOPED_TRACE(std::string(w.name) + ", " + tag_name + ", rounded up to " +
                     std::to_string(block));
        const std::vector<std::uint8_t> copy =
            Appended(bytes, std::string(testfiles::ZerosToABlock(bytes.size(), block), '\0'));
        const decodekit::ContainerLength length = Measure(copy, copy.size());
        EXPECT_FALSE(length.cut);
        EXPECT_GE(length.held_seconds, w.held_at_least);
      }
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

// Damage at half that the walk cannot follow: it goes on at the next cluster, or past the
// copy of a range written twice, and the file is held at what its blocks cover from the first
// to the last (a range written twice once), whether or not it has a Duration.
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
      // A copy is left out and nothing else: the stream is the file as it was, and the damage
      // is told with what the copy held.
      if (std::string(damage) == "a range written twice") {
        EXPECT_TRUE(stream == bytes) << w.name;
        EXPECT_TRUE(length.shifted) << w.name;
        EXPECT_GT(length.twice_passed_seconds, 0) << w.name;
        EXPECT_LT(length.twice_passed_seconds, 4.0) << w.name;
      }
    }
  }
}

// A run written twice inside a video's keyframe, larger than the copy: the keyframe's size names
// an end the copy moved, and the bytes there repeat none before them. The copy is left out all
// the same, as where it reaches past the keyframe's end, and nothing else.
TEST_F(ContainerLength, ARunWrittenTwiceInsideAKeyframeIsLeftOut) {
  // Noise still over the pictures: a keyframe of about 90 KB every 2 s, small frames between.
  const Writer h264 = {"h264 opus.mkv",
                       {"-f", "lavfi", "-i", "testsrc=d=8:s=320x240:r=25", "-vf", "noise=alls=20",
                        "-map", "0:a", "-map", "1:v", "-g", "50", "-ac", "2", "-c:a", "libopus",
                        "-c:v", "libx264", "-qp", "20"},
                       7.9,
                       true};
  const std::vector<std::uint8_t> whole = Make(h264);
  std::vector<std::uint8_t> streamed = whole;
  testfiles::LeaveClusterSizesUnknown(streamed);
  // Clusters closed at a kilobyte: a keyframe ends its own, and the walk loses its place
  // among the segment's children.
  Writer apart = h264;
  apart.name = "h264 opus in small clusters.mkv";
  apart.arguments += QStringList{"-cluster_size_limit", "1000"};
  const std::vector<std::uint8_t> small_clusters = Make(apart);
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
    std::size_t count;
    double ends_at;  // where in the keyframe the copy ends
  };
  const Case cases[] = {
      {"16 KiB ending at its middle", whole, 16 * 1024, 0.5},
      {"4 KiB ending at a quarter", whole, 4 * 1024, 0.25},
      {"16 KiB ending at its middle, clusters of unknown size", streamed, 16 * 1024, 0.5},
      {"16 KiB ending at its middle, the last block of its cluster", small_clusters, 16 * 1024,
       0.5},
      {"48 KiB, reaching past its end", whole, 48 * 1024, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [body, size] = testfiles::BlockOfAtLeast(c.bytes, c.bytes.size() / 3, 32 * 1024);
    ASSERT_GT(size, 0u) << "no keyframe";
    const std::size_t at = body + std::size_t(double(size) * c.ends_at);
    std::vector<std::uint8_t> damaged = c.bytes;
    damaged.insert(damaged.begin() + std::ptrdiff_t(at),
                   c.bytes.begin() + std::ptrdiff_t(at - c.count),
                   c.bytes.begin() + std::ptrdiff_t(at));
    const decodekit::ContainerLength length = Measure(damaged, damaged.size());
    EXPECT_FALSE(length.cut);
    EXPECT_TRUE(length.shifted);
    EXPECT_GE(length.held_seconds, h264.held_at_least);
    EXPECT_LE(length.held_seconds, 8.0 + kLastFrame);
    EXPECT_GT(length.twice_passed_seconds, 0);
    EXPECT_LT(length.twice_passed_seconds, 1.0);
    std::vector<std::uint8_t> stream;
    for (const decodekit::StreamPiece& piece : length.resumed) {
      ASSERT_TRUE(piece.bytes.empty() && piece.from < piece.to && piece.to <= damaged.size());
      stream.insert(stream.end(), damaged.begin() + std::ptrdiff_t(piece.from),
                    damaged.begin() + std::ptrdiff_t(piece.to));
    }
    EXPECT_TRUE(stream == c.bytes) << stream.size() << " bytes read on with, of " << c.bytes.size();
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
