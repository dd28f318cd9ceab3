// Our own WAV reader on hand-made headers: every declared size is checked against the bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/engine/AudioFixtures.h"
#include "engine/decodekit/DecoderTable.h"
#include "engine/decodekit/WavDecoder.h"

using audiofixtures::Wav16Bytes;

namespace {

void PutU32At(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
std::uint32_t U32Of(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24);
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
      // G.711: u-law and A-law codes at either end of their range, and their smallest steps.
      {7, 8, {0x00}, -32124 / 32768.0f},
      {7, 8, {0x80}, 32124 / 32768.0f},
      {7, 8, {0xFF}, 0.0f},
      {7, 8, {0x7E}, -8 / 32768.0f},
      {7, 8, {0x9C}, 9852 / 32768.0f},
      {6, 8, {0xAA}, 32256 / 32768.0f},
      {6, 8, {0x2A}, -32256 / 32768.0f},
      {6, 8, {0xD5}, 8 / 32768.0f},
      {6, 8, {0x55}, -8 / 32768.0f},
      {6, 8, {0xC0}, 344 / 32768.0f},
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
  const auto wav_of = [](std::vector<std::uint8_t> b, std::initializer_list<std::vector<std::uint8_t>> chunks) {
    for (const auto& c : chunks) b.insert(b.end(), c.begin(), c.end());
    PutU32At(b, 4, std::uint32_t(b.size() - 8));
    return b;
  };
  const std::vector<std::uint8_t> pcm_head(header.begin(), header.begin() + 36);  // RIFF, WAVE, fmt
  const auto wav = [&](std::initializer_list<std::vector<std::uint8_t>> chunks) { return wav_of(pcm_head, chunks); };
  // The same at another rate, and in u-law, a byte a sample.
  std::vector<std::uint8_t> other_rate_head = pcm_head;
  PutU32At(other_rate_head, 24, 2 * kRate);
  PutU32At(other_rate_head, 28, 4 * kRate);
  std::vector<std::uint8_t> ulaw_head = pcm_head;
  PutU16At(ulaw_head, 20, 7);
  PutU32At(ulaw_head, 28, kRate);
  PutU16At(ulaw_head, 32, 1);
  PutU16At(ulaw_head, 34, 8);
  const auto ulaw_audio = [](double seconds) { return std::vector<std::uint8_t>(std::size_t(std::llround(seconds * kRate)), 0x9C); };
  // Two files joined, as `cat` joins them: the second's RIFF header after the first's data.
  const auto joined = [](std::vector<std::uint8_t> first, const std::vector<std::uint8_t>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  // 3 s of samples after a header whose RIFF and data sizes say 1 s: a recorder that died.
  std::vector<std::uint8_t> died = wav({chunk("data", audio(3))});
  PutU32At(died, 40, 2 * kRate);
  PutU32At(died, 4, 36 + 2 * kRate);
  // The same in u-law, whose samples past the sizes open with four letters and what would
  // be a size far past the end: quiet u-law codes are letters.
  std::vector<std::uint8_t> ulaw_died = wav_of(ulaw_head, {chunk("data", ulaw_audio(3))});
  PutU32At(ulaw_died, 40, kRate);
  PutU32At(ulaw_died, 4, 36 + kRate);
  const std::uint8_t letters[8] = {'G', 'S', 'a', 'i', 0xD7, 0xCD, 0xCD, 0xCD};
  std::copy(std::begin(letters), std::end(letters), ulaw_died.begin() + 44 + kRate);
  const std::vector<std::uint8_t> not_chunks = audio(2);  // 2 s of samples, no chunk header
  const std::vector<std::uint8_t> list_after = chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 2, 0, 0, 0, 'x', 0});
  const std::vector<std::uint8_t> list = chunk("LIST", {'I', 'N', 'F', 'O'});
  std::vector<std::uint8_t> unwritten = chunk("data", audio(3));
  PutU32At(unwritten, 4, 0);
  // Chunks of an odd size whose writer left their pad byte out; a chunk of text after them.
  const auto unpadded = [](std::vector<std::uint8_t> c) {
    if (U32Of(c, 4) & 1) c.pop_back();
    return c;
  };
  const auto text = [](std::size_t bytes) {
    std::vector<std::uint8_t> b(bytes);
    for (std::size_t i = 0; i < bytes; ++i) b[i] = std::uint8_t("<take>1</take>\n"[i % 15]);
    return b;
  };
  const std::vector<std::uint8_t> odd_list = chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 1, 0, 0, 0, 'x'});
  // A chunk after the audio of a name writers use for no chunk we know, cut short by the end
  // of the file that the RIFF size says holds it.
  std::vector<std::uint8_t> cut_in_chunk = wav({chunk("data", audio(3)), chunk("elm1", text(60000))});
  cut_in_chunk.resize(cut_in_chunk.size() - 57000);
  // A raw ID3v2 tag after the last chunk, of 600 KB: a picture's bytes, which are no samples.
  std::vector<std::uint8_t> id3_tag = {'I', 'D', '3', 4, 0, 0, 0, 0x25, 0x40, 0};  // 600 KB after its header
  for (std::size_t i = 0; i < 600 * 1024; ++i) id3_tag.push_back(std::uint8_t(i * 7919 >> 3));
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
      {"u-law: data chunks of 2, 4 and 2 s",
       wav_of(ulaw_head, {chunk("data", ulaw_audio(2)), chunk("data", ulaw_audio(4)), chunk("data", ulaw_audio(2))}), 2, 6},
      {"u-law, mono, an odd number of samples with its pad byte", wav_of(ulaw_head, {chunk("data", ulaw_audio(3.000125))}),
       3.000125, 0},
      {"two files of 3 s joined", joined(wav({chunk("data", audio(3))}), wav({chunk("data", audio(3))})), 6, 0},
      {"two files of 3 s joined, the second with a LIST chunk first",
       joined(wav({chunk("data", audio(3))}), wav({list, chunk("data", audio(3))})), 6, 0},
      {"a file of 3 s, then one of 2 s at another rate", joined(wav({chunk("data", audio(3))}), wav_of(other_rate_head, {chunk("data", audio(2))})),
       3, 1},
      {"sizes that say 1 s, with 3 s of samples after them", died, 3, 0},
      {"u-law: sizes that say 1 s, with 3 s of samples after them that open with letters", ulaw_died, 3, 0},
      {"a data chunk of 3 s, a LIST chunk, then 2 s of samples that are no chunk",
       joined(wav({chunk("data", audio(3)), list_after}), not_chunks), 3, 2},
      {"a data chunk of 3 s, then 50 ms of samples that are no chunk",
       joined(wav({chunk("data", audio(3))}), audio(0.05)), 3, 0},
      {"a data chunk of 3 s, then 2 s of zero bytes", joined(wav({chunk("data", audio(3))}), std::vector<std::uint8_t>(2 * 2 * kRate, 0)), 3, 0},
      {"u-law: an odd number of samples without its pad byte, then a 3 KB iXML chunk",
       wav_of(ulaw_head, {unpadded(chunk("data", ulaw_audio(3.000125))), chunk("iXML", text(3 * 1024))}), 3.000125, 0},
      {"u-law: an odd number of samples without its pad byte, then a 600 KB id3 chunk",
       wav_of(ulaw_head, {unpadded(chunk("data", ulaw_audio(3.000125))), chunk("id3 ", text(600 * 1024))}), 3.000125, 0},
      {"a data chunk of 3 s, an odd LIST chunk without its pad byte, then a JUNK chunk",
       wav({chunk("data", audio(3)), unpadded(odd_list), chunk("JUNK", std::vector<std::uint8_t>(16000, 0x20))}), 3, 0},
      {"an odd LIST chunk without its pad byte before the data chunk", wav({unpadded(odd_list), chunk("data", audio(3))}), 3, 0},
      {"a data chunk of 3 s, then a chunk of another name cut short", cut_in_chunk, 3, 0},
      {"a data chunk of 3 s, then a raw ID3 tag of 600 KB", joined(wav({chunk("data", audio(3))}), id3_tag), 3, 0},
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
    EXPECT_EQ(out.samples.size(), std::size_t(std::llround(c.read * kRate)));
    EXPECT_NEAR(out.passed_over_seconds, c.passed_over, 1e-6);
    EXPECT_EQ(out.held_apart, c.passed_over > 0);
  }
}

