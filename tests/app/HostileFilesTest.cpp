// Hostile files through the real program: each case is made from a valid file by one small
// edit, and is judged by the exit code, the reason printed, the outputs left (an existing
// output must survive a failed write) and the peak memory of the run.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegExp>
#include <QTemporaryDir>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/FileBytes.h"
#include "common/LongHeaders.h"
#include "common/PipeReader.h"
#include "common/TestHome.h"
#include "common/TestPaths.h"
#include "common/TimeScale.h"
#include "formats/project/PvxdRecord.h"
#include "formats/project/PvxdRecordParser.h"

namespace {

constexpr int kRate = 44100;
constexpr long kThreeGbKb = 3L * 1024 * 1024;

const char kDamagedProject[] = "This project file is damaged or not a project file.";
const char kBadRate[] = "The audio's sample rate is not supported.";
const char kUnsupported[] = "This audio format is not supported.*";
const char kNotRead[] = "The file could not be read.*";
const char kNotWritten[] = "The file could not be written: *";

void Put(std::vector<char>& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// The header of a mono 16-bit AIFF of `frames` frames, whose rate is the 80-bit extended value
// of `exponent` and `mantissa`; the big-endian samples follow it.
std::vector<char> MonoAiffHeader(uint32_t frames, uint16_t exponent, uint64_t mantissa) {
  std::vector<char> aiff;
  longheaders::PutText(aiff, "FORM");
  longheaders::PutBe(aiff, 4 + 26 + 16 + frames * 2, 4);
  longheaders::PutText(aiff, "AIFFCOMM");
  longheaders::PutBe(aiff, 18, 4);
  longheaders::PutBe(aiff, 1, 2);
  longheaders::PutBe(aiff, frames, 4);
  longheaders::PutBe(aiff, 16, 2);
  longheaders::PutBe(aiff, exponent, 2);
  longheaders::PutBe(aiff, mantissa, 8);
  longheaders::PutText(aiff, "SSND");
  longheaders::PutBe(aiff, 8 + frames * 2, 4);
  longheaders::PutBe(aiff, 0, 8);
  return aiff;
}

// A mono 16-bit WAV of a plucked C major arpeggio, two seconds long.
std::vector<char> SongWav() {
  const int frames = 2 * kRate;
  std::vector<char> out(44 + size_t(frames) * 2);
  std::memcpy(out.data(), "RIFF\0\0\0\0WAVEfmt ", 16);
  Put(out, 4, uint32_t(out.size() - 8), 4);
  Put(out, 16, 16, 4);
  Put(out, 20, 1, 2);
  Put(out, 22, 1, 2);
  Put(out, 24, kRate, 4);
  Put(out, 28, kRate * 2, 4);
  Put(out, 32, 2, 2);
  Put(out, 34, 16, 2);
  std::memcpy(out.data() + 36, "data", 4);
  Put(out, 40, uint32_t(frames * 2), 4);
  const double keys[] = {60, 64, 67, 72};
  for (int i = 0; i < frames; ++i) {
    const double t = double(i % (kRate / 2)) / kRate;
    const double hz = 440.0 * std::pow(2.0, (keys[i / (kRate / 2)] - 69) / 12.0);
    double v = 0;
    for (int h = 1; h <= 4; ++h) v += std::sin(2 * M_PI * hz * h * t) / h;
    Put(out, 44 + size_t(i) * 2, uint32_t(int16_t(9000 * v * std::exp(-6 * t))) & 0xFFFF, 2);
  }
  return out;
}

// A format-0 MIDI file: middle C held for the given ticks at the given ticks per quarter note
// and the default tempo of 120 quarters a minute.
std::vector<char> OneNoteMidi(uint32_t ticks, int ticks_per_quarter = 120) {
  std::string delta;
  for (int shift = 21; shift > 0; shift -= 7) delta += char(0x80 | ((ticks >> shift) & 0x7F));
  delta += char(ticks & 0x7F);
  const std::string track = std::string("\x00\x90\x3C\x50", 4) + delta + std::string("\x80\x3C\x00", 3) +
                            std::string("\x00\xFF\x2F\x00", 4);
  std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x78MTrk", 18);
  file[13] = char(ticks_per_quarter);
  for (int shift : {24, 16, 8, 0}) file += char((track.size() >> shift) & 0xFF);
  file += track;
  return std::vector<char>(file.begin(), file.end());
}

using testfiles::ReadFile;
using testfiles::WriteFile;

struct Outcome {
  bool finished = false;
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  long peak_kb = 0;
  qint64 elapsed_ms = 0;
  QStringList out;
};

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    for (const char* sub : {"in", "out", "home", "tmp"}) QDir(root_.path()).mkpath(sub);
    TestHome::Prepare(root_.path() + "/home");
    ASSERT_TRUE(WriteFile(In("song.wav"), SongWav()));
  }

  QString In(const QString& name) const { return root_.path() + "/in/" + name; }
  QString Out(const QString& name) const { return root_.path() + "/out/" + name; }

  // The program run with a file-size limit in bytes when file_limit > 0 (SIGXFSZ left as
  // the system has it: the program itself must make a write past the limit a failed write),
  // killed after timeout_s; fork and exec so the limit is the child's alone and wait4 gives
  // its peak memory.
  // A wrapper, when given, is started instead, with the program and its arguments after it.
  Outcome RunProgram(const QStringList& args, long file_limit = 0, int timeout_s = 60,
                     const std::vector<std::string>& wrapper = {}) {
    std::vector<std::string> bytes;
    for (const QString& a : args) bytes.push_back(QFile::encodeName(a).toStdString());
    return RunProgramWithBytes(bytes, file_limit, timeout_s, wrapper);
  }

