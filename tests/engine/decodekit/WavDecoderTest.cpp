// Our own WAV reader on hand-made headers: every declared size is checked against the bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/AudioFixtures.h"
#include "engine/decodekit/WavDecoder.h"

using audiofixtures::Wav16Bytes;

namespace {

void PutU32At(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
void PutU16At(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}

// Offsets in the canonical 44-byte header that Wav16Bytes writes.
constexpr std::size_t kChannelsAt = 22, kRateAt = 24, kBlockAlignAt = 32, kBitsAt = 34,
                      kFormatSizeAt = 16, kDataSizeAt = 40;

std::vector<std::uint8_t> TenStereoFrames() {
  std::vector<std::int16_t> samples(20);
  for (int i = 0; i < 20; ++i) samples[i] = std::int16_t(i * 1000 - 10000);
  return Wav16Bytes(44100, 2, samples);
}

}  // namespace

TEST(WavDecoder, HeadersAreCheckedAgainstTheBytes) {
  struct Case {
    const char* name;
    void (*mutate)(std::vector<std::uint8_t>&);
    int frames;  // -1: must fail
  };
  const Case cases[] = {
      {"intact", [](std::vector<std::uint8_t>&) {}, 10},
      {"zero sample rate", [](std::vector<std::uint8_t>& b) { PutU32At(b, kRateAt, 0); }, -1},
      {"zero channels", [](std::vector<std::uint8_t>& b) { PutU16At(b, kChannelsAt, 0); }, -1},
      {"65535 channels",
       [](std::vector<std::uint8_t>& b) {
         PutU16At(b, kChannelsAt, 65535);
         PutU16At(b, kBlockAlignAt, 0xFFFE);
       },
       -1},
      {"block align disagrees", [](std::vector<std::uint8_t>& b) { PutU16At(b, kBlockAlignAt, 3); },
       -1},
      {"12-bit samples", [](std::vector<std::uint8_t>& b) { PutU16At(b, kBitsAt, 12); }, -1},
      {"format chunk larger than the file",
       [](std::vector<std::uint8_t>& b) { PutU32At(b, kFormatSizeAt, 0x7FFFFFF0); }, -1},
      {"data chunk claims 4 GB",
       [](std::vector<std::uint8_t>& b) { PutU32At(b, kDataSizeAt, 0xFFFFFFF0); }, 10},
      {"last frame cut short", [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 3); }, 9},
      {"no data chunk", [](std::vector<std::uint8_t>& b) { b.resize(36); }, -1},
      {"not RIFF", [](std::vector<std::uint8_t>& b) { std::memcpy(b.data(), "RIFX", 4); }, -1},
      {"odd-sized chunk before the format",
       [](std::vector<std::uint8_t>& b) {
         const std::uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
         b.insert(b.begin() + 12, std::begin(list), std::end(list));
       },
       10},
  };
  decodekit::WavDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = TenStereoFrames();
    c.mutate(bytes);
    decodekit::DecodedAudio out;
    if (c.frames < 0) {
      EXPECT_THROW(decoder.Decode(bytes.data(), bytes.size(), out), std::runtime_error);
      continue;
    }
    ASSERT_NO_THROW(decoder.Decode(bytes.data(), bytes.size(), out));
    EXPECT_EQ(out.channel_count, 2);
    EXPECT_EQ(out.sample_rate, 44100);
    ASSERT_EQ(out.samples.size(), std::size_t(c.frames) * 2);
    EXPECT_FLOAT_EQ(out.samples[0], -10000 / 32768.0f);
    EXPECT_FLOAT_EQ(out.samples[1], -9000 / 32768.0f);
  }
}

TEST(WavDecoder, SampleEncodings) {
  struct Case {
    int format_tag;
    int bits;
    std::vector<std::uint8_t> sample;  // one mono sample's bytes
    float expected;
  };
  const Case cases[] = {
      {1, 8, {0x00}, -1.0f},
      {1, 8, {0xC0}, 0.5f},
      {1, 24, {0x00, 0x00, 0xC0}, -0.5f},
      {1, 32, {0x00, 0x00, 0x00, 0x40}, 0.5f},
      {3, 32, {0x00, 0x00, 0x00, 0xBF}, -0.5f},
      {3, 64, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}, 0.5f},
      {0xFFFE, 24, {0x00, 0x00, 0x40}, 0.5f},  // extensible, PCM sub-format
  };
  decodekit::WavDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format_tag) + "/" + std::to_string(c.bits));
    const bool extensible = c.format_tag == 0xFFFE;
    const std::uint32_t fmt_size = extensible ? 40 : 16;
    std::vector<std::uint8_t> b(12 + 8 + fmt_size + 8, 0);
    std::memcpy(&b[0], "RIFF", 4);
    std::memcpy(&b[8], "WAVEfmt ", 8);
    PutU32At(b, 16, fmt_size);
    PutU16At(b, 20, std::uint16_t(c.format_tag));
    PutU16At(b, 22, 1);
    PutU32At(b, 24, 8000);
    PutU16At(b, 32, std::uint16_t(c.bits / 8));
    PutU16At(b, 34, std::uint16_t(c.bits));
    if (extensible) PutU16At(b, 20 + 24, 1);
    std::memcpy(&b[20 + fmt_size], "data", 4);
    PutU32At(b, 24 + fmt_size, std::uint32_t(c.sample.size()));
    b.insert(b.end(), c.sample.begin(), c.sample.end());
    decodekit::DecodedAudio out;
    ASSERT_NO_THROW(decoder.Decode(b.data(), b.size(), out));
    ASSERT_EQ(out.samples.size(), 1u);
    EXPECT_FLOAT_EQ(out.samples[0], c.expected);
  }
}

