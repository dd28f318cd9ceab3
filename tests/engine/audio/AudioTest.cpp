// Decoding a job's input file as the pipeline does: an Audio on a temporary thread, waited
// for through its CompletionFlag.
#include "AudioDecodingFixture.h"

using namespace audiotest;


TEST_F(AudioDecoding, OwnDecodersConvertTo44100HzAndTwoChannels) {
  struct Case {
    const char* name;
    int rate, channels, frames;
    int expect_channels, expect_frames;
  };
  const Case cases[] = {
      {"stereo 48000 Hz", 48000, 2, 24000, 2, 22050},  // half a second stays half a second
      {"mono 22050 Hz doubles", 22050, 1, 1000, 1, 2000},
      {"six channels fold to two", 44100, 6, 441, 2, 441},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto signal = TestSignal(c.rate, c.channels, c.frames);
    auto job = NewJob(File("My song.live.wav", Wav16Bytes(c.rate, c.channels, signal)));
    const std::string out = Decode(job);
    EXPECT_NE(out.find("Using internal audio decoder\n"), std::string::npos) << out;
    ASSERT_TRUE(job->audio_ready);
    EXPECT_FALSE(job->cancelled);
    EXPECT_EQ(job->sample_rate, 44100.0);
    EXPECT_EQ(job->channel_count, c.expect_channels);
    EXPECT_EQ(job->frame_count, c.expect_frames);
    EXPECT_EQ(job->samples.size(), std::size_t(c.expect_frames) * c.expect_channels);
    EXPECT_EQ(job->mono.size(), std::size_t(c.expect_frames));
    EXPECT_DOUBLE_EQ(job->stop_time, c.expect_frames / 44100.0);
    EXPECT_EQ(job->title, TitleFromFileName("My song"));  // the base name before every suffix
    EXPECT_EQ(job->sheet_title, job->title);
    EXPECT_EQ(job->source_path, job->input_filename);
    if (c.expect_channels == 1) {
      for (int i = 0; i < c.expect_frames; ++i) ASSERT_EQ(job->mono[i], float(job->samples[i]));
    }
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(AudioDecoding, AFormatOfNoneOfOursGoesThroughThePlatformDecoder) {
  const auto signal = TestSignal(44100, 2, 22050);
  auto job = NewJob(File("tone.aif", Aiff16Bytes(44100, 2, signal)));
  const std::string out = Decode(job);
  EXPECT_NE(out.find("Using OS audio libs\n"), std::string::npos) << out;
  ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
  EXPECT_EQ(job->channel_count, 2);
  EXPECT_EQ(job->frame_count, 22050);
  EXPECT_EQ(job->samples, signal);
}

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

// A header that announces more than the platform decoder's output could ever hold is refused
// before the decoder starts: the helper named here does not exist, so any start would say so.
TEST_F(AudioDecoding, WhatAHeaderAnnouncesIsBoundedBeforeThePlatformDecoderStarts) {
  std::vector<std::uint8_t> endless = Aiff16Bytes(8000, 1, TestSignal(8000, 1, 800));
  for (int i = 22; i < 26; ++i) endless[size_t(i)] = 0xFF;  // 2^32 - 1 frames: 149 hours
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    double free_bytes;  // below 0: the machine's own figure
    const char* expect;
  };
  const Case cases[] = {
      {"88 KB at 1 Hz", Aiff16Bytes(1, 1, TestSignal(44100, 1, 44000)), -1, "INVALID_SAMPLE_RATE"},
      {"2 MHz", Aiff16Bytes(2000000, 1, TestSignal(44100, 1, 4410)), -1, "INVALID_SAMPLE_RATE"},
      {"149 hours announced", endless, -1, "AUDIO_TOO_LONG 8948 of 180"},
      // A second of stereo held as 16 bits on half of 100 KB: needed rounded up, free down.
      {"more than memory allows", Aiff16Bytes(44100, 2, TestSignal(44100, 2, 44100)), 1e5,
       "NOT_ENOUGH_MEMORY 0.3 of 0.0"},
      {"within every bound", Aiff16Bytes(44100, 2, TestSignal(44100, 2, 4410)), -1, "AUDIO_SERVICE_MISSING"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    helper_ = {};
    helper_.program = dir_.filePath("no such helper");
    job_memory::OverrideAvailableBytes(c.free_bytes);
    auto job = NewJob(File("announced.aif", c.bytes));
    Decode(job);
    job_memory::OverrideAvailableBytes(-1);
    EXPECT_TRUE(job->cancelled);
    EXPECT_TRUE(job->samples.empty());
    EXPECT_EQ(messages_, std::vector<std::string>{c.expect});
  }
}

// A header that announces more than the longest song is refused with its length and the
// limit before the file is read whole or decoded: nothing reaches a decoder, and the platform
// decoder's helper named here does not exist, so any start would say so.
TEST_F(AudioDecoding, ARecordingLongerThanTheLongestSongIsToldSoFromItsHeader) {
  using namespace longheaders;
  constexpr std::uint64_t kHour = 3600;
  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* expect;
  };
  const Case cases[] = {
      {"six hours.wav", Wav(44100, 2, 6 * kHour * 44100), "AUDIO_TOO_LONG 360 of 180"},
      {"three hours and a second.wav", Wav(8000, 1, (3 * kHour + 1) * 8000), "AUDIO_TOO_LONG 181 of 180"},
      {"ten hours.flac", Flac(8000, 1, 10 * kHour * 8000), "AUDIO_TOO_LONG 600 of 180"},
      {"four hours.wv", WavPack(9, false, 4 * kHour * 44100), "AUDIO_TOO_LONG 240 of 180"},
      {"five hours.mpc", Musepack(0, 2, 5 * kHour * 44100), "AUDIO_TOO_LONG 300 of 180"},
      {"four hours.mp3", Mp3(4 * kHour * 44100 / 1152), "AUDIO_TOO_LONG 240 of 180"},
      // Without a frame count: its frames counted, not decoded to the limit.
      {"three hours five, no frame count.mp3", Mp3OfVaryingRate(185 * 60), "AUDIO_TOO_LONG 185 of 180"},
      {"four hours.ogg", Ogg(false, 44100, 2, 4 * kHour * 44100), "AUDIO_TOO_LONG 240 of 180"},
      {"four hours.opus", Ogg(true, 48000, 2, 4 * kHour * 48000 + 312), "AUDIO_TOO_LONG 240 of 180"},
      {"four hours.aif", Aiff(2, 4 * kHour * 44100), "AUDIO_TOO_LONG 240 of 180"},
      {"six hours, no name", Wav(44100, 2, 6 * kHour * 44100), "AUDIO_TOO_LONG 360 of 180"},
  };
  helper_.program = dir_.filePath("no such helper");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    auto job = NewJob(File(c.name, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())));
    const std::string out = Decode(job);
    EXPECT_EQ(out.find("Using"), std::string::npos) << out;
    EXPECT_TRUE(job->cancelled);
    EXPECT_TRUE(job->samples.empty());
    EXPECT_EQ(messages_, std::vector<std::string>{c.expect});
  }
  // Three hours exactly is within the limit: decoded as far as the body goes.
  messages_.clear();
  auto within = NewJob(File("three hours.wav", [] {
    const std::vector<char> b = Wav(8000, 1, 3 * kHour * 8000, 8000);
    return std::vector<std::uint8_t>(b.begin(), b.end());
  }()));
  Decode(within);
  EXPECT_TRUE(within->audio_ready);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "AUDIO_ENDS_EARLY 1.0 of 10800.0");
}

