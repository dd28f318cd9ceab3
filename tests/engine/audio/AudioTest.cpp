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
