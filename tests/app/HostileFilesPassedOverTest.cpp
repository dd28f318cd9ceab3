// Music passed over or damaged inside a file that is not cut, through the real program: a
// float WAV's damaged samples, an MP3 frame decoded as a burst, an M4A's frames the platform
// decoder leaves out, and a file of another format joined after a song.
#include <map>

#include "HostileFilesFixture.h"
#include "common/Mp3FrameStarts.h"
#include "common/Mp3GainEdit.h"
#include "engine/audio/AudioClip.h"
#include "formats/midifile/MidiFile.h"

using namespace hostilefiles;

// A float WAV keeps its level whatever a damaged sample holds: one whose exponent bit flipped
// is clamped, and data read out of step after bytes went missing is told as lost.
TEST_F(HostileFiles, AFloatWavKeepsItsLevelThroughDamagedSamples) {
  // The song as 32-bit float at four times its level, its crests past full scale.
  const std::vector<char> song = SongWav();
  const std::size_t frames = (song.size() - 44) / 2;
  std::vector<char> whole(song.begin(), song.begin() + 44);
  Put(whole, 20, 3, 2);
  Put(whole, 28, kRate * 4, 4);
  Put(whole, 32, 4, 2);
  Put(whole, 34, 32, 2);
  Put(whole, 40, uint32_t(frames * 4), 4);
  for (std::size_t i = 0; i < frames; ++i) {
    const int16_t s = int16_t(uint8_t(song[44 + 2 * i]) | uint8_t(song[45 + 2 * i]) << 8);
    const float v = 4.0f * s / 32768;
    const auto* bytes = reinterpret_cast<const char*>(&v);
    whole.insert(whole.end(), bytes, bytes + 4);
  }
  Put(whole, 4, uint32_t(whole.size() - 8), 4);
  ASSERT_TRUE(WriteFile(In("float.wav"), whole));
  const Outcome reference = RunProgram({"-a", In("float.wav"), "-x", Out("float.xml")});
  ExpectOutcome(reference, 0, QString(), "undamaged");
  const std::vector<char> score = ReadFile(Out("float.xml"));
  ASSERT_FALSE(score.empty());

  // Halfway, at a sample within full scale: the flip makes it 1e38 times louder (from 0 it
  // would make 2.0, and from 1.0 or more infinity, which is silence already).
  std::size_t middle = 44 + 4 * (frames / 2);
  const auto level = [&whole](std::size_t at) {
    float v;
    std::memcpy(&v, whole.data() + at, 4);
    return std::fabs(v);
  };
  while (!(level(middle) > 0.1f && level(middle) < 0.9f)) middle += 4;
  std::vector<char> flipped = whole;
  flipped[middle + 3] = char(flipped[middle + 3] ^ 0x40);  // the exponent's top bit: 1e38 and more
  // Three bytes: the sample's highest byte is then another's middle one (a byte's shift makes
  // near-silence of 16-bit values, as in PCM).
  std::vector<char> bytes_missing = whole;
  bytes_missing.erase(bytes_missing.begin() + std::ptrdiff_t(middle + 1), bytes_missing.begin() + std::ptrdiff_t(middle + 4));
  struct Damage {
    const char* name;
    std::vector<char> bytes;
    int exit_code;
    const char* reason;  // none: transcribed as the undamaged file is
  };
  const Damage damages[] = {
      {"an exponent bit flipped in one sample", flipped, 0, nullptr},
      {"three bytes missing halfway through its data", bytes_missing, 1,
       "The file is damaged in the middle of its stream: 1.0 s were read, without 1.0 s of its "
       "music that could not be decoded, beginning at 1.0 s."},
  };
  for (const Damage& damage : damages) {
    // Named as the undamaged file, whose name is the score's title.
    QDir(In("")).mkpath(damage.name);
    const QString name = QString(damage.name) + "/float.wav";
    ASSERT_TRUE(WriteFile(In(name), damage.bytes));
    QFile::remove(Out("damaged.xml"));
    const Outcome r = RunProgram({"-a", In(name), "-x", Out("damaged.xml")});
    ExpectOutcome(r, damage.exit_code, damage.reason ? damage.reason : "", damage.name);
    if (!damage.reason) {
      EXPECT_TRUE(ReadFile(Out("damaged.xml")) == score) << damage.name << ": not the undamaged file's score";
    } else {
      EXPECT_GT(QFileInfo(Out("damaged.xml")).size(), 0) << damage.name;
    }
  }
}