  // The same, each argument the bytes given, whether they are text or not.
  Outcome RunProgramWithBytes(const std::vector<std::string>& args, long file_limit = 0,
                              int timeout_s = 60, const std::vector<std::string>& wrapper = {}) {
    const std::string program =
        (run_as_nobody_ ? root_.path() : testpaths::BinaryDir()).toStdString() + "/bin/partivox";
    std::vector<std::string> argv_s = wrapper;
    argv_s.push_back(program);
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    const std::string home = (root_.path() + "/home").toStdString();
    std::vector<std::string> env_s{"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                   "XDG_CONFIG_HOME=" + home + "/config",
                                   "XDG_CACHE_HOME=" + home + "/cache",
                                   "TMPDIR=" + (root_.path() + "/tmp").toStdString(),
                                   "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    // A sanitizer build's options, with their suppressions, reach the program too.
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
      if (const char* v = std::getenv(keep)) env_s.push_back(std::string(keep) + "=" + v);
    }
    std::vector<char*> argv, envp;
    for (std::string& s : argv_s) argv.push_back(s.data());
    for (std::string& s : env_s) envp.push_back(s.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    // Standard output through a pipe: a file would fall under the file-size limit too.
    int pipe_fds[2];
    Outcome r;
    if (pipe(pipe_fds) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(pipe_fds[1], STDOUT_FILENO);
      close(pipe_fds[0]);
      const int null_fd = open("/dev/null", O_WRONLY);
      if (null_fd >= 0) dup2(null_fd, STDERR_FILENO);
      // No way back to root: a failure here ends the child before the program runs.
      if (run_as_nobody_ && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                             setresuid(kNobody, kNobody, kNobody) != 0)) {
        _exit(126);
      }
      // Lowered as the program's own user: a process limit set before the change of user would
      // refuse the exec itself while that user runs other processes.
      for (const auto& [resource, value] : child_limits_) {
        const rlimit limit{value, value};
        if (setrlimit(resource, &limit) != 0) _exit(125);
      }
      if (file_limit > 0) {
        const rlimit limit{rlim_t(file_limit), rlim_t(file_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    QElapsedTimer clock;
    clock.start();
    close(pipe_fds[1]);
    fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    QByteArray printed;
    auto drain = [&] {
      char buffer[4096];
      ssize_t n;
      while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) printed.append(buffer, int(n));
    };
    int status = 0;
    rusage usage{};
    for (int waited_ms = 0;; waited_ms += 20) {
      drain();
      const pid_t done = wait4(pid, &status, WNOHANG, &usage);
      if (done == pid) break;
      if (waited_ms >= testtime::Ms(timeout_s * 1000)) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        close(pipe_fds[0]);
        return r;
      }
      usleep(20000);
    }
    r.finished = true;
    r.elapsed_ms = clock.elapsed();
    r.peak_kb = usage.ru_maxrss;
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    drain();
    close(pipe_fds[0]);
    QString text = QString::fromUtf8(printed);
    if (text.endsWith('\n')) text.chop(1);
    if (!text.isEmpty()) r.out = text.split('\n');
    return r;
  }

  // From now on the program runs as the unprivileged user "nobody" (a test run by root
  // would otherwise read every file): the test's folders become that user's, and the program
  // and its language files are linked (or copied) into the test's own bin/, since the build
  // folder may lie where that user cannot go.
  void RunAsNobody() {
    const QByteArray top = QFile::encodeName(root_.path());
    ASSERT_EQ(lchown(top.constData(), kNobody, kNobody), 0) << std::strerror(errno);
    QDirIterator it(root_.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QByteArray path = QFile::encodeName(it.next());
      ASSERT_EQ(lchown(path.constData(), kNobody, kNobody), 0) << path.constData() << ": " << std::strerror(errno);
    }
    const QString from = testpaths::BinaryDir() + "/bin";
    const QString to = root_.path() + "/bin";
    ASSERT_TRUE(QDir().mkpath(to + "/languages"));
    QStringList names{"partivox"};
    for (const QString& name : QDir(from + "/languages").entryList(QDir::Files)) names << "languages/" + name;
    for (const QString& name : names) {
      const QByteArray source = QFile::encodeName(from + "/" + name), target = QFile::encodeName(to + "/" + name);
      if (link(source.constData(), target.constData()) != 0) {
        ASSERT_TRUE(QFile::copy(from + "/" + name, to + "/" + name)) << name.toStdString();
      }
    }
    run_as_nobody_ = true;
  }

  // A project of the song written by the program, as its record.
  PvxdRecord ValidProject() {
    const Outcome r = RunProgram({"-a", In("song.wav"), "-d", In("song.pvxd")});
    EXPECT_EQ(r.exit_code, 0) << r.out.join('\n').toStdString();
    const std::vector<char> bytes = ReadFile(In("song.pvxd"));
    PvxdRecord record;
    EXPECT_TRUE(ParsePvxdRecord(record, TaggedBytes(bytes.begin(), bytes.end())));
    return record;
  }

  void WriteProject(const QString& path, const PvxdRecord& record) {
    const TaggedBytes bytes = WritePvxdRecord(record);
    ASSERT_TRUE(WriteFile(path, std::vector<char>(bytes.begin(), bytes.end())));
  }

  QString PreferencesFile() const {
    QDirIterator it(root_.path() + "/home", {".temp_crash_log.dat"}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? QFileInfo(it.next()).absolutePath() + "/Preferences.ini" : QString();
  }

  QTemporaryDir root_;
  bool run_as_nobody_ = false;
  // Limits (resource, value) the program runs under, besides the file-size limit.
  std::vector<std::pair<int, rlim_t>> child_limits_;
  static constexpr uid_t kNobody = 65534;
};

// Each case: the program ends by itself with its exit code (no signal, no hang), prints the
// reason, stays under 3 GB, and writes exactly the outputs it should.
void ExpectOutcome(const Outcome& r, int exit_code, const QString& reason, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_TRUE(r.finished) << "no end within the time limit";
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, exit_code) << r.out.join('\n').toStdString();
  if (!reason.isEmpty()) {
    // "*" in a reason stands for any text (a path, a decoder's detail).
    const QRegExp pattern(reason, Qt::CaseSensitive, QRegExp::Wildcard);
    bool found = false;
    for (const QString& got : r.out) found = found || pattern.exactMatch(got);
    EXPECT_TRUE(found) << "expected \"" << reason.toStdString() << "\" in:\n"
                       << r.out.join('\n').toStdString();
  }
  EXPECT_LT(r.peak_kb, kThreeGbKb);
}

}  // namespace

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
#ifdef __SANITIZE_THREAD__
  const long peak_limit_kb = 3L * 1024 * 1024;  // the race checker's shadow of the start-up counts too
#else
  const long peak_limit_kb = 1024L * 1024;
#endif
  for (const char* name : {"longer.mid", "longer.MPC", "longer.mp3", "longer"}) {
    ASSERT_TRUE(WriteFile(In(name), OneNoteMidi(524287, 24)));
    const Outcome longer = RunProgram({"-a", In(name), "-x", Out("e.xml")}, 0, 30);
    ExpectOutcome(longer, 1,
                  "The MIDI file's notes last 183 minutes, longer than the 180 minutes that can be "
                  "transcribed.",
                  (std::string("3-hour note, ") + name).c_str());
    EXPECT_LT(longer.peak_kb, peak_limit_kb) << "refused before any rendering, " << name;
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
      {"ten hours.bin", Flac(8000, 1, 10 * kHour * 8000), 600},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(In(c.name), c.bytes));
    const Outcome r = RunProgram({"-a", In(c.name), "-x", Out("long.xml")}, 0, 30);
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
  const Outcome r = RunProgram({"-a", In("six hours.wav"), "-x", Out("six.xml")}, 0, 30);
  ExpectOutcome(r, 1,
                "The recording lasts 360 minutes, longer than the 180 minutes that can be transcribed.",
                "six hours of silence");
  EXPECT_LT(r.peak_kb, 1024L * 1024) << "refused before it is read";
  EXPECT_LT(r.elapsed_ms, testtime::Ms(8000)) << "reading it whole took ten seconds";
}

