// Hostile inputs through the real program: projects, preferences and audio made from valid
// files by one small edit, files whose headers announce too much, pipes and unreadable files.
#include "HostileFilesFixture.h"
#include "common/Rf64Bytes.h"

using namespace hostilefiles;

TEST_F(HostileFiles, ProjectsWithoutDownbeatsOrWithExtremeSettings) {
  const PvxdRecord valid = ValidProject();
  ASSERT_FALSE(valid.beat_numbers.empty());

  PvxdRecord no_downbeat = valid;
  for (int32_t& n : no_downbeat.beat_numbers) n = 0;
  WriteProject(In("no_downbeat.pvxd"), no_downbeat);
  Outcome r = RunProgram({"-a", In("no_downbeat.pvxd"), "-m", Out("a.mid"), "-x", Out("a.xml")});
  ExpectOutcome(r, 1, kDamagedProject, "beat numbers all 0");
  EXPECT_FALSE(QFile::exists(Out("a.mid")));

  // A rate no recording has: said as a rate, before anything is sized by it.
  for (const int32_t rate : {INT32_MAX, 1536001}) {
    PvxdRecord fast = valid;
    fast.sample_rate = rate;
    WriteProject(In("fast.pvxd"), fast);
    r = RunProgram({"-a", In("fast.pvxd"), "-x", Out("f.xml")});
    ExpectOutcome(r, 1, kBadRate, ("sample rate " + std::to_string(rate)).c_str());
    EXPECT_FALSE(QFile::exists(Out("f.xml")));
  }

  // A start of -2,147,483.648 s: said to be damaged, before anything is sized by it.
  PvxdRecord far_start = valid;
  far_start.start_time = INT32_MIN / 1000.0;
  WriteProject(In("far_start.pvxd"), far_start);
  const std::vector<char> far_start_bytes = ReadFile(In("far_start.pvxd"));
  r = RunProgram({"-a", In("far_start.pvxd"), "-d", In("far_start.pvxd")});
  ExpectOutcome(r, 1, kDamagedProject, "start -2,147,483.648 s");
  EXPECT_EQ(ReadFile(In("far_start.pvxd")), far_start_bytes);

  PvxdRecord extreme = valid;
  extreme.sheet_settings.octave_shift = INT_MIN;
  extreme.sheet_settings.semitone_shift = INT_MAX;
  extreme.sheet_settings.treble_clef_start_key_idx = INT_MIN;
  extreme.sheet_settings.tablature = true;
  extreme.sheet_settings.string_keys = {INT_MIN, INT_MAX};
  extreme.midi_settings.midi_octave_shift = INT_MAX;
  extreme.midi_settings.midi_highest_note_idx = INT_MIN;
  WriteProject(In("extreme.pvxd"), extreme);
  r = RunProgram({"-a", In("extreme.pvxd"), "-m", Out("b.mid"), "-x", Out("b.xml")});
  ExpectOutcome(r, 0, QString(), "extreme settings");
  EXPECT_GT(QFileInfo(Out("b.mid")).size(), 0);
  EXPECT_GT(QFileInfo(Out("b.xml")).size(), 0);
}

TEST_F(HostileFiles, AnUnreadablePreferenceDoesNotStopTheProgram) {
  ASSERT_EQ(RunProgram({"-a", In("song.wav"), "-l"}).exit_code, 0);
  const QString ini = PreferencesFile();
  ASSERT_FALSE(ini.isEmpty());
  // A stored list whose count says 0x7fffffff, as Qt itself writes such a list.
  ASSERT_TRUE(WriteFile(ini, [] {
    const std::string text =
        "[General]\nvolume=12\nstring_keys=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\vQList<int>"
        "\\0\\x7f\\xff\\xff\\xff\\0\\0\\0\\x1)\n";
    return std::vector<char>(text.begin(), text.end());
  }()));
  const Outcome r = RunProgram({"-a", In("song.wav"), "-x", Out("c.xml")});
  ExpectOutcome(r, 0, QString(), "count 0x7fffffff");
  EXPECT_TRUE(QFile::exists(Out("c.xml")));
}

