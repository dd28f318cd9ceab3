// The real program run headless, as a script runs it: each case gets its own home, data,
// config, cache and temporary folders, no runtime folder, no display and no platform named,
// and is judged by its exit code, exactly the lines it prints on standard output, the
// outputs it leaves and the temporary folder it must leave empty.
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
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "common/FileBytes.h"
#include "common/Rf64Bytes.h"
#include "common/TestHome.h"
#include "common/TestPaths.h"
#include "common/TimeScale.h"
#include "tests/formats/MusicXmlValidation.h"

namespace {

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

void Append16(std::vector<char>& out, int value) {
  out.push_back(char(value & 0xFF));
  out.push_back(char((value >> 8) & 0xFF));
}
void Append32(std::vector<char>& out, std::uint32_t value) {
  Append16(out, int(value & 0xFFFF));
  Append16(out, int(value >> 16));
}

// The header of a 16-bit WAV file whose samples, data_bytes of them, follow it.
std::vector<char> WavHeader(std::uint32_t rate, int channels, std::uint32_t data_bytes) {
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
std::vector<char> Wav(std::uint32_t rate, const std::vector<std::int16_t>& samples) {
  std::vector<char> out = WavHeader(rate, 1, std::uint32_t(samples.size() * 2));
  for (std::int16_t s : samples) Append16(out, s);
  return out;
}

// Four plucked notes, C4 E4 G4 C5, half a second each: enough for beats and notes.
std::vector<std::int16_t> Arpeggio() {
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

std::vector<char> Bytes(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }

// A format-0 MIDI file of 480 ticks a quarter holding one track's events, its end added.
std::vector<char> FormatZeroMidi(std::string track) {
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
  const auto size = std::uint32_t(track.size());
  file += "MTrk";
  for (int shift : {24, 16, 8, 0}) file += char((size >> shift) & 0xFF);
  return Bytes(file + track);
}

// A format-0 MIDI file with four quarter notes at 120 quarters per minute.
std::vector<char> MidiFile() {
  std::string track;
  for (int key : {60, 64, 67, 72}) {
    track += std::string("\x00\x90", 2) + char(key) + char(80);
    track += std::string("\x83\x60\x80", 3) + char(key) + char(0);  // 480 ticks later
  }
  return FormatZeroMidi(track);
}

// A MIDI delta time or length: seven bits a byte, the first byte the highest.
std::string VariableLength(std::uint32_t value) {
  std::string bytes(1, char(value & 0x7F));
  while (value >>= 7) bytes.insert(bytes.begin(), char(0x80 | (value & 0x7F)));
  return bytes;
}

// Twenty minutes of MIDI, cheap to render: a note at the start and one ending at 1200 s, at
// 60 quarters a minute for ten minutes and 30 after (450 s at the default tempo).
std::vector<char> TwentyMinuteMidi() {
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
std::vector<std::int16_t> SixSeconds() {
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
};

// The ids of the processes whose command line holds the text.
QStringList ProcessesNaming(const QString& text) {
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

  // timeout_s tells a hang from a run slowed by a busy machine: far past the slowest run seen.
  Result RunProgram(const QStringList& args, const Setting& setting = {}, int timeout_s = 120) {
    const QString program = Program(setting);
    LimitedProcess process(setting);
    process.setProcessEnvironment(ProgramEnvironment(setting));
    QStringList expanded;
    for (const QString& a : args) expanded << Expand(a);
    QElapsedTimer timer;
    timer.start();
    process.start(program, expanded);
    Result r;
    r.finished = process.waitForFinished(testtime::Ms(timeout_s * 1000));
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
    ASSERT_TRUE(r.finished) << "the program did not end within a minute";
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
      // A run that does not end is killed at the time limit.
      auto run = [&](rlim_t limit, int timeout_s) {
        for (const char* output : {"o.xml", "o.pdf", "o.pvxd"}) QFile::remove(Out() + "/" + output);
        Setting limited;
        limited.*limit_of = limit;
        limited.home = root_.path() + "/home-" + QString::number(++row);
        TestHome::Prepare(limited.home);
        return RunProgram(args, limited, timeout_s);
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
      const Result again = run(raised, 300);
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

struct Case {
  const char* name;
  QStringList args;
  int exit_code;
  QStringList out;
  QStringList written;  // the files that must be in {out} afterwards, and no others
  Setting setting = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const QString kExample =
    "No source file given. Example: partivox -a song.wav -x score.xml (partivox --help lists every option)";

std::vector<Case> Cases() {
  const QString wav_decoder = "Using internal audio decoder";
  const QString os_decoder = "Using OS audio libs";
  return {
      // Inputs that cannot be transcribed: the reason, exit 1 and nothing written.
      {"text file", {"-a", "{in}/notes.txt", "-x", "{out}/o.xml"}, 1, {os_decoder, kUnsupported}, {}},
      {"folder", {"-a", "{in}/some_folder", "-x", "{out}/o.xml"}, 1,
       {"This is a folder, not a file: {in}/some_folder"}, {}},
      // A score is known by its content, whatever its name, and is not transcribed.
      {"MusicXML score", {"-a", "{in}/score.xml", "-x", "{out}/o.xml"}, 1, {kScore}, {}},
      {"MusicXML score of another ending", {"-a", "{in}/score.musicxml", "-x", "{out}/o.xml"}, 1, {kScore}, {}},
      {"MusicXML score under an audio name", {"-a", "{in}/score.mp3", "-x", "{out}/o.xml"}, 1, {kScore}, {}},
      {"MusicXML score without a name", {"-a", "{in}/score", "-x", "{out}/o.xml"}, 1, {kScore}, {}},
      {"compressed MusicXML score", {"-a", "{in}/score.mxl", "-x", "{out}/o.xml"}, 1, {kScore}, {}},
      // Our WAV reader's verdict is final: the platform decoder is not tried on such a header.
      {"sample rate 0", {"-a", "{in}/rate0.wav", "-x", "{out}/o.xml"}, 1, {kBadRate}, {}},
      {"missing file", {"-a", "{in}/missing.wav", "-x", "{out}/o.xml"}, 1,
       {"Warning: could not find input file {in}/missing.wav", kMissing}, {}},
      {"MIDI without header", {"-a", "{in}/noheader.mid", "-x", "{out}/o.xml"}, 1,
       {"The file could not be read. {in}/noheader.mid: no Standard MIDI File header"}, {}},
      {"MIDI cut off", {"-a", "{in}/cut.mid", "-x", "{out}/o.xml"}, 1,
       {"The file could not be read. {in}/cut.mid: track 1 is cut off"}, {}},
      {"MIDI missing", {"-a", "{in}/missing.mid", "-x", "{out}/o.xml"}, 1,
       {"Warning: could not find input file {in}/missing.mid",
        "The file could not be read. cannot open {in}/missing.mid"},
       {}},
      {"garbage project", {"-a", "{in}/garbage.pvxd", "-x", "{out}/o.xml"}, 1, {kDamagedProject}, {}},
      {"empty project", {"-a", "{in}/empty.pvxd", "-x", "{out}/o.xml"}, 1, {kDamagedProject}, {}},
      // The audio length, and the reason before -1 when there is none.
      {"length", {"-a", "{in}/song.wav", "-l"}, 0, {wav_decoder, "AUDIO_LENGTH=2000 ms"}, {}},
      {"length of an RF64 WAV", {"-a", "{in}/long form.wav", "-l"}, 0,
       {wav_decoder, "AUDIO_LENGTH=2000 ms"}, {}},
      {"length of a text file", {"-a", "{in}/notes.txt", "-l"}, 1,
       {os_decoder, kUnsupported, "AUDIO_LENGTH=-1 ms"}, {}},
      {"length of a missing file", {"-a", "{in}/missing.wav", "-l"}, 1,
       {"Warning: could not find input file {in}/missing.wav", kMissing, "AUDIO_LENGTH=-1 ms"}, {}},
      // The length takes no song's memory: under a limit that would refuse a transcription.
      {"length under a tight address-space limit", {"-a", "{in}/song.wav", "-l"}, 0,
       {wav_decoder, "AUDIO_LENGTH=2000 ms"}, {}, {{}, {}, {}, 480 * 1024 * 1024}},
      // MIDI input takes its own road and prints nothing.
      {"MIDI", {"-a", "{in}/tune.mid", "-x", "{out}/o.xml"}, 0, {}, {"o.xml"}},
      // Refused command lines: the reason and exit 2, before any work.
      {"lowest key 0", {"-a", "{in}/song.wav", "-j", "0", "-x", "{out}/o.xml"}, 2, {kRangeError}, {}},
      {"highest key 89", {"-a", "{in}/song.wav", "-k", "89", "-x", "{out}/o.xml"}, 2, {kRangeError}, {}},
      {"lowest key not a number", {"-a", "{in}/song.wav", "-j", "abc", "-x", "{out}/o.xml"}, 2,
       {kRangeError}, {}},
      {"range under an octave", {"-a", "{in}/song.wav", "-j", "1", "-k", "11", "-x", "{out}/o.xml"}, 2,
       {"Error: the lowest and highest notes cannot be less than an octave apart."}, {}},
      {"threads not a number", {"-a", "{in}/song.wav", "-z", "abc", "-x", "{out}/o.xml"}, 2,
       {"Error: the number of threads (-z) must be a whole number of 1 or more, not \"abc\"."}, {}},
      {"threads 0", {"-a", "{in}/song.wav", "-z", "0", "-x", "{out}/o.xml"}, 2,
       {"Error: the number of threads (-z) must be a whole number of 1 or more, not \"0\"."}, {}},
      {"headless without source", {"-a"}, 2, {kExample}, {}},
      {"unknown option", {"--bogus"}, 2,
       {"Error: Unknown option 'bogus'. (partivox --help lists every option)"}, {}},
      {"value missing", {"-a", "{in}/song.wav", "-x"}, 2,
       {"Error: Missing value after '-x'. (partivox --help lists every option)"}, {}},
      {"no arguments", {}, 0, {kExample}, {}},
      {"version", {"--version"}, 0, {"Partivox 4.16.0"}, {}},
      // A display that is not there never matters.
      {"stale display, length", {"-a", "{in}/song.wav", "-l"}, 0, {wav_decoder, "AUDIO_LENGTH=2000 ms"}, {},
       {":97", {}}},
      {"stale display, refused", {"-a", "{in}/song.wav", "-k", "89"}, 2, {kRangeError}, {}, {":97", {}}},
      // Times that do not fit: one line says what was done instead.
      {"start past the end", {"-a", "{in}/song.wav", "-s", "10000", "-x", "{out}/o.xml"}, 0,
       {wav_decoder,
        "Note: the requested range 10000 ms to the end does not fit the audio (2000 ms long); 0 ms to "
        "2000 ms was processed instead."},
       {"o.xml"}},
      {"end past the end", {"-a", "{in}/song.wav", "-s", "500", "-e", "9000", "-x", "{out}/o.xml"}, 0,
       {wav_decoder,
        "Note: the requested range 500 ms to 9000 ms does not fit the audio (2000 ms long); 500 ms to "
        "2000 ms was processed instead."},
       {"o.xml"}},
      {"start before the start", {"-a", "{in}/song.wav", "-s", "-1000", "-e", "1500", "-x", "{out}/o.xml"}, 0,
       {wav_decoder,
        "Note: the requested range -1000 ms to 1500 ms does not fit the audio (2000 ms long); 0 ms to "
        "1500 ms was processed instead."},
       {"o.xml"}},
      {"range inside", {"-a", "{in}/song.wav", "-s", "500", "-e", "1500", "-x", "{out}/o.xml"}, 0,
       {wav_decoder}, {"o.xml"}},
      // More threads than the machine has cores: as many as it has.
      {"threads beyond the cores", {"-a", "{in}/song.wav", "-z", "2147483647", "-x", "{out}/o.xml"}, 0,
       {wav_decoder}, {"o.xml"}},
      // Without usable language files every text is still English; a broken file is named once.
      {"no language files", {"-a", "{in}/notes.txt", "-x", "{out}/o.xml"}, 1,
       {"Could not find language English in {bin}/languages", os_decoder, kUnsupported}, {}, {{}, "missing"}},
      // The platform decoder's crash ends its helper, not the program.
      {"platform decoder crashes", {"-a", "{in}/crash.m4a", "-x", "{out}/o.xml"}, 1,
       {"Could not find language English in {bin}/languages", os_decoder, kUnsupported}, {},
       {{}, {}, "decode_stand_in"}},
      {"broken language file", {"-a", "{in}/garbage.pvxd", "-x", "{out}/o.xml"}, 1,
       {"Error loading language file \"English\": [json.exception.parse_error*", kDamagedProject}, {},
       {{}, "broken"}},
      // A matrix library without its buffer pool's functions: the products then take no turns.
      {"matrix library without its pool", {"-a", "{in}/song.wav", "-x", "{out}/o.xml"}, 0, {wav_decoder},
       {"o.xml"}, {{}, {}, {}, 0, 0, "blas_stand_in"}},
      {"matrix library without its pool, data limit", {"-a", "{in}/song.wav", "-z", "2", "-x", "{out}/o.xml"},
       0, {wav_decoder}, {"o.xml"}, {{}, {}, {}, 0, rlim_t(1) << 31, "blas_stand_in"}},
  };
}

class HeadlessCase : public HeadlessRun, public ::testing::WithParamInterface<Case> {};

// A run walked up the address-space limits (MemoryWalk): its source and options.
struct WalkRow {
  const char* name;
  // "three seconds", "twenty minutes", "project", "MIDI", "twenty-minute project" or
  // "twenty-minute MIDI"
  const char* source;
  QStringList options;
};

void PrintTo(const WalkRow& row, std::ostream* os) { *os << row.name; }

class MemoryWalk : public HeadlessRun, public ::testing::WithParamInterface<WalkRow> {
 protected:
  // The row's source, made on first use: the six-second song's first three seconds, a silent
  // WAV (cheap to transcribe, as long as music to every check), the two-second song's project,
  // the silent WAV's project, a MIDI file of two notes twenty minutes apart.
  QString Source(const QString& source) {
    if (source == "twenty minutes") return SilentMinutes(20);
    if (source == "MIDI") return In() + "/tune.mid";
    if (source == "twenty-minute MIDI") {
      EXPECT_TRUE(WriteFile(In() + "/twenty.mid", TwentyMinuteMidi()));
      return In() + "/twenty.mid";
    }
    if (source == "twenty-minute project") {
      const Result r = RunProgram({"-a", SilentMinutes(20), "-d", "{in}/twenty.pvxd"}, {}, 900);
      EXPECT_EQ(r.exit_code, 0) << r.out.join('\n').toStdString();
      return In() + "/twenty.pvxd";
    }
    if (source == "project") {
      MakeProjects();
      return In() + "/song.pvxd";
    }
    const std::vector<std::int16_t> six = SixSeconds();
    EXPECT_TRUE(WriteFile(In() + "/three.wav",
                          Wav(kRate, std::vector<std::int16_t>(six.begin(), six.begin() + 3 * kRate))));
    return In() + "/three.wav";
  }
};

}  // namespace

TEST_P(HeadlessCase, ExitCodeLinesAndOutputs) {
  const Case& c = GetParam();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  if (c.setting.address_space != 0 || c.setting.data_segment != 0)
    GTEST_SKIP() << "a sanitizer's shadow memory is a mapping far larger than any such limit";
#endif
  const Result r = RunProgram(c.args, c.setting);
  ExpectCleanRun(r);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.err.toStdString();
  QStringList expected;
  for (const QString& line : c.out) expected << Expand(line);
  ExpectLines(r.out, expected);
  EXPECT_EQ(QDir(Out()).entryList(QDir::Files), c.written);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HeadlessCase, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// The audio length asked for without -a ends the same way whether a window could show or
// not: a file that gives no length is a failure either way.
TEST_F(HeadlessRun, TheAudioLengthEndsAlikeWithOrWithoutADisplay) {
  struct Row {
    const char* input;
    int exit_code;
    const char* length;
  };
  // The window's start-up chores stay away from the network.
  QSettings ini(TestHome::PreferencesFileOf(root_.path() + "/home"), QSettings::IniFormat);
  ini.setValue("check_for_updates_on_open", false);
  ini.setValue("send_usage_information", false);
  ini.sync();
  const Row rows[] = {{"{in}/song.wav", 0, "AUDIO_LENGTH=2000 ms"},
                      {"{in}/notes.txt", 1, "AUDIO_LENGTH=-1 ms"},
                      {"{in}/missing.wav", 1, "AUDIO_LENGTH=-1 ms"}};
  for (const Row& row : rows) {
    for (const char* platform : {"", "offscreen"}) {
      SCOPED_TRACE(std::string(row.input) + (*platform ? " with a window's platform" : " without a display"));
      Setting setting;
      setting.platform = platform;
      const Result r = RunProgram({row.input, "-l"}, setting);
      ExpectCleanRun(r);
      EXPECT_EQ(r.exit_code, row.exit_code) << r.out.join('\n').toStdString();
      EXPECT_TRUE(r.out.contains(row.length)) << r.out.join('\n').toStdString();
    }
  }
}

TEST_F(HeadlessRun, EmptyNameFailsAtOnce) {
  // The platform decoder would wait ten seconds for a file that is not there: the empty name
  // ends about as soon as a missing file's name does (both pay the program's start-up, which
  // a slow build or a busy machine makes long).
  const Result missing = RunProgram({"-a", "{in}/missing.wav", "-x", "{out}/o.xml"});
  const Result r = RunProgram({"-a", "", "-x", "{out}/o.xml"});
  ExpectCleanRun(r);
  EXPECT_EQ(r.exit_code, 1);
  ExpectLines(r.out, {"Warning: could not find input file ", kMissing});
  EXPECT_LT(r.elapsed_ms, missing.elapsed_ms + 6000) << "a missing file's name took " << missing.elapsed_ms << " ms";
}

TEST_F(HeadlessRun, RecordingGivesEveryOutputAndItsProjectTheSameScore) {
  const Result r = RunProgram({"-a", "{in}/song.wav", "-x", "{out}/o.xml", "-m", "{out}/o.mid", "-d",
                               "{out}/o.pvxd", "-c", "{out}/o.csv"});
  ExpectCleanRun(r);
  EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
  ExpectLines(r.out, {"Using internal audio decoder"});
  EXPECT_EQ(QDir(Out()).entryList(QDir::Files), (QStringList{"o.csv", "o.mid", "o.pvxd", "o.xml"}));
  const testxml::SchemaCheck check = testxml::ValidateMusicXmlFile(Out() + "/o.xml");
  EXPECT_TRUE(check.valid) << check.messages.toStdString();
  EXPECT_TRUE(ReadFile(Out() + "/o.mid").size() > 14u);
  EXPECT_TRUE(ReadFile(Out() + "/o.csv").size() > 0u);

  const Result reopened = RunProgram({"-a", "{out}/o.pvxd", "-x", "{out}/again.xml"});
  ExpectCleanRun(reopened);
  EXPECT_EQ(reopened.exit_code, 0);
  ExpectLines(reopened.out, {});
  const std::vector<char> first = ReadFile(Out() + "/o.xml");
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == ReadFile(Out() + "/again.xml")) << "the reopened project wrote another score";
}

// The PDF is laid out by the sheet-music page without a display and lands as a real A4 score;
// a folder that cannot take it is reported. Both leave the temporary folder empty.
TEST_F(HeadlessRun, PdfOutputIsAnA4ScoreAndAnUnwritablePathIsReported) {
  const Result r = RunProgram({"-a", "{in}/song.wav", "-p", "{out}/song.pdf"});
  ExpectCleanRun(r);
  EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
  ExpectLines(r.out, {"Using internal audio decoder"});
  EXPECT_EQ(QDir(Out()).entryList(QDir::Files), QStringList{"song.pdf"});
  const std::vector<char> pdf = ReadFile(Out() + "/song.pdf");
  ASSERT_GT(pdf.size(), 1000u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
  QProcess info;
  info.start("pdfinfo", {Out() + "/song.pdf"});
  ASSERT_TRUE(info.waitForStarted()) << "pdfinfo is missing (package poppler-utils)";
  info.waitForFinished(testtime::Ms(30000));
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains("(A4)"));

  QFile blocker(Out() + "/not_a_folder");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const Result refused = RunProgram({"-a", "{in}/song.wav", "-p", "{out}/not_a_folder/song.pdf"});
  ExpectCleanRun(refused);
  // Told before the run: no folder can be made where a file stands.
  EXPECT_EQ(refused.exit_code, 2);
  ExpectLines(refused.out, {"Error: the output " + Out() + "/not_a_folder/song.pdf cannot be made: " + Out() +
                            "/not_a_folder is a file, not a folder."});
}

TEST_F(HeadlessRun, ProjectsOfTheLastVersionOpenWithANoticeAndIgnoreTimes) {
  MakeProjects();
  const Result old = RunProgram({"-a", "{in}/old.pvxd", "-x", "{out}/old.xml"});
  ExpectCleanRun(old);
  EXPECT_EQ(old.exit_code, 0);  // a notice is not a failure
  ExpectLines(old.out, {kOlderProject});

  const Result timed = RunProgram({"-a", "{in}/song.pvxd", "-s", "500", "-e", "1000", "-x", "{out}/timed.xml"});
  ExpectCleanRun(timed);
  EXPECT_EQ(timed.exit_code, 0);
  ExpectLines(timed.out,
              {"Note: start and end times apply to recordings only; the whole project was processed."});
  EXPECT_EQ(QDir(Out()).entryList(QDir::Files), (QStringList{"old.xml", "timed.xml"}));
}

TEST_F(HeadlessRun, AiffM4aAndWmaFromOtherToolsAreTranscribed) {
  using Format = std::pair<QString, QStringList>;
  for (const auto& [name, codec] : {Format{"piece.aiff", {}}, Format{"song.m4a", {"-c:a", "aac"}},
                                    Format{"song.wma", {"-c:a", "wmav2"}}}) {
    SCOPED_TRACE(name.toStdString());
    Converted(name, codec);
    const QString score = "{out}/" + name + ".xml";
    const Result r = RunProgram({"-a", "{in}/" + name, "-x", score});
    ExpectCleanRun(r);
    EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
    ExpectLines(r.out, {"Using OS audio libs"});
    const testxml::SchemaCheck check = testxml::ValidateMusicXmlFile(Expand(score));
    EXPECT_TRUE(check.valid) << check.messages.toStdString();
  }
}

// A video with sound, the form of a downloaded performance: its sound is read whole, with
// nothing said, whatever its picture's codec, and so is sound with a picture track. The
// platform decoder's pipeline would decode the picture too and try the system's video outputs
// for it, which crashed, or would open a window: here it is given a display server's socket
// that answers nothing, to which nothing may connect, and no process may stay behind.
TEST_F(HeadlessRun, TheSoundOfAVideoIsReadWholeAndNoVideoOutputIsMade) {
  Setting setting;
  setting.platform = "offscreen";
  setting.wayland = "wayland-video";
  const QString socket_path = root_.path() + "/runtime/" + setting.wayland;
  struct Socket {
    int fd;
    ~Socket() {
      if (fd >= 0) ::close(fd);
    }
  } const display{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
  ASSERT_GE(display.fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(socket_path);
  ASSERT_LT(std::size_t(name.size()), sizeof address.sun_path);
  std::copy(name.begin(), name.end(), address.sun_path);
  ASSERT_EQ(::bind(display.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(display.fd, 8), 0);
  const auto connections = [&display] {
    int count = 0;
    for (int peer; (peer = ::accept(display.fd, nullptr, nullptr)) >= 0; ++count) ::close(peer);
    return count;
  };

  struct Row {
    const char* name;
    QStringList codecs;
  };
  const QStringList h264_aac{"-c:v", "libx264", "-c:a", "aac"};
  const Row rows[] = {
      {"h264 aac.mp4", h264_aac},
      {"h264 aac, faststart.mp4", h264_aac + QStringList{"-movflags", "+faststart"}},
      {"h264 aac.mov", h264_aac},
      {"h264 aac.mkv", h264_aac},
      {"vp8 vorbis.webm", {"-c:v", "libvpx", "-c:a", "libvorbis"}},
      {"vp9 opus.webm", {"-c:v", "libvpx-vp9", "-c:a", "libopus"}},
      // Sound with a cover picture, which ffmpeg writes into Matroska as a track of one frame.
      {"opus, cover picture.mka",
       {"-map", "1:a", "-map", "0:v", "-frames:v", "1", "-c:v", "mjpeg", "-disposition:v",
        "attached_pic", "-c:a", "libopus"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = In() + "/" + row.name;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start("ffmpeg", QStringList{"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                       "testsrc=size=160x120:rate=10:duration=3", "-f", "lavfi",
                                       "-i", "sine=frequency=440:sample_rate=44100:duration=3"} +
                               row.codecs + QStringList{path});
    ASSERT_TRUE(ffmpeg.waitForStarted()) << "ffmpeg could not be started (package ffmpeg)";
    ASSERT_TRUE(ffmpeg.waitForFinished(testtime::Ms(60000)));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAll().toStdString();

    const Result r = RunProgram({"-a", path, "-l"}, setting);
    ExpectCleanRun(r);
    EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
    ExpectLines(r.out, {"Using OS audio libs", "AUDIO_LENGTH=*"});
    const QString length = r.out.value(1).section('=', 1).section(' ', 0, 0);
    EXPECT_NEAR(length.toInt(), 3000, 100) << r.out.join('\n').toStdString();
    EXPECT_EQ(connections(), 0) << "a video output connected to the display";
    // Whatever the run started has gone with it.
    const QStringList left = ProcessesNaming(path);
    EXPECT_TRUE(left.isEmpty()) << "still running: " << left.join(' ').toStdString();
  }
}

// Ctrl+C or SIGTERM ends a run at once, as the signal would, and the folders the run made
// in the temporary folder go with it.
TEST_F(HeadlessRun, ARunEndedByASignalLeavesNothingInTheTemporaryFolder) {
  // Two minutes of the arpeggio: still being transcribed when the signal comes.
  std::vector<std::int16_t> song;
  const std::vector<std::int16_t> arpeggio = Arpeggio();
  while (song.size() < std::size_t(120 * kRate)) song.insert(song.end(), arpeggio.begin(), arpeggio.end());
  ASSERT_TRUE(WriteFile(In() + "/long.wav", Wav(kRate, song)));
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number == SIGINT ? "SIGINT" : "SIGTERM");
    QProcess process;
    process.setProcessEnvironment(ProgramEnvironment({}));
    process.start(Program({}), {"-a", In() + "/long.wav", "-x", Out() + "/o.xml"});
    ASSERT_TRUE(process.waitForStarted());
    // Its folders are made before the audio is decoded.
    QByteArray printed;
    while (!printed.contains("Using internal audio decoder") && process.waitForReadyRead(testtime::Ms(30000))) {
      printed += process.readAllStandardOutput();
    }
    ASSERT_TRUE(printed.contains("Using internal audio decoder")) << printed.toStdString();
    ASSERT_EQ(::kill(pid_t(process.processId()), signal_number), 0);
    ASSERT_TRUE(process.waitForFinished(testtime::Ms(30000)));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "ended by itself before the signal";
    const QStringList left = LeftInTemp();
    EXPECT_TRUE(left.isEmpty()) << "left behind: " << left.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(Out() + "/o.xml"));
  }
}

TEST_F(HeadlessRun, ARunUnderAnAddressSpaceLimitEndsWithAScoreOrTheMemoryMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs far more address space than any such limit";
#endif
  ExpectEndingsUnderLimits(&Setting::address_space, {
      {2048 * kMib, "", Ending::kScore},
      {1536 * kMib, "", Ending::kScoreOrMemoryMessage},
      {1024 * kMib, "", Ending::kScoreOrMemoryMessage},
      {768 * kMib, "", Ending::kScoreOrMemoryMessage},
      // Each thread maps a stack and an allocator arena beyond what it uses, and the matrix
      // library's buffers leave room for the rest of the run: such runs are told at their
      // start, or transcribe, never run out of memory on the way.
      {1536 * kMib, "15", Ending::kScoreOrToldAtStart},
      {1280 * kMib, "8", Ending::kScoreOrToldAtStart},
      {1024 * kMib, "4", Ending::kScoreOrToldAtStart},
      // Songs far longer than the limit holds are told so whatever reading their file takes,
      // up to files larger than what is left of the limit.
      {1024 * kMib, "", Ending::kToldAtStart, 10},
      {1024 * kMib, "", Ending::kToldAtStart, 30},
      {1024 * kMib, "", Ending::kToldAtStart, 60},
      // Too little for the start itself is told before the application object: Qt's font
      // set-up, the job's font measurement, a thread or the threads' option would fail first,
      // with a crash or another problem's message, and fontconfig would write its caches.
      {300 * kMib, "1", Ending::kToldAtStart, 0, false, false, false, true},
      {308 * kMib, "1", Ending::kToldAtStart, 0, false, false, false, true},
      {316 * kMib, "1", Ending::kToldAtStart, 0, false, false, false, true},
      // A project too, whose audio's decode would otherwise fail short of memory.
      {308 * kMib, "1", Ending::kToldAtStart, 0, false, false, true, true},
      {312 * kMib, "1", Ending::kToldAtStart, 0, false, false, true, true},
      {316 * kMib, "1", Ending::kToldAtStart, 0, false, false, true, true},
      {318 * kMib, "1", Ending::kToldAtStart, 0, false, false, true, true},
      {319 * kMib, "1", Ending::kToldAtStart, 0, false, true, true, true},
      // What the message names, given beyond what it says is free, lets the run through.
      {600 * kMib, "1", Ending::kToldAtStart, 0, false, true},
      {1000 * kMib, "", Ending::kScoreOrToldAtStart, 0, false, true},
      // The page engine reserves its address space at once: below its need a PDF is told at
      // the start (its threads refused, the run crashed; higher, the PDF was not written).
      {1000 * kMib, "1", Ending::kToldAtStart, 0, true},
      {2048 * kMib, "1", Ending::kToldAtStart, 0, true},
      {4096 * kMib, "1", Ending::kToldAtStart, 0, true},
      {9216 * kMib, "1", Ending::kScore, 0, true},
  });
}

// A long song refused under a limit is told its own need, and given what the message names
// beyond what it says is free, goes through: a whole transcription each, in a test of its own.
TEST_F(HeadlessRun, ATwentyMinuteSongGivenTheMemoryNamedGoesThrough) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs far more address space than any such limit";
#endif
  ExpectEndingsUnderLimits(&Setting::address_space,
                           {{1024 * kMib, "8", Ending::kToldAtStart, 20, false, true}});
}

TEST_F(HeadlessRun, AThirtyMinuteSongGivenTheMemoryNamedGoesThrough) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs far more address space than any such limit";
#endif
  ExpectEndingsUnderLimits(&Setting::address_space,
                           {{1024 * kMib, "", Ending::kToldAtStart, 30, false, true}});
}

// Every check that refuses a run for memory (before the application object, before the start
// job, our decoders', the song's own, a project's or a MIDI file's before their audio) names
// what the run needs from there and what is free: given that difference and 0.3 GB more, the
// same run goes through at once, whatever the threads, the section or the input, so that no
// check refuses what the one after it would let through for want of a figure. Walked from
// 300 MiB to 3 GiB in steps of 150 MiB, each run in a home and font cache of its own, a run
// ends with the score or with the message and no score. More room lets through what less let
// through: the walk ends at the first limit that gives the score, and of its refusals' reruns
// the lowest stands for the others, run unless that limit already lies at or below it.
TEST_P(MemoryWalk, EachRefusalGivenWhatItNamesGoesThrough) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs far more address space than any such limit";
#endif
  const WalkRow& row = GetParam();
  const QStringList args = QStringList{"-a", Source(row.source), "-x", "{out}/o.xml"} + row.options;
  const QString source = row.source;
  const QStringList score_lines = source.contains("project") || source.contains("MIDI")
                                      ? QStringList()
                                      : QStringList{"Using internal audio decoder"};
  // A refused run ends within a second or two and a whole one within a minute here; the bound
  // only tells a hang, on a slow machine at load.
  constexpr int kHangS = 900;
  int runs = 0;
  auto run = [&](rlim_t limit) {
    QFile::remove(Out() + "/o.xml");
    Setting limited;
    limited.address_space = limit;
    limited.home = root_.path() + "/home-" + QString::number(++runs);
    TestHome::Prepare(limited.home);
    return RunProgram(args, limited, kHangS);
  };
  constexpr rlim_t kStep = 150 * kMib;
  rlim_t passed_at = 0;
  rlim_t lowest_rerun = 0;
  std::string rerun_of;
  for (rlim_t limit = 300 * kMib; limit <= 3072 * kMib && passed_at == 0; limit += kStep) {
    SCOPED_TRACE(std::to_string(limit / kMib) + " MiB");
    const Result r = run(limit);
    ExpectCleanRun(r);
    if (r.exit_code == 0) {
      ExpectEnding(r, Ending::kScore, Out() + "/o.xml", score_lines);
      passed_at = limit;
      break;
    }
    const auto [needed_gb, free_gb] = MemoryFigures(r.out);
    ASSERT_GE(needed_gb, 0.0) << "exit code " << r.exit_code << ", printed:\n"
                              << r.out.join('\n').toStdString() << "\n" << r.err.toStdString();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(QFile::exists(Out() + "/o.xml"));
    const rlim_t rerun = limit + rlim_t(std::max(0.0, (needed_gb - free_gb + 0.3) * 1e9));
    if (lowest_rerun == 0 || rerun < lowest_rerun) {
      lowest_rerun = rerun;
      rerun_of = std::to_string(limit / kMib) + " MiB: " + r.out.back().toStdString();
    }
  }
  if (lowest_rerun == 0 || (passed_at != 0 && passed_at <= lowest_rerun)) return;
  SCOPED_TRACE("again at " + std::to_string(lowest_rerun / kMib) + " MiB, refused at " + rerun_of);
  const Result again = run(lowest_rerun);
  ExpectCleanRun(again);
  ExpectEnding(again, Ending::kScore, Out() + "/o.xml", score_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MemoryWalk,
    ::testing::Values(WalkRow{"three_seconds", "three seconds", {}},
                      WalkRow{"three_seconds_on_8_threads", "three seconds", {"-z", "8"}},
                      WalkRow{"twenty_minutes", "twenty minutes", {}},
                      WalkRow{"twenty_minutes_on_8_threads", "twenty minutes", {"-z", "8"}},
                      WalkRow{"a_minute_of_twenty_on_8_threads", "twenty minutes",
                              {"-z", "8", "-s", "60000", "-e", "120000"}},
                      WalkRow{"project", "project", {}}, WalkRow{"MIDI", "MIDI", {}},
                      WalkRow{"a_twenty_minute_project_on_8_threads", "twenty-minute project",
                              {"-z", "8"}},
                      WalkRow{"twenty_minutes_of_MIDI_on_8_threads", "twenty-minute MIDI",
                              {"-z", "8"}}),
    [](const ::testing::TestParamInfo<WalkRow>& info) { return std::string(info.param.name); });

// Private writable mappings count against the data-segment limit too (ulimit -d): the
// matrix library's buffers, the threads' stacks and the allocator's arenas.
TEST_F(HeadlessRun, ARunUnderADataSegmentLimitEndsWithAScoreOrTheMemoryMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory is a writable mapping far larger than any such limit";
#endif
  ExpectEndingsUnderLimits(&Setting::data_segment, {
      {2048 * kMib, "", Ending::kScore},
      {2048 * kMib, "8", Ending::kScore},
      {1024 * kMib, "4", Ending::kScore},
      {800000 * 1024, "", Ending::kScoreOrMemoryMessage},
      {500 * kMib, "8", Ending::kScoreOrMemoryMessage},
      {500 * kMib, "4", Ending::kScoreOrMemoryMessage},
      {500 * kMib, "2", Ending::kScore},
      {300 * kMib, "4", Ending::kScoreOrMemoryMessage},
      {200 * kMib, "1", Ending::kScoreOrMemoryMessage},
      {1024 * kMib, "", Ending::kToldAtStart, 30},
      {1024 * kMib, "", Ending::kToldAtStart, 60},
  });
}

TEST_F(HeadlessRun, HelpNeedsNoDisplay) {
  for (const QString& display : {QString(), QString(":97")}) {
    SCOPED_TRACE(display.toStdString());
    const Result help = RunProgram({"--help"}, {display, {}});
    ExpectCleanRun(help);
    EXPECT_EQ(help.exit_code, 0) << help.err.toStdString();
    const QString text = help.out.join('\n');
    EXPECT_TRUE(text.startsWith("Usage: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Partivox command line"));
    EXPECT_TRUE(text.contains("Save a Partivox data file")) << text.toStdString();
    EXPECT_LT(text.indexOf("--musicxml <musicXML full filename>"),
              text.indexOf("--threads <Number of threads to use>"));
  }
}