// An MP3 frame whose gain was damaged decodes as a burst far past full scale: it is silenced,
// and the song around it keeps its level, so its notes are the undamaged file's.
TEST_F(HostileFiles, AnMp3FrameDecodedAsABurstLeavesTheSongItsNotes) {
  // A2 and A4 struck at 0.3 s and held, dying away, to the end at 4 s.
  std::vector<char> held = SongWav();
  held.resize(44);
  for (int i = 0; i < 4 * kRate; ++i) {
    const double t = double(i) / kRate - 0.3;
    double v = 0;
    for (const double hz : {110.0, 440.0})
      for (int h = 1; h <= 5; ++h) v += t < 0 ? 0 : std::sin(2 * M_PI * hz * h * t) / h;
    const auto s = int16_t(std::lround(5000 * v * std::exp(-std::max(t, 0.0) / 1.5)));
    held.push_back(char(s & 0xFF));
    held.push_back(char(s >> 8));
  }
  Put(held, 4, uint32_t(held.size() - 8), 4);
  Put(held, 40, uint32_t(held.size() - 44), 4);
  ASSERT_TRUE(WriteFile(In("held.wav"), held));
  const auto keys = [](const QString& path) {
    std::map<int, int> found;
    midifile::MidiFile file;
    EXPECT_TRUE(file.Read(path.toStdString())) << path.toStdString();
    for (int track = 0; track < file.TrackCount(); ++track)
      for (const midifile::MidiEvent& event : file.Track(track))
        if (event.IsNoteOn()) ++found[event.Key()];
    return found;
  };
  struct Song {
    const char* name;
    const char* wav;
    std::size_t frame;  // 0: the middle one
  };
  // A frame in the third note's decay, 1.25 s in; a frame in the middle of a chord held across
  // it, whose notes go on through the stretch silenced (it is damage, not a rest).
  const Song songs[] = {{"the song", "song.wav", 48}, {"a held chord", "held.wav", 0}};
  for (const Song& song : songs) {
    QProcess lame;
    lame.start("lame", {"--quiet", "-b", "128", In(song.wav), In("whole.mp3")});
    ASSERT_TRUE(lame.waitForFinished(testtime::Ms(120000)) && lame.exitCode() == 0)
        << "lame is not installed (scripts/install-deps.sh)";
    const std::vector<char> whole = ReadFile(In("whole.mp3"));
    const std::vector<std::size_t> frames = testfiles::Mp3FrameStarts(whole, 128);
    ASSERT_GT(frames.size(), 60u);
    QFile::remove(Out("whole.mid"));
    const Outcome reference = RunProgram({"-a", In("whole.mp3"), "-m", Out("whole.mid")});
    ExpectOutcome(reference, 0, QString(), song.name);
    const std::map<int, int> notes = keys(Out("whole.mid"));
    ASSERT_FALSE(notes.empty());

    // Its gain at the top (a burst past +60 dBFS, which was clamped and heard), or 32 steps up
    // (+48 dB, which set the song's level).
    for (const int steps : {255, 32}) {
      const std::string name = std::string(song.name) + ", gain raised by " + std::to_string(steps);
      std::vector<char> damaged = whole;
      testfiles::RaiseMp3Gain(damaged, frames[song.frame > 0 ? song.frame : frames.size() / 2],
                              steps);
      ASSERT_TRUE(WriteFile(In("damaged.mp3"), damaged));
      QFile::remove(Out("damaged.mid"));
      const Outcome r = RunProgram({"-a", In("damaged.mp3"), "-m", Out("damaged.mid")});
      ExpectOutcome(r, 0, QString(), name.c_str());
      EXPECT_EQ(keys(Out("damaged.mid")), notes) << name;
    }
  }
}

