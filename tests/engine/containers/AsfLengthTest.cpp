// What an ASF file made by ffmpeg says it holds: the sound its packets carry, a video's as well
// as a WMA's, past damage in its middle; and never a read of a payload's data.
#include "ContainerLengthFixture.h"

#include "engine/audiodata/DecodedAudio.h"
#include "engine/decodekit/DecoderTable.h"

using namespace container_length;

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

std::vector<std::uint8_t> Missing(std::vector<std::uint8_t> bytes, std::size_t count) {
  const auto half = bytes.begin() + std::ptrdiff_t(bytes.size() / 2);
  bytes.erase(half, half + std::ptrdiff_t(count));
  return bytes;
}

// The end of the file's packets, and whatever follows them, zeroed.
std::vector<std::uint8_t> EndZeroed(std::vector<std::uint8_t> bytes, std::size_t count) {
  std::fill(bytes.end() - std::ptrdiff_t(count), bytes.end(), std::uint8_t(0));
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