// An AIFF of 88 KB at 1 Hz would come back from the platform decoder as 12 hours at 44100 Hz:
// its header's rate is refused before anything is decoded.
TEST_F(HostileFiles, APlatformDecoderFileIsBoundedByItsHeader) {
  const uint32_t frames = 44000;
  std::vector<char> aiff = MonoAiffHeader(frames, 16383, uint64_t(1) << 63);  // 1 Hz: exponent 0, mantissa 1.0
  aiff.resize(aiff.size() + frames * 2, 0);
  ASSERT_TRUE(WriteFile(In("slow.aif"), aiff));
  const Outcome r = RunProgram({"-a", In("slow.aif"), "-x", Out("f.xml")}, 0, 30);
  ExpectOutcome(r, 1, kBadRate, "88 KB AIFF at 1 Hz");
  EXPECT_LT(r.peak_kb, 1024L * 1024) << "refused before any decoding";
  EXPECT_FALSE(QFile::exists(Out("f.xml")));
}

// Ogg streams say their length only on their last page: cut in the middle, nothing says how
// much is missing, and the program says where the file ends.
TEST_F(HostileFiles, ACutOffFileIsTranscribedAsFarAsItGoesAndReported) {
  std::vector<char> song = SongWav();
  song.resize(44 + (song.size() - 44) / 3);
  ASSERT_TRUE(WriteFile(In("cut.wav"), song));
  const Outcome r = RunProgram({"-a", In("cut.wav"), "-x", Out("cut.xml")});
  ExpectOutcome(r, 1, "The file ends after 0.7 s of the 2.0 s it announces.", "cut to a third");
  EXPECT_GT(QFileInfo(Out("cut.xml")).size(), 0) << "what was read is written";

  // A second and a half, so that the last page holds a good part of the audio.
  std::vector<char> shorter = SongWav();
  shorter.resize(44 + std::size_t(kRate) * 3);
  Put(shorter, 4, uint32_t(shorter.size() - 8), 4);
  Put(shorter, 40, uint32_t(kRate) * 3, 4);
  ASSERT_TRUE(WriteFile(In("shorter.wav"), shorter));
  struct Encoder {
    const char* extension;
    const char* program;
    QStringList arguments;
  };
  const Encoder encoders[] = {
      {"ogg", "oggenc", {"-Q", "-o", In("song.ogg"), In("shorter.wav")}},
      {"opus", "opusenc", {"--quiet", In("shorter.wav"), In("song.opus")}},
  };
  for (const Encoder& encoder : encoders) {
    QProcess process;
    process.start(encoder.program, encoder.arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
      std::printf("%s is not installed (scripts/install-deps.sh): %s not checked\n", encoder.program,
                  encoder.extension);
      continue;
    }
    const std::vector<char> whole = ReadFile(In(QString("song.") + encoder.extension));
    const std::size_t last_page = std::string(whole.begin(), whole.end()).rfind("OggS");
    ASSERT_NE(last_page, std::string::npos);
    struct Cut {
      const char* name;
      std::size_t size;
      const char* reason;
    };
    const Cut cuts[] = {
        // Cut exactly before it, a file is one whose last page lacks its end-of-stream flag.
        {"cut in its last page's header", last_page + 20,
         "The file ends after *.* s, in the middle of its stream: the rest is missing."},
        {"cut inside its last page", last_page + (whole.size() - last_page) / 2,
         "The file ends after *.* s of the 1.5 s it announces."},
    };
    for (const Cut& cut : cuts) {
      const QString name = QString("%1.%2").arg(cut.name, encoder.extension);
      ASSERT_TRUE(WriteFile(In(name), std::vector<char>(whole.begin(), whole.begin() + std::ptrdiff_t(cut.size))));
      QFile::remove(Out("cut.xml"));
      const Outcome cut_run = RunProgram({"-a", In(name), "-x", Out("cut.xml")});
      ExpectOutcome(cut_run, 1, cut.reason, name.toUtf8().constData());
      EXPECT_GT(QFileInfo(Out("cut.xml")).size(), 0) << name.toStdString();
    }
    // Whole, and whole but for the end-of-stream flag of its last page: every sample is there.
    std::vector<char> unflagged = whole;
    unflagged[last_page + 5] = char(unflagged[last_page + 5] & ~4);
    longheaders::SetOggChecksum(unflagged, last_page);
    ASSERT_TRUE(WriteFile(In(QString("unflagged.") + encoder.extension), unflagged));
    for (const QString& name : {QString("song."), QString("unflagged.")}) {
      const Outcome whole_run = RunProgram({"-a", In(name + encoder.extension), "-x", Out("cut.xml")});
      ExpectOutcome(whole_run, 0, QString(), (name + encoder.extension).toUtf8().constData());
      EXPECT_TRUE(whole_run.out.filter("The file ends").isEmpty())
        << whole_run.out.join('\n').toStdString();
    }
  }
  // The platform decoder's road: an AIFF whose header gives its frames, cut to a third.
  const std::vector<char> wav = SongWav();
  const uint32_t frames = uint32_t(wav.size() - 44) / 2;
  std::vector<char> aiff = MonoAiffHeader(frames, 0x400E, 0xAC44000000000000ull);  // 44100 Hz
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2) aiff.insert(aiff.end(), {wav[i + 1], wav[i]});
  aiff.resize(aiff.size() - frames * 2 * 2 / 3);
  ASSERT_TRUE(WriteFile(In("cut.aif"), aiff));
  const Outcome aiff_run = RunProgram({"-a", In("cut.aif"), "-x", Out("cut.xml")});
  ExpectOutcome(aiff_run, 1, "The file ends after 0.7 s of the 2.0 s it announces.", "cut AIFF");
  EXPECT_GT(QFileInfo(Out("cut.xml")).size(), 0) << "what was read is written";

  // Sizes their writers could not know are no cut: the song runs to the end of the file.
  struct Whole {
    const char* name;
    std::vector<char> bytes;
  };
  std::vector<Whole> wholes;
  std::vector<char> unsized = SongWav();  // a recorder that stopped before it wrote its sizes
  Put(unsized, 4, 36, 4);
  Put(unsized, 40, 0, 4);
  wholes.push_back({"data size 0.wav", unsized});
  QProcess sox;  // an AIFF writer to a pipe, which cannot go back to write its sizes
  sox.start("sox", {In("song.wav"), "-t", "aiff", "-"});
  if (sox.waitForFinished(30000) && sox.exitCode() == 0) {
    const QByteArray piped = sox.readAllStandardOutput();
    wholes.push_back({"written to a pipe.aif", std::vector<char>(piped.begin(), piped.end())});
  } else {
    std::printf("sox is not installed (scripts/install-deps.sh): a piped AIFF not checked\n");
  }
  for (const Whole& whole : wholes) {
    ASSERT_TRUE(WriteFile(In(whole.name), whole.bytes));
    QFile::remove(Out("whole.xml"));
    const Outcome whole_run = RunProgram({"-a", In(whole.name), "-x", Out("whole.xml")});
    ExpectOutcome(whole_run, 0, QString(), whole.name);
    EXPECT_TRUE(whole_run.out.filter("The file ends").isEmpty())
        << whole_run.out.join('\n').toStdString();
    EXPECT_GT(QFileInfo(Out("whole.xml")).size(), 0) << whole.name;
  }
}

