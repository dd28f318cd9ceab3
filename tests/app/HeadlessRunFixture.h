#pragma once
// The headless runs' fixture: a program run as a script runs it, in a home, data, config,
// cache and temporary folders of its own, no runtime folder, no display and no platform named,
// with the songs, MIDI files and projects its tests give it.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <ostream>
#include <string>
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "common/FileBytes.h"
#include "common/HangWatch.h"
#include "common/Rf64Bytes.h"
#include "common/TestHome.h"
#include "common/TestPaths.h"
#include "common/TimeScale.h"
#include "tests/formats/MusicXmlValidation.h"

namespace headlessrun {

constexpr int kRate = 44100;
constexpr double kSongSeconds = 2.0;

const char kOlderProject[] =
    "This project file was made by an older version of Partivox. It has been opened in the "
    "current format; saving it replaces the old format.";
const char kDamagedProject[] = "This project file is damaged or not a project file.";
const char kUnsupported[] = "This audio format is not supported.";
const char kMissing[] = "The audio file does not exist.";
const char kScore[] =
    "This file is a score (MusicXML), not a recording: Partivox transcribes recordings and MIDI files.";
const char kBadRate[] = "The audio's sample rate is not supported.";
const char kRangeError[] = "Error: the lowest and highest notes must be between 1 and 88.";

inline void Append16(std::vector<char>& out, int value) {
  out.push_back(char(value & 0xFF));
  out.push_back(char((value >> 8) & 0xFF));
}
inline void Append32(std::vector<char>& out, std::uint32_t value) {
  Append16(out, int(value & 0xFFFF));
  Append16(out, int(value >> 16));
}

// The header of a 16-bit WAV file whose samples, data_bytes of them, follow it.
inline std::vector<char> WavHeader(std::uint32_t rate, int channels, std::uint32_t data_bytes) {
  std::vector<char> out;
  for (char c : std::string("RIFF")) out.push_back(c);
  Append32(out, 36 + data_bytes);
  for (char c : std::string("WAVEfmt ")) out.push_back(c);
  Append32(out, 16);
  Append16(out, 1);  // PCM
  Append16(out, channels);
  Append32(out, rate);
  Append32(out, rate * 2 * std::uint32_t(channels));
  Append16(out, 2 * channels);
  Append16(out, 16);
  for (char c : std::string("data")) out.push_back(c);
  Append32(out, data_bytes);
  return out;
}

// A mono 16-bit WAV file: the header as given, then the samples.
inline std::vector<char> Wav(std::uint32_t rate, const std::vector<std::int16_t>& samples) {
  std::vector<char> out = WavHeader(rate, 1, std::uint32_t(samples.size() * 2));
  for (std::int16_t s : samples) Append16(out, s);
  return out;
}

// Four plucked notes, C4 E4 G4 C5, half a second each: enough for beats and notes.
inline std::vector<std::int16_t> Arpeggio() {
  const double keys[] = {60, 64, 67, 72};
  std::vector<std::int16_t> samples(std::size_t(kSongSeconds * kRate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i % (kRate / 2)) / kRate;
    const double hz = 440.0 * std::pow(2.0, (keys[i / (kRate / 2)] - 69) / 12.0);
    double v = 0;
    for (int h = 1; h <= 4; ++h) v += std::sin(2 * M_PI * hz * h * t) / h;
    samples[i] = std::int16_t(9000 * v * std::exp(-6 * t));
  }
  return samples;
}

inline std::vector<char> Bytes(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }

// A format-0 MIDI file of 480 ticks a quarter holding one track's events, its end added.
inline std::vector<char> FormatZeroMidi(std::string track) {
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
  const auto size = std::uint32_t(track.size());
  file += "MTrk";
  for (int shift : {24, 16, 8, 0}) file += char((size >> shift) & 0xFF);
  return Bytes(file + track);
}

// A format-0 MIDI file with four quarter notes at 120 quarters per minute.
inline std::vector<char> MidiFile() {
  std::string track;
  for (int key : {60, 64, 67, 72}) {
    track += std::string("\x00\x90", 2) + char(key) + char(80);
    track += std::string("\x83\x60\x80", 3) + char(key) + char(0);  // 480 ticks later
  }
  return FormatZeroMidi(track);
}

// A MIDI delta time or length: seven bits a byte, the first byte the highest.
inline std::string VariableLength(std::uint32_t value) {
  std::string bytes(1, char(value & 0x7F));
  while (value >>= 7) bytes.insert(bytes.begin(), char(0x80 | (value & 0x7F)));
  return bytes;
}

// Twenty minutes of MIDI, cheap to render: a note at the start and one ending at 1200 s, at
// 60 quarters a minute for ten minutes and 30 after (450 s at the default tempo).
inline std::vector<char> TwentyMinuteMidi() {
  const auto tempo = [](std::uint32_t microseconds) {
    return std::string("\xFF\x51\x03", 3) + char(microseconds >> 16) + char(microseconds >> 8) +
           char(microseconds);
  };
  constexpr std::uint32_t kTicksPerQuarter = 480;
  constexpr std::uint32_t kSlowerAt = 600 * kTicksPerQuarter;         // 600 s
  constexpr std::uint32_t kLastOnAt = kSlowerAt + 599 * kTicksPerQuarter / 2;  // 1199 s
  std::string track = std::string("\x00", 1) + tempo(1000000);
  track += std::string("\x00\x90\x3C\x50", 4) + VariableLength(kTicksPerQuarter) + "\x80\x3C" + char(0);
  track += VariableLength(kSlowerAt - kTicksPerQuarter) + tempo(2000000);
  track += VariableLength(kLastOnAt - kSlowerAt) + "\x90\x40\x50";
  track += VariableLength(kTicksPerQuarter / 2) + "\x80\x40" + char(0);
  return FormatZeroMidi(track);
}

// The arpeggio over and over, six seconds of it.
inline std::vector<std::int16_t> SixSeconds() {
  std::vector<std::int16_t> song;
  const std::vector<std::int16_t> arpeggio = Arpeggio();
  while (song.size() < std::size_t(6 * kRate)) song.insert(song.end(), arpeggio.begin(), arpeggio.end());
  return song;
}

using testfiles::ReadFile;
using testfiles::WriteFile;

struct Result {
  bool finished = false;
  int exit_code = -1;
  QStringList out;  // standard output, line by line
  QString err;
  QStringList left_in_temp;
  qint64 elapsed_ms = 0;
  QString hang;  // why a run that did not finish was ended
};

// The ids of the processes whose command line holds the text.
inline QStringList ProcessesNaming(const QString& text) {
  QStringList found;
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return {"/proc unreadable"};
  while (const dirent* entry = ::readdir(processes)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    QFile command_line(QString("/proc/") + entry->d_name + "/cmdline");
    if (command_line.open(QIODevice::ReadOnly) &&
        command_line.readAll().contains(QFile::encodeName(text))) {
      found << entry->d_name;
    }
  }
  ::closedir(processes);
  return found;
}

// What a case sets up beside its arguments.
// Members left out of a case's braces are empty.
struct Setting {
  QString display = {};   // a DISPLAY to set (none by default)
  QString language = {};  // "missing" or "broken": run a copy of the program with such a folder
  QString helper = {};    // a test program to run in a copy as the platform decoder's helper
  rlim_t address_space = 0;  // a limit on the program's address space in bytes (none when 0)
  rlim_t data_segment = 0;   // a limit on its data segment and private writable mappings
  QString matrix_library = {};  // a folder of tests/ whose libopenblas.so.0 the program loads
  QString platform = {};     // a QT_QPA_PLATFORM to set, as a display would allow a window
  QString home = {};         // a home of the case's own (TestHome::Prepare), else the test's
  QString wayland = {};      // a WAYLAND_DISPLAY to set, a socket's name in the runtime folder
};

// The program started under the setting's limits, set in the child before it runs.
class LimitedProcess : public QProcess {
 public:
  explicit LimitedProcess(const Setting& setting)
      : address_space_(setting.address_space), data_segment_(setting.data_segment) {}

