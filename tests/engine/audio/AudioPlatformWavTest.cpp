// WAVs of an encoding our reader does not decode, as sox and ffmpeg write them, go on to the
// platform decoder: what it returns is held against what the file's header says it holds.
#include "AudioDecodingFixture.h"

using namespace audiotest;

// A WAV of an encoding our reader does not decode goes on to the platform decoder, which
// reads it: the files here are what sox writes, from the same tone. What the platform decoder
// returns is held against what the file's header says it holds.
TEST_F(AudioDecoding, AWavOfAnEncodingOfNoneOfOursGoesThroughThePlatformDecoder) {
  if (!HaveProgram("sox")) GTEST_SKIP() << "sox is not installed (scripts/install-deps.sh)";
  const auto signal = TestSignal(44100, 2, 22050);
  const QString pcm = File("tone.wav", Wav16Bytes(44100, 2, signal));
  struct Case {
    const char* encoding;
    double error;  // the largest mean error allowed, against a tone of amplitude 16384
  };
  // Compressed to four bits a sample, ADPCM errs most; the last block is padded with silence.
  const Case cases[] = {{"ima-adpcm", 1500}, {"ms-adpcm", 1500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    messages_.clear();
    const QString path = dir_.filePath(QString("tone, %1.wav").arg(c.encoding));
    ASSERT_TRUE(RunEncoder("sox", {pcm, "-e", c.encoding, path}));
    auto job = NewJob(path);
    const std::string out = Decode(job);
    EXPECT_NE(out.find("Using OS audio libs\n"), std::string::npos) << out;
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    ASSERT_EQ(job->channel_count, 2);
    ASSERT_GE(job->frame_count, 22050);
    EXPECT_LT(job->frame_count, 22050 + 1024);
    double error = 0;
    for (std::size_t i = 0; i < signal.size(); ++i)
      error += std::abs(double(job->samples[i]) - signal[i]);
    EXPECT_LT(error / double(signal.size()), c.error);

    // As an RF64 or a BW64 file it is read the same way: a ds64 chunk after the form type, and
    // the data chunk's size there.
    const std::vector<std::uint8_t> riff = ReadBytes(path);
    const auto put = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    for (const char* form : {"RF64", "BW64"}) {
      SCOPED_TRACE(form);
      std::vector<std::uint8_t> b(riff.begin(), riff.begin() + 12);
      std::memcpy(b.data(), form, 4);
      put(b, 4, 0xFFFFFFFFu, 4);
      const std::uint8_t ds64[8] = {'d', 's', '6', '4', 28, 0, 0, 0};
      b.insert(b.end(), std::begin(ds64), std::end(ds64));
      b.resize(b.size() + 28, 0);
      for (std::size_t at = 12; at + 8 <= riff.size();) {
        const std::uint32_t size = std::uint32_t(riff[at + 4] | riff[at + 5] << 8 |
                                                 riff[at + 6] << 16 | std::uint32_t(riff[at + 7]) << 24);
        const std::size_t next = std::min(riff.size(), at + 8 + size + (size & 1));
        const std::size_t here = b.size();
        b.insert(b.end(), riff.begin() + std::ptrdiff_t(at), riff.begin() + std::ptrdiff_t(next));
        if (std::memcmp(&riff[at], "data", 4) == 0) {
          put(b, here + 4, 0xFFFFFFFFu, 4);
          put(b, 28, size, 4);  // the ds64 chunk's data size, its low half
        }
        at = next;
      }
      put(b, 20, std::uint32_t(b.size() - 8), 4);
      messages_.clear();
      auto as_form = NewJob(File(QString("tone, %1, %2.wav").arg(c.encoding, form), b));
      const std::string form_out = Decode(as_form);
      EXPECT_NE(form_out.find("Using OS audio libs\n"), std::string::npos) << form_out;
      ASSERT_TRUE(as_form->audio_ready) << (messages_.empty() ? "" : messages_[0]);
      EXPECT_TRUE(messages_.empty()) << messages_[0];
      EXPECT_EQ(as_form->frame_count, job->frame_count);
    }

    // A few stray bytes after its data, 40 KB of bytes that are no blocks of its encoding (no
    // block header holds a step index or predictor of 255), or an odd LIST chunk without its
    // pad byte before it, cost it nothing and are no music.
    const std::vector<std::uint8_t> sound = ReadBytes(path);
    const std::size_t data_at = std::string(sound.begin(), sound.end()).find("data");
    ASSERT_NE(data_at, std::string::npos);
    std::vector<std::uint8_t> stray = sound, no_blocks = sound, list_before = sound;
    stray.insert(stray.end(), {0xFF, 0x3A, 0x91, 0x07, 0xEE});
    no_blocks.insert(no_blocks.end(), 40 * 1024, 0xFF);
    const std::uint8_t odd_list[13] = {'L', 'I', 'S', 'T', 5, 0, 0, 0, 'I', 'N', 'F', 'O', 'x'};
    list_before.insert(list_before.begin() + std::ptrdiff_t(data_at), std::begin(odd_list), std::end(odd_list));
    for (auto* b : {&stray, &no_blocks, &list_before}) put(*b, 4, std::uint32_t(b->size() - 8), 4);
    for (const auto& [name, form] : {std::pair<const char*, std::vector<std::uint8_t>>{"5 stray bytes after", stray},
                                     std::pair<const char*, std::vector<std::uint8_t>>{"40 KB of no blocks after", no_blocks},
                                     std::pair<const char*, std::vector<std::uint8_t>>{"an odd LIST before", list_before}}) {
      SCOPED_TRACE(name);
      messages_.clear();
      auto other = NewJob(File(QString("tone, %1, %2.wav").arg(c.encoding, name), form));
      Decode(other);
      ASSERT_TRUE(other->audio_ready) << (messages_.empty() ? "" : messages_[0]);
      EXPECT_TRUE(messages_.empty()) << messages_[0];
      EXPECT_EQ(other->frame_count, job->frame_count);
    }

    // Cut to its first half, it is told cut: its length is in its header (for ADPCM, in the
    // frame count of its fact chunk).
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    bytes.resize(bytes.size() / 2);
    messages_.clear();
    auto cut = NewJob(File(QString("cut, %1.wav").arg(c.encoding), bytes));
    Decode(cut);
    EXPECT_TRUE(cut->audio_ready);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("AUDIO_ENDS_EARLY 0.2 of 0.5", 0), 0u) << messages_[0];

    // Without its fact chunk's frame count, its data chunk split in two at a block, of which
    // the platform decoder reads one; or a header whose sizes say a fifth of what follows.
    const std::vector<std::uint8_t> whole = ReadBytes(path);
    std::size_t data = 12;
    std::vector<std::uint8_t> unfacted(whole.begin(), whole.begin() + 12);
    std::size_t block = 0, frames_per_block = 0;
    for (std::size_t at = 12; at + 8 <= whole.size();) {
      const std::uint32_t size = std::uint32_t(whole[at + 4] | whole[at + 5] << 8 | whole[at + 6] << 16 |
                                               std::uint32_t(whole[at + 7]) << 24);
      const std::size_t next = std::min(whole.size(), at + 8 + size + (size & 1));
      if (std::memcmp(&whole[at], "fmt ", 4) == 0) {
        block = std::size_t(whole[at + 20] | whole[at + 21] << 8);
        frames_per_block = std::size_t(whole[at + 26] | whole[at + 27] << 8);  // its extension's
      }
      if (std::memcmp(&whole[at], "fact", 4) != 0) {
        if (std::memcmp(&whole[at], "data", 4) == 0) data = unfacted.size();
        unfacted.insert(unfacted.end(), whole.begin() + std::ptrdiff_t(at), whole.begin() + std::ptrdiff_t(next));
      }
      at = next;
    }
    ASSERT_GT(block, 0u);
    const std::size_t data_bytes = unfacted.size() - data - 8;
    const std::size_t first = data_bytes / block / 2 * block;
    std::vector<std::uint8_t> split(unfacted.begin(), unfacted.begin() + std::ptrdiff_t(data + 8 + first));
    put(split, data + 4, std::uint32_t(first), 4);
    const std::uint8_t second[8] = {'d', 'a', 't', 'a', 0, 0, 0, 0};
    split.insert(split.end(), std::begin(second), std::end(second));
    put(split, split.size() - 4, std::uint32_t(data_bytes - first), 4);
    split.insert(split.end(), unfacted.begin() + std::ptrdiff_t(data + 8 + first), unfacted.end());
    put(split, 4, std::uint32_t(split.size() - 8), 4);
    std::vector<std::uint8_t> died = unfacted;
    put(died, data + 4, std::uint32_t(data_bytes / block / 5 * block), 4);
    // What is said to be left out is what the platform decoder does not read, whole.
    const auto seconds_of = [&](std::size_t bytes) {
      return QString::number(double(bytes / block * frames_per_block) / 44100, 'f', 1).toStdString();
    };
    for (const auto& [name, bytes, lost] :
         {std::tuple<const char*, std::vector<std::uint8_t>, std::string>{"two data chunks", split, seconds_of(data_bytes - first)},
          std::tuple<const char*, std::vector<std::uint8_t>, std::string>{"sizes saying a fifth", died,
                                                                          seconds_of(data_bytes - data_bytes / block / 5 * block)}}) {
      SCOPED_TRACE(name);
      messages_.clear();
      auto parts = NewJob(File(QString("%1, %2.wav").arg(name, c.encoding), bytes));
      Decode(parts);
      EXPECT_TRUE(parts->audio_ready);
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].rfind("AUDIO_MUSIC_STORED_APART", 0), 0u) << messages_[0];
      EXPECT_EQ(messages_[0].substr(messages_[0].rfind(' ') + 1), lost) << messages_[0];
    }
  }
}