// An MP3 is told cut only where its music is plainly missing: a file that stops inside a
// frame of its stream, or short of the frame count it announces. Bytes after the last frame
// (zeros, tags of any kind), bytes between two frames, a run of frames of another format in
// front of the song, inside it or after it, and a broken tag header in front cost it
// nothing: the music is transcribed as long as the song, and nothing is said. Two songs of
// different rates joined stay refused.
TEST_F(HostileFiles, AnMp3IsToldCutOnlyWhereItsMusicIsMissing) {
  QProcess probe;
  probe.start("lame", {"--version"});
  if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
    GTEST_SKIP() << "lame is not installed (scripts/install-deps.sh)";
  using Bytes = std::vector<char>;
  const auto encoded = [this](const QString& name, QStringList arguments) {
    QProcess lame;
    lame.start("lame", QStringList{"--quiet", "-b", "128"} + arguments +
                           QStringList{In("song.wav"), In(name)});
    EXPECT_TRUE(lame.waitForFinished(30000) && lame.exitCode() == 0) << name.toStdString();
    return ReadFile(In(name));
  };
  const Bytes uncounted = encoded("uncounted.mp3", {"-t"});
  const Bytes counted = encoded("counted.mp3", {});
  const Bytes other_rate = encoded("48000.mp3", {"-t", "--resample", "48"});
  // Where each MPEG 1 layer 3 frame at 128 kbps starts: 144 * 128000 / rate bytes, one more
  // when padded.
  const auto frame_starts = [](const Bytes& mp3) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 4 <= mp3.size() && std::uint8_t(mp3[at]) == 0xFF;) {
      starts.push_back(at);
      const int rate = (std::uint8_t(mp3[at + 2]) >> 2 & 3) == 1 ? 48000 : 44100;
      at += std::size_t(144 * 128000 / rate + (std::uint8_t(mp3[at + 2]) >> 1 & 1));
    }
    return starts;
  };
  const std::vector<std::size_t> frames = frame_starts(uncounted);
  const std::vector<std::size_t> counted_frames = frame_starts(counted);
  const std::vector<std::size_t> other_frames = frame_starts(other_rate);
  ASSERT_GT(frames.size(), 70u);
  ASSERT_GT(counted_frames.size(), 70u);
  ASSERT_GT(other_frames.size(), 30u);
  const auto joined = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const auto part = [](const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(to));
  };
  const auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
  const auto syncsafe = [](std::size_t n) {
    return Bytes{char(n >> 21 & 0x7F), char(n >> 14 & 0x7F), char(n >> 7 & 0x7F), char(n & 0x7F)};
  };
  const auto foreign = [&](int count) { return part(other_rate, other_frames[10], other_frames[10 + count]); };
  const std::size_t middle = frames[40];
  // A title frame of 12 KB in an ID3v2.4 tag with its footer, as a tagger appends it.
  const Bytes title = joined({text("TIT2"), syncsafe(12001), Bytes(2, '\0'), Bytes(1, '\3'), Bytes(12000, 'x')});
  const Bytes appended_id3 = joined({text(std::string("ID3\x04\0\x10", 6)), syncsafe(title.size()), title,
                                     text(std::string("3DI\x04\0\x10", 6)), syncsafe(title.size())});
  // A Lyrics3v2 block of 12 KB of lyrics, then the ID3v1 tag it comes with.
  const Bytes lyrics = joined({text("LYRICSBEGININD00003110LYR12000"), Bytes(12000, 'l')});
  const std::string lyrics_size = QString("%1").arg(qulonglong(lyrics.size()), 6, 10, QChar('0')).toStdString();
  const Bytes lyrics_block = joined({lyrics, text(lyrics_size + "LYRICS200"), text("TAG" + std::string(125, ' '))});
  const Bytes zeroed = joined({part(uncounted, 0, frames[frames.size() / 2]),
                               Bytes(uncounted.size() - frames[frames.size() / 2], '\0')});
  const Bytes counted_zeroed = joined({part(counted, 0, counted_frames[counted_frames.size() / 2]),
                                       Bytes(counted.size() - counted_frames[counted_frames.size() / 2], '\0')});
  const int frame_ms = 1152 * 1000 / kRate;  // 26
  const char kMidStream[] = "The file ends after *.* s, in the middle of its stream: the rest is missing.";
  const char kShortOfCount[] = "The file ends after *.* s of the 2.0 s it announces.";
  struct Case {
    const char* name;
    Bytes bytes;
    int exit_code;
    QString reason;
    int frames_kept;  // of the song's: all, unchecked, 0 when refused
    bool transcribed;  // a score is written too
  };
  const int all = -1;
  const int unchecked = -2;
  const Case cases[] = {
      {"2,000 zero bytes after frame 40", joined({part(uncounted, 0, middle), Bytes(2000, '\0'),
                                                  part(uncounted, middle, uncounted.size())}),
       0, "", all, true},
      {"2,000 zero bytes after frame 40, with a frame count",
       joined({part(counted, 0, counted_frames[40]), Bytes(2000, '\0'),
               part(counted, counted_frames[40], counted.size())}),
       0, "", all, true},
      {"20 KB of zero bytes after it", joined({uncounted, Bytes(20000, '\0')}), 0, "", all, false},
      {"an ID3v2.4 tag with its footer after it", joined({uncounted, appended_id3}), 0, "", all, false},
      {"a Lyrics3v2 block after it", joined({uncounted, lyrics_block}), 0, "", all, false},
      {"its second half zeros", zeroed, 0, "", int(frames.size() / 2), false},
      {"5 frames of 48000 Hz in front", joined({foreign(5), uncounted}), 0, "", all, false},
      {"10 frames of 48000 Hz in front", joined({foreign(10), uncounted}), 0, "", all, false},
      {"5 frames of 48000 Hz after frame 40",
       joined({part(uncounted, 0, middle), foreign(5), part(uncounted, middle, uncounted.size())}), 0, "",
       all, false},
      {"10 frames of 48000 Hz after frame 40",
       joined({part(uncounted, 0, middle), foreign(10), part(uncounted, middle, uncounted.size())}), 0, "",
       all, false},
      {"10 frames of 48000 Hz after it", joined({uncounted, foreign(10)}), 0, "", all, false},
      {"10 frames of 48000 Hz after it, then an ID3v1 tag",
       joined({uncounted, foreign(10), text("TAG" + std::string(125, ' '))}), 0, "", all, false},
      {"an ID3v2 header of version 5 claiming 16 KB in front",
       joined({text(std::string("ID3\x05\0\0\0\0\x7F\x7F", 10)), uncounted}), 0, "", all, false},
      {"an ID3v2 header with size bytes ff ff in front",
       joined({text(std::string("ID3\x04\0\0\0\0\xFF\xFF", 10)), uncounted}), 0, "", all, false},
      {"cut inside frame 40", part(uncounted, 0, middle + 200), 1, kMidStream, 40, true},
      {"cut in half, with a frame count", part(counted, 0, counted.size() / 2), 1, kShortOfCount, unchecked, true},
      {"its second half zeros, with a frame count", counted_zeroed, 1, kShortOfCount, unchecked, true},
      {"two songs of 44100 and 48000 Hz joined", joined({uncounted, other_rate}), 1,
       QString(kUnsupported) + "stream changes its format from 1 ch 44100 Hz to 1 ch 48000 Hz*", 0, false},
  };
  const Outcome whole = RunProgram({"-a", In("uncounted.mp3"), "-l"});
  ExpectOutcome(whole, 0, "", "the whole song");
  const QStringList whole_lines = whole.out.filter("AUDIO_LENGTH=");
  ASSERT_FALSE(whole_lines.isEmpty());
  const int whole_ms = QString(whole_lines.last()).remove("AUDIO_LENGTH=").remove(" ms").toInt();
  ASSERT_GT(whole_ms, 1900);
  for (const Case& c : cases) {
    const QString path = In("damaged.mp3");
    ASSERT_TRUE(WriteFile(path, c.bytes));
    // The length run says what is said as the transcription would, and exits the same.
    const Outcome r = RunProgram({"-a", path, "-l"});
    ExpectOutcome(r, c.exit_code, c.reason, c.name);
    if (c.exit_code == 0) {
      EXPECT_TRUE(r.out.filter("The file ends").isEmpty()) << c.name << ": " << r.out.join('\n').toStdString();
    }
    const QStringList lines = r.out.filter("AUDIO_LENGTH=");
    const int ms = lines.isEmpty() ? -2 : QString(lines.last()).remove("AUDIO_LENGTH=").remove(" ms").toInt();
    if (c.frames_kept == all) {
      EXPECT_NEAR(ms, whole_ms, 2 * frame_ms) << c.name;
    } else if (c.frames_kept == 0) {
      EXPECT_EQ(ms, -1) << c.name;
    } else if (c.frames_kept > 0) {
      EXPECT_NEAR(ms, c.frames_kept * 1152 * 1000 / kRate, 2 * frame_ms) << c.name;
    }
    if (c.transcribed) {
      QFile::remove(Out("damaged.xml"));
      const Outcome scored = RunProgram({"-a", path, "-x", Out("damaged.xml")});
      ExpectOutcome(scored, c.exit_code, c.reason, c.name);
      EXPECT_GT(QFileInfo(Out("damaged.xml")).size(), 0) << c.name;
    }
  }
}