// A data size its writer could not know (0, 4 GiB, or the placeholder of a writer to a pipe
// where the file ends before it) is read to the end of the file and announces no length; any
// other size announces its frames, so that a file cut short of them is told as cut.
TEST(WavDecoder, SizesAWriterCouldNotKnowAnnounceNothing) {
  struct Case {
    const char* name;
    std::uint32_t data_size;
    std::int64_t announced;
  };
  const Case cases[] = {
      {"its own size", 40, 10},
      {"a size past the end", 80, 20},
      {"0", 0, -1},
      {"a stream writer's placeholder", 0x7FFFF000, -1},
      {"a frame short of that placeholder", 0x7FFFEFFC, 0x7FFFEFFC / 4},
      {"4 GiB", 0xFFFFFFFF, -1},
  };
  decodekit::WavDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = TenStereoFrames();
    PutU32At(bytes, kDataSizeAt, c.data_size);
    decodekit::DecodedAudio out;
    ASSERT_NO_THROW(decoder.Decode(bytes.data(), bytes.size(), out));
    EXPECT_EQ(out.samples.size(), 20u);
    EXPECT_EQ(out.announced_frames, c.announced);
  }
}

// Every data chunk's audio is audio the file holds. A data chunk whose size of 0 was written
// (whole chunks follow it) holds none, and a data chunk among those chunks is read; one after
// the audio read is left out, and said to be. A size of 0 with no whole chunks after it was
// never written: the audio runs to the end.
TEST(WavDecoder, EveryDataChunkIsAudioTheFileHolds) {
  constexpr int kRate = 8000;
  const auto chunk = [](const char* id, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> b(8);
    std::memcpy(b.data(), id, 4);
    PutU32At(b, 4, std::uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
    return b;
  };
  // A mono 16-bit signal of the given seconds, as a data chunk's body.
  const auto audio = [](double seconds) {
    const std::vector<std::uint8_t> wav =
        Wav16Bytes(kRate, 1, std::vector<std::int16_t>(std::size_t(seconds * kRate), 1000));
    return std::vector<std::uint8_t>(wav.begin() + 44, wav.end());
  };
  const std::vector<std::uint8_t> header = Wav16Bytes(kRate, 1, {});
  const auto wav = [&](std::initializer_list<std::vector<std::uint8_t>> chunks) {
    std::vector<std::uint8_t> b(header.begin(), header.begin() + 36);  // RIFF, WAVE, fmt
    for (const auto& c : chunks) b.insert(b.end(), c.begin(), c.end());
    PutU32At(b, 4, std::uint32_t(b.size() - 8));
    return b;
  };
  const std::vector<std::uint8_t> list = chunk("LIST", {'I', 'N', 'F', 'O'});
  std::vector<std::uint8_t> unwritten = chunk("data", audio(3));
  PutU32At(unwritten, 4, 0);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    double read;         // seconds
    double passed_over;  // seconds said to be left out
  };
  const Case cases[] = {
      {"one data chunk of 3 s", wav({chunk("data", audio(3))}), 3, 0},
      {"an empty data chunk, then one of 3 s", wav({chunk("data", {}), chunk("data", audio(3))}), 3, 0},
      {"an empty data chunk, a LIST chunk, then one of 3 s",
       wav({chunk("data", {}), list, chunk("data", audio(3))}), 3, 0},
      {"a data chunk of 3 s, then another of 2 s",
       wav({chunk("data", audio(3)), chunk("data", audio(2))}), 3, 2},
      {"a data chunk of 3 s, then another of 50 ms",
       wav({chunk("data", audio(3)), chunk("data", audio(0.05))}), 3, 0},
      {"a data chunk of 3 s whose size of 0 was never written", wav({unwritten}), 3, 0},
  };
  decodekit::WavDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    decodekit::DecodedAudio out;
    try {
      decoder.Decode(c.bytes.data(), c.bytes.size(), out);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    EXPECT_EQ(out.samples.size(), std::size_t(c.read * kRate));
    EXPECT_NEAR(out.passed_over_seconds, c.passed_over, 1e-6);
  }
}