// A lossy copy of a song with a loud moment of its own (a float master's climax past full
// scale, a take that overloads, full-scale noise) is music, however far that moment stands
// above the rest: read whole, nothing said, and the moment kept at its level, where no frame
// of the stream is out of step.
TEST_F(HostileFiles, ALossyCopyOfASongWithALoudMomentIsReadWholeAtItsLevel) {
  // Ten seconds of the song, its peak at base, louder by gain (clipped to full scale where
  // clipped) from 4 s for a span, or replaced there by full-scale noise where gain is 0.
  const std::vector<char> song = SongWav();
  const std::size_t song_frames = (song.size() - 44) / 2;
  const auto sample = [&song](std::size_t i) {
    return float(int16_t(uint8_t(song[44 + 2 * i]) | uint8_t(song[45 + 2 * i]) << 8)) / 32768;
  };
  float song_peak = 0;
  for (std::size_t i = 0; i < song_frames; ++i)
    song_peak = std::max(song_peak, std::fabs(sample(i)));
  constexpr int kSeconds = 10, kLoudFrom = 4 * kRate;
  const auto master = [&](float base, float gain, double span, bool clipped, bool is_float) {
    const int frames = kSeconds * kRate, loud_end = kLoudFrom + int(span * kRate);
    std::vector<char> wav(44);
    std::memcpy(wav.data(), "RIFF\0\0\0\0WAVEfmt ", 16);
    Put(wav, 16, 16, 4);
    const int bytes = is_float ? 4 : 2;
    Put(wav, 20, is_float ? 3 : 1, 2);
    Put(wav, 22, 1, 2);
    Put(wav, 24, kRate, 4);
    Put(wav, 28, uint32_t(kRate * bytes), 4);
    Put(wav, 32, uint32_t(bytes), 2);
    Put(wav, 34, uint32_t(8 * bytes), 2);
    std::copy_n("data", 4, wav.begin() + 36);
    Put(wav, 40, uint32_t(frames * bytes), 4);
    std::uint32_t x = 2024;
    for (int i = 0; i < frames; ++i) {
      float v = sample(std::size_t(i) % song_frames) * base / song_peak;
      if (i >= kLoudFrom && i < loud_end) {
        v = gain > 0 ? v * gain : float((x = x * 1664525u + 1013904223u) >> 8) / 8388608.0f - 1;
        if (clipped) v = std::clamp(v, -1.0f, 1.0f);
      }
      if (is_float) {
        const auto* p = reinterpret_cast<const char*>(&v);
        wav.insert(wav.end(), p, p + 4);
      } else {
        const auto s = int16_t(std::clamp(std::lround(v * 32767), -32768L, 32767L));
        wav.push_back(char(s & 0xFF));
        wav.push_back(char(s >> 8));
      }
    }
    Put(wav, 4, uint32_t(wav.size() - 8), 4);
    return wav;
  };
  struct Master {
    const char* name;
    std::vector<char> wav;
    double loud_seconds;
  };
  const Master masters[] = {
      {"climax", master(0.575f, 4.27f, 2.0, false, true), 2.0},  // -4.8 dBFS, then +12.6 dB
      {"take", master(0.316f, 100.0f, 1.5, false, true), 1.5},   // -10 dBFS, then +40 dB
      {"noise", master(0.316f, 0, 1.5, true, false), 1.5},
      {"short noise", master(0.316f, 0, 0.3, true, false), 0.3},
  };
  for (const Master& m : masters) ASSERT_TRUE(WriteFile(In(QString(m.name) + ".wav"), m.wav));
  const QStringList ffmpeg = {"-v", "error", "-y", "-i"};
  struct Case {
    const char* master;
    const char* program;
    QStringList arguments;  // %1 the master, %2 the copy
    const char* extension;
  };
  const Case cases[] = {
      {"climax", "opusenc", {"--quiet", "--bitrate", "48", "%1", "%2"}, "opus"},
      {"climax", "oggenc", {"-Q", "-q", "3", "-o", "%2", "%1"}, "ogg"},
      {"climax", "ffmpeg", ffmpeg + QStringList{"%1", "-c:a", "libmp3lame", "-q:a", "4", "%2"},
       "mp3"},
      {"climax", "ffmpeg", ffmpeg + QStringList{"%1", "-c:a", "libmp3lame", "-b:a", "128k", "%2"},
       "mp3"},
      {"take", "opusenc", {"--quiet", "--bitrate", "32", "%1", "%2"}, "opus"},
      {"take", "oggenc", {"-Q", "-q", "0", "-o", "%2", "%1"}, "ogg"},
      {"take", "ffmpeg", ffmpeg + QStringList{"%1", "-c:a", "libmp3lame", "-q:a", "4", "%2"},
       "mp3"},
      {"noise", "opusenc", {"--quiet", "--bitrate", "48", "%1", "%2"}, "opus"},
      {"noise", "oggenc", {"-Q", "-q", "3", "-o", "%2", "%1"}, "ogg"},
      {"noise", "lame", {"--quiet", "-b", "128", "%1", "%2"}, "mp3"},
      {"short noise", "lame", {"--quiet", "-V", "4", "%1", "%2"}, "mp3"},
      {"short noise", "opusenc", {"--quiet", "--bitrate", "96", "%1", "%2"}, "opus"},
  };
  int made = 0;
  for (const Case& c : cases) {
    const QString copy =
        In(QString("%1 by %2 %3.%4").arg(c.master, c.program).arg(++made).arg(c.extension));
    const std::string name = QFileInfo(copy).fileName().toStdString();
    QStringList arguments;
    for (const QString& a : c.arguments)
      arguments << QString(a).replace("%1", In(QString(c.master) + ".wav")).replace("%2", copy);
    QProcess writer;
    writer.start(c.program, arguments);
    ASSERT_TRUE(writer.waitForFinished(testtime::Ms(120000)) && writer.exitCode() == 0)
        << name << ": " << c.program << " is not installed (scripts/install-deps.sh)";
    const Outcome r = RunProgram({"-a", copy, "-l"});
    ExpectOutcome(r, 0, QString(), name.c_str());
    EXPECT_EQ(r.out.filter("AUDIO_LENGTH="), QStringList{"AUDIO_LENGTH=10000 ms"}) << name;
    // The loud moment as the program holds it: no window of it silenced (the song's notes
    // decay to a twentieth of their peak), and its peak sets the scale.
    AudioClip clip;
    ASSERT_TRUE(clip.LoadFile(copy.toStdString())) << name;
    EXPECT_EQ(clip.damaged_seconds, 0) << name;
    const double loud = std::find_if(std::begin(masters), std::end(masters), [&c](const Master& m) {
                          return std::string(m.name) == c.master;
                        })->loud_seconds;
    const int window = clip.sample_rate / 100, channels = clip.channel_count;
    const int from = clip.sample_rate * 4 + 5 * window,
              end = clip.sample_rate * 4 + int(loud * clip.sample_rate) - 5 * window;
    int loudest = 0;
    for (int at = from; at + window <= end; at += window) {
      int peak = 0;
      for (int i = at * channels; i < (at + window) * channels; ++i)
        peak = std::max(peak, std::abs(int(clip.samples[std::size_t(i)])));
      loudest = std::max(loudest, peak);
      if (peak < 32768 / 64) {
        ADD_FAILURE() << name << ": the window at " << double(at) / clip.sample_rate
                      << " s peaks at " << peak;
        break;
      }
    }
    EXPECT_GT(loudest, 32768 / 2) << name << ": the loud moment does not set the scale";
  }
}