TEST_F(HostileFiles, ANamedPipeAsInputIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(In("pipe.wav").toLocal8Bit().constData(), 0600), 0);
  ASSERT_EQ(mkfifo(In("pipe.pvxd").toLocal8Bit().constData(), 0600), 0);
  for (const char* name : {"pipe.wav", "pipe.pvxd"}) {
    const Outcome r = RunProgram({"-a", In(name), "-x", Out("f.xml")}, 0, 30);
    ExpectOutcome(r, 1, kNotRead, name);
  }
}

TEST_F(HostileFiles, AnUnreadableFileIsNotCalledMissing) {
  ASSERT_TRUE(QFile::copy(In("song.wav"), In("locked.wav")));
  if (geteuid() == 0) RunAsNobody();  // root reads every file
  ASSERT_EQ(chmod(In("locked.wav").toLocal8Bit().constData(), 0), 0);
  ExpectOutcome(RunProgram({"-a", In("locked.wav"), "-x", Out("l.xml")}), 1, kNotRead, "mode 000");
}

// A limit on the user's processes counts every thread of the user's (so the program runs as a
// user of its own, which the limit binds, as it binds no root). Under a limit of 1 no thread at
// all can be made; under the others the program makes as many as it is let: each run ends, with
// a score or with the message, never waiting for a thread that was not made.
TEST_F(HostileFiles, AThreadTheSystemRefusesEndsTheRunWithItsMessage) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the race checker's runtime starts a thread of its own, which the limit refuses";
#endif
  const char kNoThread[] = "Partivox could not start a thread it needs: *";
  if (geteuid() == 0) RunAsNobody();
  for (const char* threads : {"1", "4"}) {
    for (rlim_t processes = 1; processes <= 8; ++processes) {
      const std::string name = "-z " + std::string(threads) + ", " + std::to_string(processes) + " processes";
      SCOPED_TRACE(name);
      child_limits_ = {{RLIMIT_NPROC, processes}};
      QFile::remove(Out("t.xml"));
      const Outcome r = RunProgram({"-a", In("song.wav"), "-x", Out("t.xml"), "-z", threads}, 0, 60);
      ASSERT_TRUE(r.finished) << "no end within the time limit";
      if (processes == 1 || r.exit_code != 0) {
        ExpectOutcome(r, 1, kNoThread, name.c_str());
        EXPECT_FALSE(QFile::exists(Out("t.xml")));
      } else {
        ExpectOutcome(r, 0, QString(), name.c_str());
        EXPECT_TRUE(QFile::exists(Out("t.xml")));
      }
    }
  }
}

