// Damage in the middle of files whose frames count or check themselves: an Ogg Speex file's
// granules still count every sample, and an MP4's FLAC frame that fails its checksum is named
// where it lies.
#include "ContainerLengthFixture.h"

#include "engine/audiodata/DecodedAudio.h"
#include "engine/decodekit/DecoderTable.h"

using namespace container_length;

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

namespace {

// Of an Ogg file, where the page at or before `at` begins, and where the first after it does.
std::size_t PageBefore(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  while (at > 0 && std::memcmp(bytes.data() + at, "OggS", 4) != 0) --at;
  return at;
}
std::size_t PageAfter(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  for (++at; at + 27 <= bytes.size(); ++at)
    if (std::memcmp(bytes.data() + at, "OggS", 4) == 0) return at;
  return bytes.size();
}
std::int64_t Granule(const std::vector<std::uint8_t>& bytes, std::size_t page) {
  std::int64_t granule = 0;
  for (int i = 7; i >= 0; --i) granule = granule << 8 | bytes[page + 6 + std::size_t(i)];
  return granule;
}

}  // namespace

// A download's piece never written cuts into a page: its packets before the zeros are whole,
// and kept at their time, and so are those after the zeros that took the next page's header,
// where every packet is of one size; a page damaged otherwise is known whole by its checksum
// only.
TEST_F(ContainerLength, AnOggSpeexPageCutIntoByZerosKeepsItsPacketsBeforeThem) {
  const Writer speex = {
      "cut into.spx", {"-ac", "1", "-ar", "16000", "-c:a", "libspeex"}, 7.9, false};
  const std::vector<std::uint8_t> bytes = Make(speex);
  ASSERT_GT(bytes.size(), 20000u);
  constexpr double kRate = 16000;
  constexpr double kPacketSeconds = 320 / kRate;
  // Into the middle of the page that holds the file's half, to past the next page's header.
  const std::size_t page = PageBefore(bytes, bytes.size() / 2);
  const std::size_t next = PageAfter(bytes, page);
  const std::size_t from = (page + next) / 2;
  const std::size_t after = PageAfter(bytes, next + 64);
  ASSERT_LT(after, bytes.size());
  const std::size_t packet_bytes = bytes[page + 27];  // each the same, of a constant bit rate
  ASSERT_LT(packet_bytes, 255u);
  const double page_begins = double(Granule(bytes, PageBefore(bytes, page - 1))) / kRate;
  const double share_kept = double(from - page) / double(next - page);
  const double page_seconds = double(Granule(bytes, page)) / kRate - page_begins;
  const double after_begins = double(Granule(bytes, PageBefore(bytes, after - 1))) / kRate;
  struct Case {
    const char* name;
    std::uint8_t fill;  // of the bytes from..to: 0 zeros, else each flipped by it
    std::size_t to;
    double lost_from;          // in seconds from the damaged page's start
    double lost_before_after;  // kept before the whole page after the damage
  };
  const Case cases[] = {
      {"zeros from inside a page into the next", 0, after - 16, share_kept * page_seconds, 0},
      {"zeros to three packets and a part before a page", 0, after - 3 * packet_bytes - 10,
       share_kept * page_seconds, 3 * kPacketSeconds},
      {"bits flipped from inside a page", 0x10, after - 3 * packet_bytes - 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> damaged = bytes;
    for (std::size_t i = from; i < c.to; ++i)
      damaged[i] = c.fill == 0 ? 0 : std::uint8_t(damaged[i] ^ c.fill);
    const decodekit::ContainerLength length = Measure(damaged, damaged.size());
    EXPECT_FALSE(length.cut);
    EXPECT_NEAR(length.held_seconds, 8.0, kLastFrame);
    ASSERT_EQ(length.dropped_seconds.size(), 1u);
    const auto [at, seconds] = length.dropped_seconds.front();
    // Within a packet of 20 ms, less the encoder's delay the first page's granule leaves out.
    EXPECT_NEAR(at - page_begins, c.lost_from, 0.03);
    EXPECT_NEAR(length.missing_from_seconds, at, 1e-6);
    // To the packets kept, or the whole page after the damage, whose granule positions say
    // where they begin.
    EXPECT_NEAR(at + seconds, after_begins - c.lost_before_after, 1e-6);
    EXPECT_FALSE(length.resumed.empty());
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