// An M4A goes to the platform decoder, which leaves out the frames it cannot decode without
// a word: what the file's sample table holds is held against what came back, and more than a
// tenth of a second missing past the last frame (which its decoders may trim) is told as
// damage. Undamaged files of any rate, either layout and stream copies cut with -ss lose
// nothing and are told nothing.
TEST_F(HostileFiles, AnM4aWhoseFramesDoNotDecodeIsTold) {
  QProcess probe;
  probe.start("ffmpeg", {"-version"});
  ASSERT_TRUE(probe.waitForStarted(30000) && probe.waitForFinished(30000))
      << "ffmpeg is not installed (scripts/install-deps.sh)";
  const auto aac = [this](const QString& name, int rate, int channels, QStringList more) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y", "-i", In("song.wav"), "-ar", QString::number(rate),
                                       "-ac", QString::number(channels), "-c:a", "aac"} +
                               more + QStringList{In(name)});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << name.toStdString();
    return ReadFile(In(name));
  };
  // Every other bit flipped over bytes in the middle of the file's media data: a run of
  // frames the decoder drops.
  const auto flipped = [](std::vector<char> bytes, std::size_t count) {
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
      const std::size_t size = std::size_t(std::uint8_t(bytes[at])) << 24 | std::size_t(std::uint8_t(bytes[at + 1])) << 16 |
                               std::size_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint8_t(bytes[at + 3]);
      if (size < 8) break;
      if (std::string(&bytes[at + 4], 4) == "mdat") {
        const std::size_t middle = at + size / 2;
        for (std::size_t i = middle; i < middle + count && i < at + size; ++i) bytes[i] = char(bytes[i] ^ 0x55);
        break;
      }
      at += size;
    }
    return bytes;
  };
  const std::vector<char> stereo = aac("stereo.m4a", 44100, 2, {});
  const std::vector<char> mono = aac("mono, faststart.m4a", 22050, 1, {"-movflags", "+faststart"});
  const std::vector<char> high = aac("48 kHz mono.m4a", 48000, 1, {});
  QProcess copy;
  copy.start("ffmpeg", {"-v", "error", "-y", "-ss", "0.5", "-i", In("stereo.m4a"), "-c", "copy", In("from 0.5 s.m4a")});
  ASSERT_TRUE(copy.waitForFinished(60000) && copy.exitCode() == 0);
  struct Case {
    const char* name;
    std::vector<char> bytes;
    bool damaged;
  };
  const Case cases[] = {
      {"44100 Hz stereo", stereo, false},
      {"22050 Hz mono, faststart", mono, false},
      {"48000 Hz mono", high, false},
      // The lowest rates, whose decoders trim most of the last frame of 128 and 139 ms.
      {"8000 Hz mono", aac("8000.m4a", 8000, 1, {}), false},
      {"7350 Hz stereo, faststart", aac("7350.m4a", 7350, 2, {"-movflags", "+faststart"}), false},
      {"a stream copy from 0.5 s", ReadFile(In("from 0.5 s.m4a")), false},
      {"44100 Hz stereo, 3,000 bytes of bits flipped", flipped(stereo, 3000), true},
      {"22050 Hz mono, faststart, 3,000 bytes of bits flipped", flipped(mono, 3000), true},
      {"48000 Hz mono, 3,000 bytes of bits flipped", flipped(high, 3000), true},
  };
  for (const Case& c : cases) {
    const QString path = In(QString(c.name) + ".m4a");
    ASSERT_TRUE(WriteFile(path, c.bytes));
    const Outcome length = RunProgram({"-a", path, "-l"});
    if (!c.damaged) {
      ExpectOutcome(length, 0, QString(), c.name);
      EXPECT_TRUE(length.out.filter("The file").isEmpty()) << c.name << ": " << length.out.join('\n').toStdString();
      continue;
    }
    // The bits flipped halfway: the decoder goes on after the frames it lost at their time.
    const char kDamaged[] =
        "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its "
        "music that could not be decoded, beginning at 1.0 s.";
    ExpectOutcome(length, 1, kDamaged, c.name);
    // What was read is transcribed.
    QFile::remove(Out("m4a.xml"));
    const Outcome scored = RunProgram({"-a", path, "-x", Out("m4a.xml")});
    ExpectOutcome(scored, 1, kDamaged, c.name);
    EXPECT_GT(QFileInfo(Out("m4a.xml")).size(), 0) << c.name;
  }
}