// Too few open files for the run (GLib would end the process when a thread's event loop found
// no descriptor for its wake-up): said before the run starts, from what the run needs (one
// descriptor more for each worker thread, beside those this test leaves open to it); a limit
// that suffices gives the score.
TEST_F(HostileFiles, AnOpenFileLimitTooLowForTheRunIsSaid) {
  struct Case {
    rlim_t files;
    const char* threads;
    const char* reason;  // empty: the score is written
  };
  const Case cases[] = {
      {8, "1", "Partivox needs to hold * files open at once for this, and the system allows it 8.*"},
      {20, "1", "Partivox needs to hold * files open at once for this, and the system allows it 20.*"},
      {26, "15", "Partivox needs to hold * files open at once for this, and the system allows it 26.*"},
      {32, "1", ""},
      {48, "15", ""},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.files) + " files, -z " + c.threads;
    SCOPED_TRACE(name);
    child_limits_ = {{RLIMIT_NOFILE, c.files}};
    QFile::remove(Out("f.xml"));
    const Outcome r = RunProgram({"-a", In("song.wav"), "-x", Out("f.xml"), "-z", c.threads});
    const bool refused = std::strlen(c.reason) > 0;
    ExpectOutcome(r, refused ? 1 : 0, c.reason, name.c_str());
    EXPECT_EQ(QFile::exists(Out("f.xml")), !refused);
  }
}

TEST_F(HostileFiles, AFailedWriteKeepsTheOldOutputs) {
  const std::vector<char> old_xml(3000, 'x'), old_mid(3000, 'm');
  ASSERT_TRUE(WriteFile(Out("g.xml"), old_xml));
  ASSERT_TRUE(WriteFile(Out("g.mid"), old_mid));
  // Under a 40-byte file-size limit every write is cut short, as on a full disk.
  const Outcome r = RunProgram({"-a", In("song.wav"), "-x", Out("g.xml"), "-m", Out("g.mid")}, 40);
  ExpectOutcome(r, 1, kNotWritten, "file-size limit");
  EXPECT_EQ(ReadFile(Out("g.xml")), old_xml);
  EXPECT_EQ(ReadFile(Out("g.mid")), old_mid);
}