TEST_F(HostileFiles, AudioThatOurDecoderRefusesOrThatCannotFit) {
  const std::vector<char> song = SongWav();
  struct Case {
    const char* name;
    std::function<void(std::vector<char>&)> edit;
    const char* reason;
  };
  const Case cases[] = {
      {"rate 0x7fffffff", [](std::vector<char>& b) { Put(b, 24, 0x7fffffff, 4); }, kBadRate},
      {"rate 16 Hz", [](std::vector<char>& b) { Put(b, 24, 16, 4); }, kBadRate},
      {"float, rate 0x7fffffff",
       [](std::vector<char>& b) {
         Put(b, 20, 3, 2);  // IEEE float: the 16-bit data read as half as many floats
         Put(b, 24, 0x7fffffff, 4);
         Put(b, 32, 4, 2);
         Put(b, 34, 32, 2);
       },
       kBadRate},
      {"24 bits, 65 channels",
       [](std::vector<char>& b) {
         Put(b, 22, 65, 2);
         Put(b, 32, 65 * 3, 2);
         Put(b, 34, 24, 2);
       },
       kUnsupported},
      {"24 bits, 255 channels",
       [](std::vector<char>& b) {
         Put(b, 22, 255, 2);
         Put(b, 32, 255 * 3, 2);
         Put(b, 34, 24, 2);
       },
       kUnsupported},
      {"float, header cut to 50 bytes",
       [](std::vector<char>& b) {
         // As sox writes it: a format chunk of 18 bytes and a fact chunk before the data.
         b.resize(36);
         Put(b, 16, 18, 4);
         Put(b, 20, 3, 2);
         Put(b, 28, kRate * 4, 4);
         Put(b, 32, 4, 2);
         Put(b, 34, 32, 2);
         const char rest[] = "\0\0fact\x04\0\0\0\x88\x58\x01\0";
         b.insert(b.end(), rest, rest + 14);
       },
       kUnsupported},
      {"data size 0 before a LIST chunk",
       [](std::vector<char>& b) {
         b.resize(44);
         Put(b, 4, 36 + 26, 4);
         Put(b, 40, 0, 4);
         const char list[] = "LIST\x12\0\0\0INFOISFT\x06\0\0\0sox 1";
         b.insert(b.end(), list, list + 26);
       },
       kUnsupported},
  };
  // Under any name our decoder's verdict holds: no name hands these bytes to the platform
  // decoder, which crashes on them (exit 139, 133, 136).
  for (const Case& c : cases) {
    std::vector<char> bytes = song;
    c.edit(bytes);
    for (const char* name : {"edited.wav", "edited.WAV", "edited.OGG", "edited.aif",
                             "edited.m4a", "edited.bin"}) {
      ASSERT_TRUE(WriteFile(In(name), bytes));
      const Outcome r = RunProgram({"-a", In(name), "-x", Out("d.xml")});
      ExpectOutcome(r, 1, c.reason, (std::string(c.name) + ", " + name).c_str());
      EXPECT_FALSE(QFile::exists(Out("d.xml"))) << c.name << ", " << name;
    }
  }
  // A RIFF form type of one byte changed: still ours to refuse, since the platform decoder
  // takes it for video and dies.
  std::vector<char> not_wave = song;
  not_wave[11] = 'F';
  ASSERT_TRUE(WriteFile(In("form.wav"), not_wave));
  ExpectOutcome(RunProgram({"-a", In("form.wav"), "-x", Out("d.xml")}), 1, kUnsupported,
                "form type WAVF");

  // 524,287 ticks at 24 a quarter: 3 h 2 min, longer than any audio the program takes: refused
  // at once by its length, before any rendering, its peak far below what a render would take.
  // Known by its content under any name, so that no name hands it to the platform decoder.
  for (const char* name : {"longer.mid", "longer.MPC", "longer.mp3", "longer"}) {
    ASSERT_TRUE(WriteFile(In(name), OneNoteMidi(524287, 24)));
    const Outcome longer = RunProgram({"-a", In(name), "-x", Out("e.xml")});
    ExpectOutcome(longer, 1,
                  "The MIDI file's notes last 183 minutes, longer than the 180 minutes that can be "
                  "transcribed.",
                  (std::string("3-hour note, ") + name).c_str());
    EXPECT_LT(longer.peak_kb, kRefusedRunPeakKb) << "refused before any rendering, " << name;
    EXPECT_FALSE(QFile::exists(Out("e.xml"))) << name;
  }
}