// A WAV of a block codec that the platform decoder reads is measured from its header: every
// data chunk's whole blocks, and the blocks after its last chunk up to the first byte that
// is no block, less the last block of the part it reads (a decoder may trim it as padding). The platform decoder's output is held against it.
TEST(WavDecoder, ABlockCodecLeftToThePlatformIsMeasuredFromItsHeader) {
  constexpr int kRate = 8000;
  constexpr std::uint32_t kBlock = 256;      // IMA ADPCM, mono: 505 frames a block
  constexpr double kBlockSeconds = 505.0 / kRate;
  const auto chunk = [](const char* id, std::size_t bytes, std::uint8_t fill) {
    std::vector<std::uint8_t> b(8 + bytes, fill);
    std::memcpy(b.data(), id, 4);
    PutU32At(b, 4, std::uint32_t(bytes));
    // Each block's header: its first sample, a step index, a zero byte.
    for (std::size_t at = 8; at + kBlock <= b.size(); at += kBlock) {
      b[at + 2] = 40;
      b[at + 3] = 0;
    }
    return b;
  };
  std::vector<std::uint8_t> head(36, 0);
  std::memcpy(&head[0], "RIFF", 4);
  std::memcpy(&head[8], "WAVEfmt ", 8);
  PutU32At(head, 16, 16);
  PutU16At(head, 20, 0x11);
  PutU16At(head, 22, 1);
  PutU32At(head, 24, kRate);
  PutU32At(head, 28, 4055);
  PutU16At(head, 32, kBlock);
  PutU16At(head, 34, 4);
  const auto wav = [&](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> b = head;
    for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    PutU32At(b, 4, std::uint32_t(b.size() - 8));
    return b;
  };
  std::vector<std::uint8_t> died = wav({chunk("data", 30 * kBlock, 0x88)});
  PutU32At(died, 40, 10 * kBlock);  // its sizes say a third of what follows
  // The same with 2 KB of bytes that are no blocks after the 30 blocks, and after its sizes.
  std::vector<std::uint8_t> stray_after = wav({chunk("data", 30 * kBlock, 0x88), std::vector<std::uint8_t>(2048, 0xC7)});
  std::vector<std::uint8_t> died_stray = wav({chunk("data", 30 * kBlock, 0x88), std::vector<std::uint8_t>(2048, 0xC7)});
  PutU32At(died_stray, 40, 10 * kBlock);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    double held;  // seconds at the least
    bool apart;
    double apart_seconds;  // of the parts the platform decoder does not read, whole
  };
  const Case cases[] = {
      {"one data chunk of 30 blocks", wav({chunk("data", 30 * kBlock, 0x88)}), 29 * kBlockSeconds, false, 0},
      {"data chunks of 10 and 20 blocks", wav({chunk("data", 10 * kBlock, 0x88), chunk("data", 20 * kBlock, 0x88)}),
       29 * kBlockSeconds, true, 20 * kBlockSeconds},
      {"sizes that say 10 blocks, with 30 after them", died, 29 * kBlockSeconds, true, 20 * kBlockSeconds},
      {"one data chunk of 30 blocks, then 2 KB of bytes that are no blocks", stray_after, 29 * kBlockSeconds, false, 0},
      {"sizes that say 10 blocks, with 30 after them, then 2 KB of bytes that are no blocks", died_stray,
       29 * kBlockSeconds, true, 20 * kBlockSeconds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    decodekit::DecodedAudio out;
    decodekit::DecoderTable().Load(&out, "wav", c.bytes);
    EXPECT_FALSE(out.rejected) << out.rejection;
    EXPECT_EQ(out.channel_count, 0) << "left to the platform decoder";
    EXPECT_NEAR(out.held_seconds, c.held, 1e-9);
    EXPECT_EQ(out.held_apart, c.apart);
    EXPECT_NEAR(out.held_apart_seconds, c.apart_seconds, 1e-9);
  }
}