 protected:
  void setupChildProcess() override {
    // A test ended from outside (ctest's limit) takes the program with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (const auto& [resource, bytes] : {std::pair<int, rlim_t>{RLIMIT_AS, address_space_},
                                          std::pair<int, rlim_t>{RLIMIT_DATA, data_segment_}}) {
      if (bytes == 0) continue;
      const rlimit limit{bytes, bytes};
      setrlimit(resource, &limit);
    }
  }

 private:
  rlim_t address_space_;
  rlim_t data_segment_;
};

// One folder per case: inputs, outputs, and the program's own home and temporary folders.
class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    for (const char* sub : {"in", "out", "home", "tmp", "in/some_folder", "runtime"}) QDir(root_.path()).mkpath(sub);
    QFile::setPermissions(root_.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    TestHome::Prepare(root_.path() + "/home");
    const QString in = In();
    ASSERT_TRUE(WriteFile(in + "/song.wav", Wav(kRate, Arpeggio())));
    const std::uint64_t song_bytes = std::uint64_t(kSongSeconds * kRate) * 2;
    ASSERT_TRUE(
        WriteFile(in + "/long form.wav", testfiles::AsRf64(Wav(kRate, Arpeggio()), song_bytes)));
    ASSERT_TRUE(WriteFile(in + "/rate0.wav", Wav(0, std::vector<std::int16_t>(1000))));
    ASSERT_TRUE(WriteFile(in + "/notes.txt", Bytes("Bring the sheet music on Tuesday.\n")));
    ASSERT_TRUE(WriteFile(in + "/crash.m4a", Bytes("crash")));  // tells the stand-in helper to crash
    const std::vector<char> midi = MidiFile();
    ASSERT_TRUE(WriteFile(in + "/tune.mid", midi));
    ASSERT_TRUE(WriteFile(in + "/noheader.mid", std::vector<char>(midi.begin() + 14, midi.end())));
    ASSERT_TRUE(WriteFile(in + "/cut.mid", std::vector<char>(midi.begin(), midi.begin() + 30)));
    std::string garbage;
    while (garbage.size() < 300) garbage += "not a project file ";
    ASSERT_TRUE(WriteFile(in + "/garbage.pvxd", Bytes(garbage)));
    ASSERT_TRUE(WriteFile(in + "/empty.pvxd", {}));
    // A score, plain and compressed, as a notation program writes them.
    const std::string score =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
        "<score-partwise version=\"4.0\"><part-list/></score-partwise>\n";
    for (const char* name : {"score.xml", "score.musicxml", "score.mp3", "score"})
      ASSERT_TRUE(WriteFile(in + "/" + name, Bytes(score)));
    const std::string mimetype = "application/vnd.recordare.musicxml";
    std::string archive("PK\x03\x04\x14\0\0\0\0\0\0\0\0\0\0\0\0\0", 18);
    for (std::size_t size : {mimetype.size(), mimetype.size()})
      for (int i = 0; i < 4; ++i) archive += char((size >> (8 * i)) & 0xFF);
    archive += std::string("\x08\0\0\0", 4) + "mimetype" + mimetype;
    ASSERT_TRUE(WriteFile(in + "/score.mxl", Bytes(archive)));
  }

  QString In() const { return root_.path() + "/in"; }
  QString Out() const { return root_.path() + "/out"; }

  // "{in}" and "{out}" stand for the two folders.
  QString Expand(QString text) const {
    return text.replace("{in}", In()).replace("{out}", Out()).replace("{bin}", install_dir_);
  }

  QString Program(const Setting& setting) {
    const QString built = testpaths::BinaryDir() + "/bin/partivox";
    if (setting.language.isEmpty() && setting.helper.isEmpty()) return built;
    // The program finds its language files and its decoding helper beside itself: a copy
    // with its own folder.
    install_dir_ = root_.path() + "/install";
    QDir().mkpath(install_dir_);
    const QString copy = install_dir_ + "/partivox";
    if (!QFile::exists(copy)) {
      EXPECT_TRUE(QFile::copy(built, copy));
    }
    const QString helper = setting.helper.isEmpty() ? testpaths::BinaryDir() + "/bin/partivox-decode"
                                                    : testpaths::BinaryDir() + "/tests/" + setting.helper;
    if (!QFile::exists(install_dir_ + "/partivox-decode")) {
      EXPECT_TRUE(QFile::copy(helper, install_dir_ + "/partivox-decode"));
    }
    if (setting.language == "broken") {
      QDir().mkpath(install_dir_ + "/languages");
      EXPECT_TRUE(WriteFile(install_dir_ + "/languages/English.json", Bytes("{\"LANGUAGE\": \"E\", oops")));
    }
    return copy;
  }

  // The program's own home and temporary folder, no runtime folder and no display.
  QProcessEnvironment ProgramEnvironment(const Setting& setting) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = setting.home.isEmpty() ? root_.path() + "/home" : setting.home;
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("FONTCONFIG_FILE", TestHome::FontConfigFileOf(home));
    env.remove("FONTCONFIG_PATH");
    env.remove("FONTCONFIG_SYSROOT");
    env.insert("TMPDIR", root_.path() + "/tmp");
    env.remove("XDG_RUNTIME_DIR");
    env.remove("QT_QPA_PLATFORM");  // the program must manage without a display by itself
    env.remove("WAYLAND_DISPLAY");
    env.remove("DISPLAY");
    if (!setting.display.isEmpty()) env.insert("DISPLAY", setting.display);
    if (!setting.platform.isEmpty()) {
      env.insert("QT_QPA_PLATFORM", setting.platform);
      // A session that can show a window gives it a runtime folder.
      env.insert("XDG_RUNTIME_DIR", root_.path() + "/runtime");
    }
    if (!setting.wayland.isEmpty()) {
      env.insert("WAYLAND_DISPLAY", setting.wayland);
      env.insert("XDG_RUNTIME_DIR", root_.path() + "/runtime");
    }
    if (!setting.matrix_library.isEmpty())
      env.insert("LD_LIBRARY_PATH", testpaths::BinaryDir() + "/tests/" + setting.matrix_library);
    return env;
  }

  // hang_s tells a hang from a run slowed by a busy machine (common/HangWatch.h): the processor
  // time past which the run's processes are taken to spin, far past the slowest run seen; one
  // that uses none for kIdleSeconds waits for ever. A busy machine stretches neither.
  static constexpr int kIdleSeconds = 120;
  Result RunProgram(const QStringList& args, const Setting& setting = {}, int hang_s = 120) {
    const QString program = Program(setting);
    LimitedProcess process(setting);
    process.setProcessEnvironment(ProgramEnvironment(setting));
    QStringList expanded;
    for (const QString& a : args) expanded << Expand(a);
    QElapsedTimer timer;
    timer.start();
    process.start(program, expanded);
    Result r;
    hangwatch::HangWatch watch(pid_t(process.processId()), hang_s, kIdleSeconds);
    while (process.state() != QProcess::NotRunning && !watch.Hung()) process.waitForFinished(100);
    r.finished = process.state() == QProcess::NotRunning;
    if (!r.finished) {
      r.hang = watch.Why();
      process.kill();
      process.waitForFinished(-1);
    }
    r.elapsed_ms = timer.elapsed();
    r.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (out.endsWith('\n')) out.chop(1);
    if (!out.isEmpty()) r.out = out.split('\n');
    r.err = QString::fromUtf8(process.readAllStandardError());
    r.left_in_temp = LeftInTemp();
    return r;
  }

  // What the program left in its temporary folder once it has gone. The web engine's helper
  // processes remove their shared-memory files just after the program has gone; on a busy
  // machine that can take a moment.
  QStringList LeftInTemp() const {
    const QDir temp(root_.path() + "/tmp");
    const auto entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
    for (int wait = 0; wait < 50 * testtime::Factor() && !temp.entryList(entries).isEmpty(); ++wait) QThread::msleep(100);
    return temp.entryList(entries);
  }

  // Expected lines match exactly; one ending in "*" matches any line that starts so.
  static void ExpectLines(const QStringList& got, const QStringList& expected) {
    bool same = got.size() == expected.size();
    for (int i = 0; same && i < got.size(); ++i) {
      const QString& e = expected[i];
      same = e.endsWith('*') ? got[i].startsWith(e.chopped(1)) : got[i] == e;
    }
    EXPECT_TRUE(same) << "standard output:\n  " << got.join("\n  ").toStdString()
                      << "\nexpected:\n  " << expected.join("\n  ").toStdString();
  }

  static void ExpectCleanRun(const Result& r) {
    ASSERT_TRUE(r.finished) << "the program hangs: " << r.hang.toStdString();
    EXPECT_TRUE(r.left_in_temp.isEmpty()) << "left behind: " << r.left_in_temp.join(' ').toStdString();
    EXPECT_FALSE(r.err.contains("XDG_RUNTIME_DIR")) << r.err.toStdString();
  }

  // How a run under a memory limit must end: with the score, or when the song cannot fit with
  // the memory message and no output. Where the threads asked for decide it, the message comes
  // from the estimate before the run, not from an allocation that failed once it had started;
  // a song far longer than the limit holds never starts and is always told so.
  enum class Ending { kScore, kScoreOrMemoryMessage, kScoreOrToldAtStart, kToldAtStart };
  static void ExpectEnding(const Result& r, Ending ending, const QString& score,
                           const QStringList& score_lines = {"Using internal audio decoder"}) {
    if (!r.finished) return;  // told by ExpectCleanRun
    if (r.exit_code == 0) {
      EXPECT_NE(ending, Ending::kToldAtStart) << "a song that cannot fit was transcribed";
      ExpectLines(r.out, score_lines);
      EXPECT_TRUE(QFile::exists(score));
      return;
    }
    EXPECT_NE(ending, Ending::kScore) << "exit code " << r.exit_code << ", printed: " << r.out.join('\n').toStdString();
    EXPECT_EQ(r.exit_code, 1) << r.err.toStdString();
    ASSERT_FALSE(r.out.isEmpty());
    const QString& last = r.out.back();
    const bool told_at_start = last.startsWith("Transcribing this song needs about");
    EXPECT_TRUE(told_at_start || (ending == Ending::kScoreOrMemoryMessage && last.startsWith("Partivox ran out of memory.")))
        << r.out.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(score));
  }

  // A stereo WAV of this many minutes of silence, written as a sparse file: its samples are
  // a hole that takes no disk and reads as zeros.
  QString SilentMinutes(int minutes) const {
    const QString path = In() + "/" + QString::number(minutes) + " minutes.wav";
    if (QFile::exists(path)) return path;
    const std::uint32_t data_bytes = std::uint32_t(minutes) * 60 * kRate * 4;
    const std::vector<char> header = WavHeader(kRate, 2, data_bytes);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(header.data(), qint64(header.size())), qint64(header.size()));
    EXPECT_TRUE(file.resize(qint64(header.size()) + data_bytes));
    return path;
  }

  static constexpr rlim_t kMib = 1024 * 1024;
  // A song transcribed under each case's limit, set in the setting's field `limit_of`, each
  // case with a home and font cache of its own.
  struct LimitCase {
    rlim_t limit;
    QString threads;  // empty: as many as the machine has
    Ending ending;
    int minutes = 0;  // a silent WAV this long (SilentMinutes); the six-second song when 0
    bool pdf = false;  // a PDF as well, which the page engine writes
    // Where the memory message refuses the run, it runs again with the limit raised by what
    // the message says is needed beyond what is free (and a little): that gives the score.
    bool again = false;
    bool project = false;  // the project of the two-second song instead (MakeProjects), saved anew
    // Told before the application object: neither Qt nor fontconfig ran, and no font cache
    // was written in the run's home.
    bool before_qt = false;
  };
  // The figures of the memory message ("needs about X GB of memory, and Y GB is free"), or
  // -1 and -1 where the run printed none.
  static std::pair<double, double> MemoryFigures(const QStringList& out) {
    const QRegExp figures(
        "Transcribing this song needs about (\\d+\\.\\d) GB of memory, and (\\d+\\.\\d) GB is free\\..*");
    for (const QString& line : out) {
      if (figures.exactMatch(line)) return {figures.cap(1).toDouble(), figures.cap(2).toDouble()};
    }
    return {-1.0, -1.0};
  }
  void ExpectEndingsUnderLimits(rlim_t Setting::*limit_of, const std::vector<LimitCase>& cases) {
    ASSERT_TRUE(WriteFile(In() + "/six.wav", Wav(kRate, SixSeconds())));
    int row = 0;
    for (const LimitCase& c : cases) {
      SCOPED_TRACE(std::to_string(c.limit / kMib) + " MiB, threads: " + c.threads.toStdString() +
                   (c.minutes > 0 ? ", " + std::to_string(c.minutes) + " minutes" : std::string()) +
                   (c.pdf ? ", with a PDF" : "") + (c.project ? ", a project" : ""));
      if (c.project && !QFile::exists(In() + "/song.pvxd")) {
        MakeProjects();
        ASSERT_TRUE(QFile::exists(In() + "/song.pvxd"));
      }
      const QString song =
          c.project ? "{in}/song.pvxd" : c.minutes > 0 ? SilentMinutes(c.minutes) : "{in}/six.wav";
      QStringList args{"-a", song, "-x", "{out}/o.xml"};
      if (!c.threads.isEmpty()) args << "-z" << c.threads;
      if (c.pdf) args << "-p" << "{out}/o.pdf";
      if (c.project) args << "-d" << "{out}/o.pvxd";
      const QStringList score_lines =
          c.project ? QStringList() : QStringList{"Using internal audio decoder"};
      // A run that hangs is killed (RunProgram): the bound is processor time.
      auto run = [&](rlim_t limit, int hang_s) {
        for (const char* output : {"o.xml", "o.pdf", "o.pvxd"}) QFile::remove(Out() + "/" + output);
        Setting limited;
        limited.*limit_of = limit;
        limited.home = root_.path() + "/home-" + QString::number(++row);
        TestHome::Prepare(limited.home);
        return RunProgram(args, limited, hang_s);
      };
      const Result r = run(c.limit, 120);
      ExpectCleanRun(r);
      ExpectEnding(r, c.ending, Out() + "/o.xml", score_lines);
      if (c.pdf) {
        EXPECT_EQ(QFile::exists(Out() + "/o.pdf"), r.exit_code == 0);
      }
      if (c.before_qt) {
        const QDir cache(root_.path() + "/home-" + QString::number(row) + "/cache/fontconfig");
        EXPECT_TRUE(cache.entryList({"*.cache-*"}, QDir::Files).isEmpty())
            << "font caches written: " << cache.entryList(QDir::Files).join(' ').toStdString();
      }
      const auto [needed_gb, free_gb] = MemoryFigures(r.out);
      if (!c.again || needed_gb < 0) continue;
      const rlim_t raised = c.limit + rlim_t((needed_gb - free_gb) * 1e9) + 16 * kMib;
      SCOPED_TRACE("again at " + std::to_string(raised / kMib) + " MiB: " + r.out.back().toStdString());
      // A whole transcription: 165 s of processor time for twenty minutes, 260 s for thirty.
      const Result again = run(raised, 120 + 100 * c.minutes);
      ExpectCleanRun(again);
      ExpectEnding(again, Ending::kScore, Out() + "/o.xml", score_lines);
    }
  }

  // An input made with ffmpeg from the test song, as users' files are made by their tools.
  QString Converted(const QString& name, const QStringList& codec) {
    const QString path = In() + "/" + name;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start("ffmpeg", QStringList{"-loglevel", "error", "-y", "-i", In() + "/song.wav"} + codec +
                               QStringList{path});
    EXPECT_TRUE(ffmpeg.waitForStarted()) << "ffmpeg could not be started (package ffmpeg)";
    EXPECT_TRUE(ffmpeg.waitForFinished(testtime::Ms(60000)));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAll().toStdString();
    return path;
  }

  // A project written by the program, and a copy stamped with the previous format version.
  void MakeProjects() {
    const Result r = RunProgram({"-a", "{in}/song.wav", "-d", "{in}/song.pvxd"});
    ASSERT_EQ(r.exit_code, 0) << r.out.join('\n').toStdString();
    std::vector<char> bytes = ReadFile(In() + "/song.pvxd");
    // The record opens with its version field: tag 1, length 4, big-endian value.
    ASSERT_GT(bytes.size(), 10u);
    ASSERT_EQ(bytes[9], 9);
    bytes[9] = 8;
    ASSERT_TRUE(WriteFile(In() + "/old.pvxd", bytes));
  }

  QTemporaryDir root_;
  QString install_dir_;
};


}  // namespace headlessrun