// A recording longer than the longest song is told so with its length and the limit, from
// its header, in every format that announces its length: the same limit and words as MIDI.
TEST_F(HostileFiles, ARecordingLongerThanTheLongestSongIsRefusedByItsHeader) {
  using namespace longheaders;
  constexpr std::uint64_t kHour = 3600;
  struct Case {
    const char* name;
    std::vector<char> bytes;
    int minutes;
  };
  const Case cases[] = {
      {"six hours.wav", Wav(44100, 2, 6 * kHour * 44100), 360},
      {"three hours five.wav", Wav(8000, 1, 185 * 60 * 8000), 185},
      {"ten hours.flac", Flac(8000, 1, 10 * kHour * 8000), 600},
      {"four hours.wv", WavPack(9, false, 4 * kHour * 44100), 240},
      {"five hours.mpc", Musepack(0, 2, 5 * kHour * 44100), 300},
      {"four hours.mp3", Mp3(4 * kHour * 44100 / 1152), 240},
      {"three hours five, no frame count.mp3", Mp3OfVaryingRate(185 * 60), 185},
      {"four hours.ogg", Ogg(false, 44100, 2, 4 * kHour * 44100), 240},
      {"four hours.opus", Ogg(true, 48000, 2, 4 * kHour * 48000 + 312), 240},
      {"four hours.aif", Aiff(2, 4 * kHour * 44100), 240},
      {"ten hours, RF64.wav", testfiles::AsRf64(Wav(44100, 2, 0), 10 * kHour * 44100 * 4), 600},
      {"ten hours.bin", Flac(8000, 1, 10 * kHour * 8000), 600},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(In(c.name), c.bytes));
    const Outcome r = RunProgram({"-a", In(c.name), "-x", Out("long.xml")});
    ExpectOutcome(r, 1,
                  QString("The recording lasts %1 minutes, longer than the 180 minutes that can be "
                          "transcribed.")
                      .arg(c.minutes),
                  c.name);
    EXPECT_FALSE(QFile::exists(Out("long.xml"))) << c.name;
  }
}

// A real six-hour WAV of silence, 3.8 GB (sparse, so it takes no disk): refused by its length
// before it is read.
TEST_F(HostileFiles, ASixHourRecordingIsRefusedBeforeItIsRead) {
  const std::uint64_t frames = 6ull * 3600 * kRate;
  std::vector<char> header = longheaders::Wav(kRate, 2, frames, 0);
  ASSERT_TRUE(WriteFile(In("six hours.wav"), header));
  ASSERT_TRUE(QFile(In("six hours.wav")).resize(qint64(header.size() + frames * 4)));
  const Outcome r = RunProgram({"-a", In("six hours.wav"), "-x", Out("six.xml")});
  ExpectOutcome(r, 1,
                "The recording lasts 360 minutes, longer than the 180 minutes that can be transcribed.",
                "six hours of silence");
  EXPECT_LT(r.peak_kb, kRefusedRunPeakKb) << "refused before it is read";
  // Reading 3.8 GB is work (seconds of the processor's time) that a busy machine does not
  // stretch as it stretches the clock; the refusal takes a tenth of a second of it.
  EXPECT_LT(r.cpu_ms, testtime::Ms(1500)) << "reading it whole took ten seconds";
}

// An AIFF of 88 KB at 1 Hz would come back from the platform decoder as 12 hours at 44100 Hz:
// its header's rate is refused before anything is decoded.
TEST_F(HostileFiles, APlatformDecoderFileIsBoundedByItsHeader) {
  const uint32_t frames = 44000;
  std::vector<char> aiff = MonoAiffHeader(frames, 16383, uint64_t(1) << 63);  // 1 Hz: exponent 0, mantissa 1.0
  aiff.resize(aiff.size() + frames * 2, 0);
  ASSERT_TRUE(WriteFile(In("slow.aif"), aiff));
  const Outcome r = RunProgram({"-a", In("slow.aif"), "-x", Out("f.xml")});
  ExpectOutcome(r, 1, kBadRate, "88 KB AIFF at 1 Hz");
  EXPECT_LT(r.peak_kb, kRefusedRunPeakKb) << "refused before any decoding";
  EXPECT_FALSE(QFile::exists(Out("f.xml")));
}

TEST_F(HostileFiles, ANamedPipeAsInputIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(In("pipe.wav").toLocal8Bit().constData(), 0600), 0);
  ASSERT_EQ(mkfifo(In("pipe.pvxd").toLocal8Bit().constData(), 0600), 0);
  for (const char* name : {"pipe.wav", "pipe.pvxd"}) {
    const Outcome r = RunProgram({"-a", In(name), "-x", Out("f.xml")});
    ExpectOutcome(r, 1, kNotRead, name);
  }
}

TEST_F(HostileFiles, AnUnreadableFileIsNotCalledMissing) {
  ASSERT_TRUE(QFile::copy(In("song.wav"), In("locked.wav")));
  if (geteuid() == 0) RunAsNobody();  // root reads every file
  ASSERT_EQ(chmod(In("locked.wav").toLocal8Bit().constData(), 0), 0);
  ExpectOutcome(RunProgram({"-a", In("locked.wav"), "-x", Out("l.xml")}), 1, kNotRead, "mode 000");
}
