// What a file's header announces, held against the sound: a length past the decoder's reach
// or the longest song is refused from the header, a file cut short of it is said and read as
// far as it goes, and our verdict on an invalid header is final.
#include "AudioDecodingFixture.h"

using namespace audiotest;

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