// A GSM WAV of an odd number of blocks, its data chunk padded as ffmpeg writes it, is read
// whole: the platform decoder is given the chunk's size with its pad byte.
TEST_F(AudioDecoding, AGsmWavOfAnOddNumberOfBlocksIsReadWhole) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  const QString pcm = File("tone.wav", Wav16Bytes(8000, 1, TestSignal(8000, 1, 4000)));
  const QString path = dir_.filePath("tone, gsm.wav");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", pcm, "-c:a", "gsm_ms", path}));
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size() % 2, 0u);
  ASSERT_EQ(bytes[bytes.size() - 1], 0) << "the pad byte after 13 blocks of 65 bytes";
  auto job = NewJob(path);
  const std::string out = Decode(job);
  EXPECT_NE(out.find("Using OS audio libs\n"), std::string::npos) << out;
  ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
  EXPECT_TRUE(messages_.empty()) << messages_[0];
  EXPECT_NEAR(job->frame_count, 13 * 320 * 44100 / 8000, 441);

  // What may follow its data, or stand before it, costs it nothing and is no music: an empty
  // data chunk, stray bytes, an odd LIST chunk, its pad byte kept or left out.
  const auto with = [&bytes](bool pad, const std::vector<std::uint8_t>& after) {
    std::vector<std::uint8_t> b(bytes.begin(), bytes.end() - (pad ? 0 : 1));
    b.insert(b.end(), after.begin(), after.end());
    for (int i = 0; i < 4; ++i) b[std::size_t(4 + i)] = std::uint8_t((b.size() - 8) >> (8 * i));
    return b;
  };
  const std::vector<std::uint8_t> odd_list = {'L', 'I', 'S', 'T', 5, 0, 0, 0, 'I', 'N', 'F', 'O', 'x'};
  const std::vector<std::uint8_t> empty_data = {'d', 'a', 't', 'a', 0, 0, 0, 0};
  std::vector<std::uint8_t> list_before = bytes;
  const std::size_t data = std::string(bytes.begin(), bytes.end()).find("data");
  ASSERT_NE(data, std::string::npos);
  list_before.insert(list_before.begin() + std::ptrdiff_t(data), odd_list.begin(), odd_list.end());
  for (int i = 0; i < 4; ++i) list_before[std::size_t(4 + i)] = std::uint8_t((list_before.size() - 8) >> (8 * i));
  const std::pair<const char*, std::vector<std::uint8_t>> forms[] = {
      {"an empty data chunk after its pad byte", with(true, empty_data)},
      {"an empty data chunk, its pad byte left out", with(false, empty_data)},
      {"3 stray bytes, its pad byte left out", with(false, {1, 2, 3})},
      {"7 stray bytes after its pad byte", with(true, {0xFF, 0x3A, 0x91, 0x07, 0xEE, 0x12, 0x80})},
      {"an odd LIST chunk without its pad byte, its own left out", with(false, odd_list)},
      {"an odd LIST chunk without its pad byte before the data", list_before},
      {"1 KB of bytes that are no blocks", with(true, std::vector<std::uint8_t>(1024, 0xFF))},
  };
  for (const auto& [name, form] : forms) {
    SCOPED_TRACE(name);
    messages_.clear();
    auto other = NewJob(File(QString("tone, gsm, %1.wav").arg(name), form));
    Decode(other);
    ASSERT_TRUE(other->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    EXPECT_EQ(other->frame_count, job->frame_count);
  }
}