// A PDF export to a full disk (a 64 KB file system of its own, in a mount namespace of the
// run's own, filled to 40 KB) fails with its message and leaves no partial download behind.
TEST_F(HostileFiles, APdfExportToAFullDiskLeavesNoPartialFile) {
  const QString disk = Out("full");
  ASSERT_TRUE(QDir().mkpath(disk));
  const std::vector<std::string> on_full_disk = {
      "/usr/bin/unshare", "--user", "--map-root-user", "--mount", "/bin/sh", "-c",
      "disk=$1; shift; mount -t tmpfs -o size=64k tmpfs \"$disk\" && "
      "head -c 40960 /dev/zero > \"$disk/fill\" || exit 90; "
      "\"$@\"; code=$?; ls -A \"$disk\"; exit $code",
      "sh", disk.toStdString()};
  const Outcome r = RunProgram({"-a", In("song.wav"), "-p", disk + "/g.pdf"}, 0, 120, on_full_disk);
  if (r.exit_code == 90 || r.out.isEmpty())
    GTEST_SKIP() << "no file system of its own can be mounted here";
  ExpectOutcome(r, 1, kNotWritten, "PDF to a full disk");
  EXPECT_TRUE(r.out.contains("fill")) << r.out.join('\n').toStdString();
  EXPECT_FALSE(r.out.contains("g.pdf.download")) << r.out.join('\n').toStdString();
  EXPECT_FALSE(r.out.contains("g.pdf"));
}

TEST_F(HostileFiles, OutputsOverTheInputOrOverEachOtherAreRefused) {
  const std::vector<char> song = ReadFile(In("song.wav"));
  Outcome r = RunProgram({"-a", In("song.wav"), "-x", In("song.wav")});
  ExpectOutcome(r, 2, "Error: the output file * is the input file; choose another name.", "x over input");
  r = RunProgram({"-a", In("song.wav"), "-m", root_.path() + "/in/../in/song.wav"});
  ExpectOutcome(r, 2, "Error: the output file * is the input file; choose another name.", "m over input");
  EXPECT_EQ(ReadFile(In("song.wav")), song);

  r = RunProgram({"-a", In("song.wav"), "-x", Out("h.xml"), "-m", Out("h.xml")});
  ExpectOutcome(r, 2, "Error: two outputs would be written to *; give each its own file.", "two on one");
  EXPECT_FALSE(QFile::exists(Out("h.xml")));
}

// Outputs of every writer sent into nodes made in the test's own folder. Renaming a finished
// file over a node would leave a regular file in its place (as root, over the system's
// /dev/null): each node must still be that node afterwards, with nothing left beside it.
class NodeOutputs : public HostileFiles {
 protected:
  struct Row {
    const char* option;
    const char* node;
    QByteArray head;  // how the bytes begin; empty for the spectrogram, checked by its first line
  };
  static std::vector<Row> Rows() {
    return {{"-x", "score", "<?xml"},
            {"-m", "midi", "MThd"},
            {"-d", "project", QByteArray("\0\1\0\0\0\4\0\0\0\x09", 10)},  // the version field
            {"-c", "spectrogram", {}},
            {"-p", "pdf", "%PDF-"}};
  }
  static mode_t TypeOf(const QString& path) {
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
  }
  QStringList OutFolder() const {
    return QDir(root_.path() + "/out").entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  }
};

TEST_F(NodeOutputs, APipeGetsTheWholeOutputAndStaysAPipe) {
  std::vector<std::unique_ptr<PipeReader>> readers;
  const std::vector<Row> rows = Rows();
  QStringList args{"-a", In("song.wav")};
  for (const Row& row : rows) {
    ASSERT_EQ(mkfifo(QFile::encodeName(Out(row.node)).constData(), 0600), 0);
    readers.push_back(std::make_unique<PipeReader>(Out(row.node)));
    ASSERT_TRUE(readers.back()->IsOpen());
    args << row.option << Out(row.node);
  }
  ExpectOutcome(RunProgram(args, 0, 120), 0, {}, "all outputs into pipes");
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.option);
    const QByteArray got = readers[i]->Stop();
    EXPECT_EQ(TypeOf(Out(row.node)), mode_t(S_IFIFO));
    if (row.head.isEmpty()) {
      const QByteArray first_line = got.left(got.indexOf('\n'));
      EXPECT_TRUE(!first_line.isEmpty() && std::isdigit(static_cast<unsigned char>(got[0])) && first_line.contains(','))
          << got.left(40).toStdString();
    } else {
      EXPECT_TRUE(got.startsWith(row.head)) << "the pipe got " << got.size() << " bytes: " << got.left(16).toHex().toStdString();
    }
  }
  EXPECT_EQ(OutFolder(), (QStringList{"midi", "pdf", "project", "score", "spectrogram"}));

  // A pipe that no program reads would hold the writer for ever: that write fails instead.
  ASSERT_EQ(mkfifo(QFile::encodeName(Out("unread")).constData(), 0600), 0);
  ExpectOutcome(RunProgram({"-a", In("song.wav"), "-m", Out("unread")}, 0, 60), 1, kNotWritten, "nobody reads");
  EXPECT_EQ(TypeOf(Out("unread")), mode_t(S_IFIFO));
}

