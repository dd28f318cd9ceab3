// Hostile files through the real program: each case is made from a valid file by one small
// edit, and is judged by the exit code, the reason printed, the outputs left (an existing
// output must survive a failed write) and the peak memory of the run. This is the cases'
// fixture: the program run in a folder of its own, and the valid files the cases start from.
#pragma once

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
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/FileBytes.h"
#include "common/HangWatch.h"
#include "common/LongHeaders.h"
#include "common/PipeReader.h"
#include "common/TestHome.h"
#include "common/TestPaths.h"
#include "common/TimeScale.h"
#include "formats/project/PvxdRecord.h"
#include "formats/project/PvxdRecordParser.h"

namespace hostilefiles {

inline constexpr int kRate = 44100;
inline constexpr long kThreeGbKb = 3L * 1024 * 1024;
// The most a run refused before it reads or renders anything may peak at. A child's peak
// (its ru_maxrss) starts from what this process held at the fork; under ThreadSanitizer this
// process itself passes a gigabyte as its tests go on, so there the bound is the one every
// run keeps.
#if defined(__SANITIZE_THREAD__)
inline constexpr long kRefusedRunPeakKb = kThreeGbKb;
#else
inline constexpr long kRefusedRunPeakKb = 1024L * 1024;
#endif

inline constexpr char kDamagedProject[] = "This project file is damaged or not a project file.";
inline constexpr char kBadRate[] = "The audio's sample rate is not supported.";
inline constexpr char kUnsupported[] = "This audio format is not supported.*";
inline constexpr char kNotRead[] = "The file could not be read.*";
inline constexpr char kNotWritten[] = "The file could not be written: *";

void Put(std::vector<char>& b, size_t at, uint32_t v, int bytes);

// The header of a mono 16-bit AIFF of `frames` frames, whose rate is the 80-bit extended value
// of `exponent` and `mantissa`; the big-endian samples follow it.
std::vector<char> MonoAiffHeader(uint32_t frames, uint16_t exponent, uint64_t mantissa);

// A mono 16-bit WAV of a plucked C major arpeggio, two seconds long.
std::vector<char> SongWav();

// A format-0 MIDI file: middle C held for the given ticks at the given ticks per quarter note
// and the default tempo of 120 quarters a minute.
std::vector<char> OneNoteMidi(uint32_t ticks, int ticks_per_quarter = 120);

using testfiles::ReadFile;
using testfiles::WriteFile;

struct Outcome {
  bool finished = false;
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  long peak_kb = 0;
  qint64 elapsed_ms = 0;
  qint64 cpu_ms = 0;  // user and system time, the program's waited children's included
  QString hang;       // why a run that did not finish was ended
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
  // killed once it hangs (common/HangWatch.h): once its processes have used hang_s of
  // processor time, or none for kIdleSeconds; fork and exec so the limit is the child's alone
  // and wait4 gives its peak memory. A busy machine stretches the run's wall time, never these.
  // A wrapper, when given, is started instead, with the program and its arguments after it.
  // Ten times the processor time of the slowest row (a PDF of a large score, 20 s).
  static constexpr int kHangSeconds = 200;
  // Past every wait of the program's own (the page's 60 s time limit).
  static constexpr int kIdleSeconds = 120;
  Outcome RunProgram(const QStringList& args, long file_limit = 0, int hang_s = kHangSeconds,
                     const std::vector<std::string>& wrapper = {}) {
    std::vector<std::string> bytes;
    for (const QString& a : args) bytes.push_back(QFile::encodeName(a).toStdString());
    return RunProgramWithBytes(bytes, file_limit, hang_s, wrapper);
  }

  // The same, each argument the bytes given, whether they are text or not.
  Outcome RunProgramWithBytes(const std::vector<std::string>& args, long file_limit = 0,
                              int hang_s = kHangSeconds, const std::vector<std::string>& wrapper = {});

  // What ffmpeg writes to in/name from the arguments given, read back.
  std::vector<char> MadeByFfmpeg(const QString& name, const QStringList& arguments) const;

  // A case's bytes written to a file of its own and measured by the program ("-l"), which ends
  // with the exit code and reason given (ExpectOutcome); what it said in length.
  void MeasureCase(const char* name, const std::vector<char>& bytes, int exit_code,
                   const char* reason, Outcome& length);

  // From now on the program runs as the unprivileged user "nobody" (a test run by root
  // would otherwise read every file): the test's folders become that user's, and the program
  // and its language files are linked (or copied) into the test's own bin/, since the build
  // folder may lie where that user cannot go.
  void RunAsNobody();

  // A project of the song written by the program, as its record.
  PvxdRecord ValidProject();

  void WriteProject(const QString& path, const PvxdRecord& record);

  QString PreferencesFile() const {
    QDirIterator it(root_.path() + "/home", {".temp_crash_log.dat"}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? QFileInfo(it.next()).absolutePath() + "/Preferences.ini" : QString();
  }

  QTemporaryDir root_;
  bool run_as_nobody_ = false;
  // Limits (resource, value) the program runs under, besides the file-size limit.
  std::vector<std::pair<int, rlim_t>> child_limits_;
  // Descriptors beyond the standard three left open to the program.
  int child_open_files_ = 0;
  static constexpr uid_t kNobody = 65534;
};

// Each case: the program ends by itself with its exit code (no signal, no hang), prints the
// reason, stays under 3 GB, and writes exactly the outputs it should.
void ExpectOutcome(const Outcome& r, int exit_code, const QString& reason, const char* name);

}  // namespace hostilefiles