// A file of another format joined after a song is told as such; after a song damaged in its
// middle the damage keeps its words, and what follows is not called the other format's audio.
TEST_F(AudioDecoding, ADamagedSongsLossIsNotToldAsAnotherFormatsAudio) {
  if (!HaveProgram("flac")) GTEST_SKIP() << "flac is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 8000;
  const QString wav = dir_.filePath("four seconds.wav");
  const QString flac = dir_.filePath("four seconds.flac");
  WriteBytes(wav, Wav16Bytes(kRate, 1, TestSignal(kRate, 1, 4 * kRate)));
  ASSERT_TRUE(RunEncoder("flac", {"-s", "-f", "-b", "4096", "-o", flac, wav}));
  const std::vector<std::uint8_t> song = ReadBytes(flac);
  std::vector<std::uint8_t> damaged = song;
  damaged[damaged.size() / 2] ^= 0x10;  // two frames of half a second lost, from 1.0 s on
  const std::vector<std::uint8_t> other = Wav16Bytes(44100, 2, TestSignal(44100, 2, 2 * 44100));
  const auto joined = [&other](std::vector<std::uint8_t> first) {
    first.insert(first.end(), other.begin(), other.end());
    return first;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* expect;
  };
  const Case cases[] = {
      {"undamaged", joined(song), "AUDIO_OTHER_FORMAT_PASSED_OVER 4.0 and 2.0 AFTER"},
      {"damaged", joined(damaged), "AUDIO_MUSIC_PASSED_OVER_FROM 3.0 without 1.0 from 1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    auto job = NewJob(File(QString("%1, then a WAV.flac").arg(c.name), c.bytes));
    Decode(job);
    EXPECT_TRUE(job->audio_ready);
    EXPECT_EQ(messages_, std::vector<std::string>{c.expect});
  }
}

// A stream copy cut from the front of a song longer than the longest (ffmpeg -ss 11000 -c copy
// of 11,200 s) keeps the source's total in its stream information, and its frames their
// numbers from where the cut fell: it holds what its frames hold, four seconds here, and is
// read whole with nothing said rather than refused as the three hours and more it was cut from.
TEST_F(AudioDecoding, AStreamCopyCutFromTheFrontOfALongSongIsReadForWhatItHolds) {
  if (!HaveProgram("flac")) GTEST_SKIP() << "flac is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 8000;
  constexpr std::uint64_t kBlock = 4096;
  const QString wav = dir_.filePath("four seconds.wav");
  const QString flac = dir_.filePath("four seconds.flac");
  WriteBytes(wav, Wav16Bytes(kRate, 1, TestSignal(kRate, 1, 4 * kRate)));
  ASSERT_TRUE(RunEncoder("flac", {"-s", "-f", "-b", QString::number(kBlock), "-o", flac, wav}));
  const std::vector<std::uint8_t> four = ReadBytes(flac);
  const testfiles::FlacBytes song(four.begin(), four.end());
  // The copy's first frame is the one that begins at 11,000 s of the source.
  const std::uint64_t first_frame = 11000 * kRate / kBlock;
  for (bool by_sample : {false, true}) {
    SCOPED_TRACE(by_sample ? "numbered by sample" : "numbered by frame");
    testfiles::FlacBytes copy = testfiles::FlacNumberedFrom(song, by_sample ? first_frame * kBlock : first_frame,
                                                            by_sample, kBlock);
    testfiles::SetFlacTotal(copy, first_frame * kBlock + 4 * kRate);
    messages_.clear();
    auto job = NewJob(File("cut from 11000 s.flac", std::vector<std::uint8_t>(copy.begin(), copy.end())));
    Decode(job);
    EXPECT_TRUE(job->audio_ready);
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    EXPECT_EQ(job->frame_count, 4 * 44100);
  }
}

// Where the memory free would not hold a song, the message names what it needs and what is
// free (a figure of our own here), rounded so that the two never read alike.
TEST_F(AudioDecoding, TheMemoryMessageNamesWhatIsNeededAndWhatIsFree) {
  struct Case {
    const char* name;
    double free_bytes;
    const char* expect;
  };
  const Case cases[] = {
      {"the analysis would not fit", 1.5e8, "NOT_ENOUGH_MEMORY 0.3 of 0.1"},
      {"the decode would not fit", 1e6, "NOT_ENOUGH_MEMORY 0.3 of 0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    auto job = NewJob(File("two seconds.wav", Wav16Bytes(44100, 1, TestSignal(44100, 1, 88200))));
    job->thread_count = 1;
    job_memory::OverrideAvailableBytes(c.free_bytes);
    Decode(job);
    job_memory::OverrideAvailableBytes(-1);
    EXPECT_TRUE(job->cancelled);
    EXPECT_FALSE(job->audio_ready);
    EXPECT_EQ(messages_, std::vector<std::string>{c.expect});
  }
}

TEST_F(AudioDecoding, AFolderIsCalledAFolder) {
  auto job = NewJob(dir_.path());
  Decode(job);
  EXPECT_TRUE(job->cancelled);
  EXPECT_EQ(messages_, std::vector<std::string>{"INPUT_IS_FOLDER " + dir_.path().toStdString()});
}

TEST_F(AudioDecoding, BrokenFilesGiveAMessageAndCancelTheJob) {
  auto wav = Wav16Bytes(44100, 1, TestSignal(44100, 1, 4410));
  auto zero_rate = wav;
  zero_rate[24] = zero_rate[25] = zero_rate[26] = zero_rate[27] = 0;
  auto huge_format = wav;
  huge_format[16] = huge_format[17] = huge_format[18] = 0xFF;  // format chunk of ~16 MB
  std::string text;
  while (text.size() < 3000) text += "Not audio. ";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* expect;  // nullptr: any message will do (the platform decoder chooses)
  };
  const Case cases[] = {
      {"empty.wav", {}, nullptr},
      {"cut.wav", std::vector<std::uint8_t>(wav.begin(), wav.begin() + 40), nullptr},
      {"zero rate.wav", zero_rate, nullptr},
      {"huge format.wav", huge_format, nullptr},
      {"words.mp3", std::vector<std::uint8_t>(text.begin(), text.end()), nullptr},
      {"words.flac", std::vector<std::uint8_t>(text.begin(), text.end()), nullptr},
      {"words.xyz", std::vector<std::uint8_t>(text.begin(), text.end()), nullptr},
      {"missing.ogg", {}, "AUDIO_FILE_DOES_NOT_EXIST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    cancelled_signals_ = 0;
    const QString path = c.expect ? dir_.filePath(c.name) : File(c.name, c.bytes);
    auto job = NewJob(path);
    Decode(job);
    EXPECT_FALSE(job->audio_ready);
    EXPECT_TRUE(job->cancelled);
    EXPECT_EQ(cancelled_signals_, 1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(messages_[0].empty());
    if (c.expect) {
      EXPECT_EQ(messages_[0], c.expect);
    }
    EXPECT_FALSE(fatal_);
  }
}

TEST_F(AudioDecoding, AudioLengthIsPrintedOnce) {
  auto readable =
      NewJob(File("two and a half.wav", Wav16Bytes(44100, 1, std::vector<std::int16_t>(110250))));
  readable->print_audio_length = true;
  EXPECT_NE(Decode(readable).find("AUDIO_LENGTH=2500 ms\n"), std::string::npos);
  EXPECT_TRUE(readable->cancelled);  // the pipeline ends after decoding

  // An unreadable file: the error, then a late finish from the decoder, and Finish again.
  auto unreadable = NewJob(File("noise.xyz", std::vector<std::uint8_t>(4000, 0x55)));
  unreadable->print_audio_length = true;
  cancelled_signals_ = 0;
  const std::string out = Decode(unreadable, [](Audio& audio) {
    QMetaObject::invokeMethod(&audio, "OnDecodeFinished", Qt::DirectConnection);
    audio.Finish();
  });
  EXPECT_EQ(out.find("AUDIO_LENGTH=-1 ms\n"), out.rfind("AUDIO_LENGTH")) << out;
  EXPECT_NE(out.find("AUDIO_LENGTH=-1 ms\n"), std::string::npos) << out;
  EXPECT_TRUE(unreadable->cancelled);
  EXPECT_EQ(cancelled_signals_, 1);
}

TEST_F(AudioDecoding, CancelledJobReleasesTheWaitingCaller) {
  auto job = NewJob(File("tone.aif", Aiff16Bytes(44100, 2, TestSignal(44100, 2, 4410))));
  job->Cancel(job);
  Decode(job);  // returns: the first buffer sees the cancel and finishes
  EXPECT_FALSE(job->audio_ready);
}

TEST_F(AudioDecoding, AudioFromOtherRoadsIsConvertedCroppedAndChecked) {
  struct Case {
    const char* name;
    double rate;
    int channels, frames;
    bool whole_song, whole_road;
    double start, stop;
    const char* message;  // nullptr: audio ready
    int expect_frames;
    double expect_start, expect_stop;
  };
  const Case cases[] = {
      {"5 s, range beyond the end", 44100, 1, 220500, false, false, 6.0, 7.0, nullptr, 220500, 0,
       5},
      {"5 s, start after stop", 44100, 2, 220500, false, false, 2.0, 1.0, nullptr, 132300, 2, 5},
      {"project audio ignores the range", 44100, 2, 44100, false, true, 0.25, 0.5, nullptr, 44100,
       0.25, 0.5},
      {"3 frames are too short", 44100, 1, 3, true, false, 0, 0, "AUDIO_TOO_SHORT", 3, 0,
       3 / 44100.0},
      {"4 frames are enough", 44100, 1, 4, true, false, 0, 0, nullptr, 4, 0, 4 / 44100.0},
      {"sample rate 0", 0, 2, 1000, true, false, 0, 0, "INVALID_SAMPLE_RATE", 0, 0, 0},
      {"sample rate 0.3", 0.3, 2, 1000, true, false, 0, 0, "INVALID_SAMPLE_RATE", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    auto job = NewJob();
    job->sample_rate = c.rate;
    job->channel_count = c.channels;
    job->samples.assign(std::size_t(c.frames) * c.channels, 100);
    job->whole_song = c.whole_song;
    job->start_time = c.start;
    job->stop_time = c.stop;
    Process(job, c.whole_road);
    if (c.message) {
      EXPECT_TRUE(job->cancelled);
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0], c.message);
    } else {
      EXPECT_TRUE(job->audio_ready);
      EXPECT_TRUE(messages_.empty());
    }
    if (c.expect_frames > 0) {
      EXPECT_EQ(job->frame_count, c.expect_frames);
    }
    if (c.expect_stop > 0) {
      EXPECT_DOUBLE_EQ(job->start_time, c.expect_start);
      EXPECT_DOUBLE_EQ(job->stop_time, c.expect_stop);
    }
  }
}

namespace {

void PutLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// An Ogg page's checksum, recomputed after an edit so that the page still reads as intact.
void FixOggPageCrc(std::vector<std::uint8_t>& b, std::size_t page) {
  const std::size_t segments = b[page + 26];
  std::size_t size = 27 + segments;
  for (std::size_t i = 0; i < segments; ++i) size += b[page + 27 + i];
  PutLe(b, page + 22, 0, 4);
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= std::uint32_t(b[page + i]) << 24;
    for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  PutLe(b, page + 22, crc, 4);
}

}  // namespace

// Our decoders' road (WAV) and the platform decoder's (AIFF) alike.
TEST_F(AudioDecoding, AFileCutShortOfItsAnnouncedLengthIsSaidAndTranscribedAsFarAsItGoes) {
  const auto signal = TestSignal(44100, 1, 44100);
  // The file's bytes short by this many frames: its header still announces the second.
  const auto cut = [](std::vector<std::uint8_t> bytes, int frames) {
    bytes.resize(bytes.size() - 2 * std::size_t(frames));
    return bytes;
  };
  // The whole second under the sizes a writer put in its header: the RIFF and data sizes.
  const auto wav_sized = [&signal](std::uint32_t riff, std::uint32_t data) {
    std::vector<std::uint8_t> bytes = Wav16Bytes(44100, 1, signal);
    PutLe(bytes, 4, riff, 4);
    PutLe(bytes, 40, data, 4);
    return bytes;
  };
  // The FORM size, the common chunk's frame count and the sound chunk's size.
  const auto aiff_sized = [&signal](std::uint32_t form, std::uint32_t frames, std::uint32_t sound) {
    std::vector<std::uint8_t> bytes = Aiff16Bytes(44100, 1, signal);
    const std::pair<std::size_t, std::uint32_t> fields[] = {{4, form}, {22, frames}, {42, sound}};
    for (const auto& field : fields)
      for (std::size_t i = 0; i < 4; ++i)
        bytes[field.first + i] = std::uint8_t(field.second >> (24 - 8 * i));
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;  // nullptr: nothing to say
    int frames;
  };
  const Case cases[] = {
      {"cut.wav", cut(Wav16Bytes(44100, 1, signal), 44100 - 14700), "AUDIO_ENDS_EARLY 0.3 of 1.0", 14700},
      {"cut.aif", cut(Aiff16Bytes(44100, 1, signal), 44100 - 14700), "AUDIO_ENDS_EARLY 0.3 of 1.0", 14700},
      // Short by less than a tenth of a second (codec padding): nothing to say.
      {"nearly.wav", cut(Wav16Bytes(44100, 1, signal), 4000), nullptr, 40100},
      {"nearly.aif", cut(Aiff16Bytes(44100, 1, signal), 4000), nullptr, 40100},
      // Sizes their writers could not know say nothing: the audio runs to the end of the file.
      {"a recorder stopped before its sizes.wav", wav_sized(36, 0), nullptr, 44100},
      {"written to a pipe.wav", wav_sized(0x7FFFF024, 0x7FFFF000), nullptr, 44100},
      {"written to a pipe, 4 GiB.wav", wav_sized(0xFFFFFFFF, 0xFFFFFFFF), nullptr, 44100},
      {"written to a pipe.aif", aiff_sized(0x7F00002E, 0x3F800000, 0x7F000008), nullptr, 44100},
      {"written to a pipe, sizes 0.aif", aiff_sized(0, 0, 0), nullptr, 44100},
      // RF64 and BW64 hold their sizes in the ds64 chunk: 0 there is a pipe's, and says nothing.
      {"RF64.wav", testfiles::AsRf64(Wav16Bytes(44100, 1, signal), 88200), nullptr, 44100},
      {"BW64.wav", testfiles::AsRf64(Wav16Bytes(44100, 1, signal), 88200, "BW64"), nullptr, 44100},
      {"RF64 written to a pipe.wav", testfiles::AsRf64(Wav16Bytes(44100, 1, signal), 0), nullptr,
       44100},
      {"cut RF64.wav", cut(testfiles::AsRf64(Wav16Bytes(44100, 1, signal), 88200), 44100 - 14700),
       "AUDIO_ENDS_EARLY 0.3 of 1.0", 14700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    auto job = NewJob(File(c.name, c.bytes));
    Decode(job);
    if (c.message) {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0], c.message);
    } else {
      EXPECT_TRUE(messages_.empty()) << messages_[0];
    }
    EXPECT_FALSE(fatal_);
    EXPECT_FALSE(job->cancelled);
    EXPECT_TRUE(job->audio_ready);
    EXPECT_EQ(job->frame_count, c.frames);
  }
}

TEST_F(AudioDecoding, OurVerdictOnAnInvalidHeaderIsFinal) {
  const auto wav = Wav16Bytes(44100, 1, TestSignal(44100, 1, 4410));
  auto huge_rate = wav;
  PutLe(huge_rate, 24, 0x7fffffff, 4);
  auto rate_16 = wav;
  PutLe(rate_16, 24, 16, 4);
  auto rate_3999 = wav;
  PutLe(rate_3999, 24, 3999, 4);
  auto ulaw = wav;  // 8 bits a sample: a format of the platform decoder's
  PutLe(ulaw, 20, 7, 2);
  PutLe(ulaw, 28, 44100, 4);
  PutLe(ulaw, 32, 1, 2);
  PutLe(ulaw, 34, 8, 2);
  auto ulaw_16 = ulaw;
  PutLe(ulaw_16, 24, 16, 4);
  auto ulaw_no_block = ulaw;
  PutLe(ulaw_no_block, 32, 0, 2);
  auto ulaw_no_data = ulaw;
  std::memcpy(&ulaw_no_data[36], "junk", 4);
  auto channels_65 = wav;  // 24-bit, 65 channels, the data a whole number of frames
  PutLe(channels_65, 22, 65, 2);
  PutLe(channels_65, 32, 65 * 3, 2);
  PutLe(channels_65, 34, 24, 2);
  // A header as sox writes it for these encodings, a format chunk of 18 bytes and a fact
  // chunk, cut at 50 bytes: before the data chunk.
  const auto sox_head_cut = [&wav](int encoding, int bits) {
    std::vector<std::uint8_t> b(wav.begin(), wav.begin() + 36);
    PutLe(b, 16, 18, 4);
    PutLe(b, 20, std::uint32_t(encoding), 2);
    PutLe(b, 28, 44100 * std::uint32_t(bits / 8), 4);
    PutLe(b, 32, std::uint32_t(bits / 8), 2);
    PutLe(b, 34, std::uint32_t(bits), 2);
    const std::uint8_t rest[] = {0, 0, 'f', 'a', 'c', 't', 4, 0, 0, 0, 0x3A, 0x11, 0, 0};
    b.insert(b.end(), std::begin(rest), std::end(rest));
    return b;
  };
  // A data chunk whose size of 0 was written: the chunk after it is no audio.
  const auto no_audio_before_list = [](std::vector<std::uint8_t> b) {
    b.resize(44);
    PutLe(b, 4, 36 + 26, 4);
    PutLe(b, 40, 0, 4);
    const std::uint8_t list[] = {'L', 'I', 'S', 'T', 18, 0, 0, 0, 'I', 'N', 'F', 'O', 'I',
                                 'S', 'F', 'T', 6,  0, 0, 0, 's', 'o', 'x', ' ', '1', 0};
    b.insert(b.end(), std::begin(list), std::end(list));
    return b;
  };
  auto rf64_short_ds64 = testfiles::AsRf64(wav, 8820);
  PutLe(rf64_short_ds64, 16, 20, 4);

  AudioClip tone;
  tone.sample_rate = 44100;
  tone.channel_count = 1;
  tone.samples = TestSignal(44100, 1, 4410);
  tone.frame_count = 4410;
  std::vector<std::uint8_t> ogg;
  ASSERT_TRUE(tone.EncodeOggVorbis(0.4f, ogg));
  // The identification packet opens the first page after its one-entry segment table.
  ASSERT_EQ(ogg[26], 1);
  ASSERT_EQ(std::string(ogg.begin() + 29, ogg.begin() + 35), "vorbis");
  auto not_wave = wav;  // a RIFF form type of one byte changed: the platform decoder took it
  not_wave[11] = 'F';   // for video and crashed
  auto bad_page_version = ogg;  // found by tools/fuzz: the platform decoder crashed on it
  PutLe(bad_page_version, 4, 0xffff, 2);
  PutLe(ogg, 28 + 12, 0xffffffffu, 4);
  FixOggPageCrc(ogg, 0);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* expect;  // the message begins with it
  };
  const Case cases[] = {
      {"huge rate.wav", huge_rate, "INVALID_SAMPLE_RATE"},
      {"16 Hz.wav", rate_16, "INVALID_SAMPLE_RATE"},
      {"3999 Hz.wav", rate_3999, "INVALID_SAMPLE_RATE"},
      {"65 channels.wav", channels_65, "AUDIO_FORMAT_UNSUPPORTED"},
      // An encoding of another decoder's is handed on only in a file sound otherwise.
      {"u-law at 16 Hz.wav", ulaw_16, "INVALID_SAMPLE_RATE"},
      {"u-law in blocks of 0 bytes.wav", ulaw_no_block, "AUDIO_FORMAT_UNSUPPORTED"},
      {"u-law without its data.wav", ulaw_no_data, "AUDIO_FORMAT_UNSUPPORTED"},
      // However short, a WAV header is ours to judge.
      {"float cut to 50 bytes.wav", sox_head_cut(3, 32), "AUDIO_FORMAT_UNSUPPORTED"},
      {"u-law cut to 50 bytes.wav", sox_head_cut(7, 8), "AUDIO_FORMAT_UNSUPPORTED"},
      {"A-law cut to 50 bytes.wav", sox_head_cut(6, 8), "AUDIO_FORMAT_UNSUPPORTED"},
      {"no audio before a LIST chunk.wav", no_audio_before_list(wav), "AUDIO_FORMAT_UNSUPPORTED"},
      {"no u-law before a LIST chunk.wav", no_audio_before_list(ulaw), "AUDIO_FORMAT_UNSUPPORTED"},
      {"RF64 of a ds64 chunk too short.wav", rf64_short_ds64, "AUDIO_FORMAT_UNSUPPORTED"},
      {"rate 0xffffffff.ogg", ogg, "INVALID_SAMPLE_RATE"},
      {"first page of version 255.ogg", bad_page_version, "AUDIO_FORMAT_UNSUPPORTED"},
      {"form type WAVF.wav", not_wave, "AUDIO_FORMAT_UNSUPPORTED"},
      {"form type WAVF.WAV", not_wave, "AUDIO_FORMAT_UNSUPPORTED"},
  };
  for (const Case& c : cases) {
    // The content decides, whatever the name: no name hands these to the platform decoder.
    const QString stem = QFileInfo(c.name).completeBaseName();
    QStringList names{c.name};
    if (stem != "form type WAVF") {
      for (const char* suffix : {".WAV", ".OGG", ".aif", ".m4a", ".bin"}) names << stem + suffix;
    }
    for (const QString& name : names) {
      SCOPED_TRACE(name.toStdString());
      messages_.clear();
      auto job = NewJob(File(name, c.bytes));
      const std::string out = Decode(job);
      EXPECT_EQ(out.find("Using OS audio libs"), std::string::npos) << out;
      EXPECT_TRUE(job->cancelled);
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].rfind(c.expect, 0), 0u) << messages_[0];
    }
  }
  // The floor itself is a rate recordings use.
  messages_.clear();
  auto at_floor = wav;
  PutLe(at_floor, 24, 4000, 4);
  auto job = NewJob(File("4000 Hz.wav", at_floor));
  Decode(job);
  EXPECT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
}