TEST_F(NodeOutputs, ANullDeviceTakesEveryOutputAndStaysADevice) {
  if (geteuid() != 0) GTEST_SKIP() << "a device node can be made only by root";
  // One node for all: writing into a device replaces nothing, so the outputs may share it.
  ASSERT_EQ(mknod(QFile::encodeName(Out("null")).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
  QStringList args{"-a", In("song.wav")};
  for (const Row& row : Rows()) args << row.option << Out("null");
  ExpectOutcome(RunProgram(args, 0, 120), 0, {}, "all outputs into a null device");
  EXPECT_EQ(TypeOf(Out("null")), mode_t(S_IFCHR));
  EXPECT_EQ(OutFolder(), QStringList{"null"});
}

TEST_F(HostileFiles, OutputsThatNoFileCanBeWrittenToAreRefusedBeforeTheRun) {
  ASSERT_TRUE(QDir().mkpath(Out("folder.xml")));
  ASSERT_TRUE(QDir().mkpath(Out("folder.csv")));
  ASSERT_TRUE(WriteFile(Out("plain.txt"), {'x'}));
  // A link that points nowhere, at another output's name: writing through it makes that file.
  ASSERT_EQ(symlink("o3.xml", QFile::encodeName(Out("o3link.mid")).constData()), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray socket_path = QFile::encodeName(Out("socket.mid"));
  ASSERT_LT(size_t(socket_path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.constData(), size_t(socket_path.size()));
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  // Links that lead nowhere: one in place of a folder, one at a file in a folder that is not there.
  ASSERT_EQ(symlink(QFile::encodeName(root_.path() + "/missing/folder").constData(),
                    QFile::encodeName(Out("gone")).constData()), 0);
  ASSERT_EQ(symlink("missing/o.mid", QFile::encodeName(Out("gone.mid")).constData()), 0);
  // The name a byte that is not UTF-8 would be read as: that file must stay as it is.
  const std::string bad = Out("bad").toStdString();
  const QString replaced = QString::fromUtf8((bad + "\xEF\xBF\xBD.xml").c_str());
  ASSERT_TRUE(WriteFile(replaced, {'o', 'l', 'd'}));
  auto bytes = [](const QString& path) { return QFile::encodeName(path).toStdString(); };
  struct Case {
    std::vector<std::string> outputs;
    QString reason;
  };
  const QString two = "Error: two outputs would be written to *; give each its own file.";
  const QString folder = "Error: the output * is a folder; give a file name.";
  const QString inside_file = "Error: the output * cannot be made: " + Out("plain.txt") + " is a file, not a folder.";
  const QString names_folder = "Error: the output * names a folder, not a file; give a file name.";
  const QString too_long = "Error: the output * has a name longer than its file system allows; choose a shorter name.";
  const QString link_nowhere = "Error: the output * cannot be made: " + Out("gone") + " is a link to a folder that is not there.";
  const QString long_name(256, 'n');
  const Case cases[] = {
      {{"-x", bytes(Out("o3.xml")), "-m", bytes(Out("o3link.mid"))}, two},
      {{"-m", bytes(Out("o3link.mid")), "-x", bytes(Out("o3.xml"))}, two},
      {{"-x", bytes(Out("folder.xml"))}, folder},
      {{"-c", bytes(Out("folder"))}, folder},
      {{"-m", bytes(Out("plain.txt/o.mid"))}, inside_file},
      {{"-d", bytes(Out("plain.txt/sub/o.pvxd"))}, inside_file},
      {{"-m", bytes(Out("socket.mid"))}, "Error: the output * is neither a file nor a device or pipe that can be written into; "
                                  "choose another name."},
      // A trailing slash: the writer would make the folder, then find no file name in it.
      {{"-m", bytes(Out("newdir/"))}, names_folder},
      {{"-c", bytes(Out("newdir/"))}, names_folder},
      {{"-x", bytes(Out("newdir/."))}, names_folder},
      {{"-x", bytes(Out(long_name + ".xml"))}, too_long},
      {{"-d", bytes(Out("sub/" + long_name + "/o.pvxd"))}, too_long},
      // The page writes "<name>.download" first: 250 bytes fit the file system, not that name.
      {{"-p", bytes(Out(QString(250, 'p')))}, too_long},
      {{"-x", bytes(Out("gone/o.xml"))}, link_nowhere},
      {{"-m", bytes(Out("gone.mid"))}, "Error: the output * cannot be made: it is a link into a folder that is not there."},
      {{"-x", bad + "\xFA.xml"}, "Error: the output name * is not UTF-8 text; give the name in UTF-8."},
      {{"-m", bad + "\xFF\xFE.mid"}, "Error: the output name * is not UTF-8 text; give the name in UTF-8."},
  };
  const QStringList before = QDir(Out("")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  for (const Case& c : cases) {
    std::vector<std::string> args{"-a", bytes(In("song.wav"))};
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    const Outcome r = RunProgramWithBytes(args, 0, 60);
    std::string name;
    for (const std::string& output : c.outputs) name += output.substr(0, 100) + " ";
    ExpectOutcome(r, 2, c.reason, name.c_str());
    EXPECT_EQ(r.out.size(), 1) << "refused before the run:\n" << r.out.join('\n').toStdString();
  }
  close(listener);
  EXPECT_EQ(QDir(Out("")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
  EXPECT_EQ(ReadFile(replaced), (std::vector<char>{'o', 'l', 'd'}));
}

// Under a file-size limit a write past it fails as on a full disk: said with its path, exit 1,
// and the outputs that fit are written all the same, though the spectrogram is written first:
// the limit's signal is ignored, so that write fails like any other instead of ending the
// program with nothing said.
TEST_F(HostileFiles, WritesPastTheFileSizeLimitFailAndTheOthersAreWritten) {
  const long limit = 100 * 1024;  // above the score and the MIDI file, a fifth of the CSV
  const Outcome r =
      RunProgram({"-a", In("song.wav"), "-c", Out("s.csv"), "-x", Out("s.xml"), "-m", Out("s.mid")}, limit, 60);
  ExpectOutcome(r, 1, kNotWritten, "ulimit -f 100");
  EXPECT_TRUE(r.out.contains("The file could not be written: " + Out("s.csv"))) << r.out.join('\n').toStdString();
  for (const char* written : {"s.xml", "s.mid"}) {
    EXPECT_GT(QFileInfo(Out(written)).size(), 0) << written;
    EXPECT_LE(QFileInfo(Out(written)).size(), limit) << written;
  }
  EXPECT_EQ(QDir(Out("")).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"s.mid", "s.xml"}));
}