// A song followed by a file of another format (`cat a.wav b.flac`): the song is read to its
// last chunk, frame or page, none of the other file is read as samples of it, and the other
// file is told after it with its own header's seconds. Tags and zeros after a song, and a
// song joined to one of its own format, read as before, with nothing said.
TEST_F(HostileFiles, AFileOfAnotherFormatJoinedAfterASongIsTold) {
  using Bytes = std::vector<char>;
  // The other file: the song's first second and a half.
  Bytes shorter = SongWav();
  shorter.resize(44 + std::size_t(kRate) * 3);
  Put(shorter, 4, uint32_t(shorter.size() - 8), 4);
  Put(shorter, 40, uint32_t(kRate) * 3, 4);
  ASSERT_TRUE(WriteFile(In("shorter.wav"), shorter));
  const auto encode = [this](const QString& program, const QStringList& arguments, const QString& made) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000) && process.exitCode() == 0)
        << program.toStdString() << " (scripts/install-deps.sh)";
    return ReadFile(In(made));
  };
  const auto each = [&](const QString& wav, const QString& stem) {
    std::map<QString, Bytes> made;
    made["wav"] = ReadFile(In(wav));
    made["flac"] = encode("flac", {"-s", "-f", "-o", In(stem + ".flac"), In(wav)}, stem + ".flac");
    made["aiff"] = encode("sox", {In(wav), In(stem + ".aiff")}, stem + ".aiff");
    made["wv"] = encode("wavpack", {"-q", "-y", In(wav), "-o", In(stem + ".wv")}, stem + ".wv");
    made["mp3"] = encode("lame", {"--quiet", In(wav), In(stem + ".mp3")}, stem + ".mp3");
    made["ogg"] = encode("oggenc", {"-Q", "-o", In(stem + ".ogg"), In(wav)}, stem + ".ogg");
    made["opus"] = encode("opusenc", {"--quiet", In(wav), In(stem + ".opus")}, stem + ".opus");
    made["oga"] = encode("flac", {"-s", "-f", "--ogg", "-o", In(stem + ".oga"), In(wav)}, stem + ".oga");
    return made;
  };
  std::map<QString, Bytes> song = each("song.wav", "song");
  std::map<QString, Bytes> other = each("shorter.wav", "other");
  const auto joined = [](const Bytes& first, const Bytes& second) {
    Bytes all = first;
    all.insert(all.end(), second.begin(), second.end());
    return all;
  };
  const QString told =
      "The file holds audio of another format after its song: 2.0 s of its song were read, and %1 s of "
      "the other format passed over.";
  struct Case {
    const char* song;
    const char* other;
    const char* other_seconds;  // "*.*" where the encoder's own padding is counted
  };
  const Case cases[] = {
      {"wav", "flac", "1.5"}, {"wav", "aiff", "1.5"}, {"wav", "mp3", "*.*"}, {"wav", "wv", "1.5"},
      {"flac", "wav", "1.5"}, {"flac", "mp3", "*.*"}, {"ogg", "wav", "1.5"}, {"opus", "flac", "1.5"},
      {"mp3", "flac", "1.5"}, {"mp3", "wav", "1.5"}, {"wav", "oga", "1.5"},
      {"oga", "wav", "1.5"},
  };
  for (const Case& c : cases) {
    const QString name = QString("%1 then %2.%1").arg(c.song, c.other);
    const std::string what = name.toStdString();
    ASSERT_TRUE(WriteFile(In(name), joined(song[c.song], other[c.other])));
    QFile::remove(Out("joined.xml"));
    const Outcome run = RunProgram({"-a", In(name), "-x", Out("joined.xml")});
    ExpectOutcome(run, 1, told.arg(c.other_seconds), what.c_str());
    EXPECT_GT(QFileInfo(Out("joined.xml")).size(), 0) << what << ": the song is transcribed";
  }
  // A WAV reads none of the other file as its samples: exactly the song's two seconds.
  for (const char* after : {"flac", "aiff", "wv"}) {
    const QString name = QString("wav then %1.wav").arg(after);
    const Outcome length_run = RunProgram({"-a", In(name), "-l"});
    EXPECT_EQ(length_run.out.filter("AUDIO_LENGTH="), QStringList{"AUDIO_LENGTH=2000 ms"}) << after;
  }

  // Guards: nothing after the song is audio of another format.
  Bytes id3v1 = {'T', 'A', 'G'};
  id3v1.resize(128, ' ');
  Bytes ape(32, '\0');  // an APEv2 header and footer around no items
  const std::string ape_id = "APETAGEX";
  std::copy(ape_id.begin(), ape_id.end(), ape.begin());
  Put(ape, 8, 2000, 4);
  Put(ape, 12, 32, 4);
  Put(ape, 20, 0xA0000000u, 4);
  Bytes ape_tag = joined(ape, ape);
  Put(ape_tag, 52, 0x80000000u, 4);
  struct Guard {
    const char* name;
    Bytes bytes;
    int ms;  // -1: not checked
  };
  const Guard guards[] = {
      {"wav, ID3v1 tag.wav", joined(song["wav"], id3v1), 2000},
      {"wav, zeros.wav", joined(song["wav"], Bytes(4096, '\0')), 2000},
      {"wav then wav.wav", joined(song["wav"], song["wav"]), 4000},
      {"flac, ID3v1 tag.flac", joined(song["flac"], id3v1), 2000},
      {"flac, zeros.flac", joined(song["flac"], Bytes(4096, '\0')), 2000},
      {"flac then flac.flac", joined(song["flac"], song["flac"]), 4000},
      {"mp3, APE and ID3v1 tags.mp3", joined(joined(song["mp3"], ape_tag), id3v1), -1},
      {"mp3, zeros.mp3", joined(song["mp3"], Bytes(4096, '\0')), -1},
      {"mp3 then mp3.mp3", joined(song["mp3"], song["mp3"]), -1},
      {"ogg, zeros.ogg", joined(song["ogg"], Bytes(4096, '\0')), -1},
      {"ogg then ogg.ogg", joined(song["ogg"], song["ogg"]), -1},
      {"opus then opus.opus", joined(song["opus"], song["opus"]), -1},
      // Their readers read the first song alone, untold: only that nothing is said is checked.
      {"wv then wv.wv", joined(song["wv"], song["wv"]), -1},
      {"aiff then aiff.aiff", joined(song["aiff"], song["aiff"]), -1},
  };
  for (const Guard& guard : guards) {
    ASSERT_TRUE(WriteFile(In(guard.name), guard.bytes));
    const Outcome run = RunProgram({"-a", In(guard.name), "-l"});
    ExpectOutcome(run, 0, QString(), guard.name);
    if (guard.ms >= 0) {
      EXPECT_EQ(run.out.filter("AUDIO_LENGTH="), QStringList{QString("AUDIO_LENGTH=%1 ms").arg(guard.ms)})
          << guard.name;
    }
  }
}