namespace {

// Frames of MPEG 1 layer 3 at 48 kHz stereo and 32 kbps with empty bodies: silence, the
// most samples per byte (96 bytes a frame of 1152).
std::vector<std::uint8_t> SilentMp3(double seconds) {
  std::vector<std::uint8_t> b;
  for (long frame = 0; frame < long(seconds * 48000 / 1152); ++frame) {
    const std::size_t start = b.size();
    b.resize(start + 96, 0);
    b[start] = 0xFF;
    b[start + 1] = 0xFB;
    b[start + 2] = 0x14;
  }
  return b;
}

}  // namespace

// An allocation that fails while decoding is told as memory, once, and the file goes to no
// other decoder, which would only decode it again (the FLAC file is not called unsupported
// for it, nor the MP3 handed to the platform decoder). Five minutes at 48 kHz stereo decode to
// 115 MB, with 96 MB of room left; the budget is set high so that only the allocation fails.
TEST_F(AudioDecoding, AnAllocationThatFailsWhileDecodingIsToldAsMemoryOnce) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators end the process where an allocation fails";
#endif
  const QString flac = dir_.filePath("five minutes.flac");
  if (!HaveProgram("sox") ||
      !RunEncoder("sox", {"-D", "-n", "-r", "48000", "-c", "2", "-b", "16", "-C", "0", flac, "trim", "0", "300"}))
    GTEST_SKIP() << "sox is not installed (scripts/install-deps.sh)";
  const QString mp3 = File("five minutes.mp3", SilentMp3(300));
  helper_.program = dir_.filePath("no such helper");  // a start would say so
  for (const QString& path : {flac, mp3}) {
    SCOPED_TRACE(path.toStdString());
    const std::string told = testchild::InChildWithAddressLimit(std::size_t(96) << 20, [&] {
      job_memory::OverrideAvailableBytes(1e12);
      messages_.clear();
      auto job = NewJob(path);
      Audio audio(job);
      audio.SetDecodeHelper(helper_);
      audio.SetNoticeStream(stderr);
      Collect(audio);
      audio.Load(nullptr);
      std::string joined;
      for (const std::string& message : messages_) joined += message + ";";
      return joined + (job->cancelled ? " cancelled" : "");
    });
    EXPECT_EQ(told, "OUT_OF_MEMORY; cancelled");
  }
  // Without the limit the same files decode.
  for (const QString& path : {flac, mp3}) {
    AudioClip clip;
    EXPECT_TRUE(clip.LoadFile(path.toStdString())) << path.toStdString();
    EXPECT_EQ(clip.frame_count, 300 * 48000) << path.toStdString();
  }
}
