// The crash handler, seen from outside: a helper process installs it and crashes on purpose,
// and the dump it leaves is read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <thread>

#include "common/TestPaths.h"
#include "common/TimeScale.h"
#include "model/tables/AppVersion.h"
#include "net/crash/CrashDumpWriter.h"
#include "net/crash/CrashHandler.h"

namespace {

// The defaults describe a run without a result: -1 equals neither 0 nor 128 plus a signal number,
// the codes that the tests expect.
struct HelperRun {
  int exit_code = -1;
  bool crashed_by_signal = false;
  QByteArray error_output;
};

HelperRun RunHelper(const QString& folder, const QStringList& args) {
  QProcess helper;
  helper.start(testpaths::BinaryDir() + QStringLiteral("/bin/crash_helper"),
               QStringList{folder} + args);
  HelperRun run;
  // False when the helper did not start or ran out of time. Returning destroys the QProcess, which
  // kills a helper that is still running.
  if (!helper.waitForFinished(testtime::Ms(20000))) return run;
  run.exit_code = helper.exitCode();
  // On Unix, CrashExit means that a signal ended the process, as opposed to an exit with a code.
  run.crashed_by_signal = helper.exitStatus() == QProcess::CrashExit;
  run.error_output = helper.readAllStandardError();
  return run;
}

// Only names ending in .dmp count, and subfolders are not searched.
QStringList Dumps(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.dmp")}, QDir::Files);
}

// The kind, with "thread" added when on_thread is set, tells the helper how to crash. The
// signal_line is the complete third line expected in the dump.
struct CrashCase {
  const char* kind;
  bool on_thread;
  int signo;
  const char* signal_line;
};

class CrashDumpTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashDumpTest, OneDumpWithSignalRegistersBacktraceAndMaps) {
  const CrashCase& c = GetParam();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QStringList args{QString::fromLatin1(c.kind)};
  if (c.on_thread) args << QStringLiteral("thread");
  const HelperRun run = RunHelper(folder.path(), args);
  // Handled: the process ends by itself, without the system's own crash handling.
  EXPECT_FALSE(run.crashed_by_signal);
  // For example, SIGSEGV is 11, so the helper must exit with 139.
  EXPECT_EQ(run.exit_code, 128 + c.signo);
  EXPECT_TRUE(run.error_output.contains("Partivox crash: dump written to ")) << run.error_output.constData();

  const QStringList dumps = Dumps(folder.path());
  // Fatal, since front() below needs an entry.
  ASSERT_EQ(dumps.size(), 1);
  const QString path = folder.filePath(dumps.front());
  // A dump holds register values and the memory map, so neither group nor others may read it.
  EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(file.readAll());
  const QStringList lines = text.split(QLatin1Char('\n'));
  ASSERT_GT(lines.size(), 10);
  EXPECT_EQ(lines[0], QLatin1String(crashdump::kDumpHeader));
  EXPECT_EQ(lines[1], QStringLiteral("version=") + VersionString());
  EXPECT_EQ(lines[2], QString::fromLatin1(c.signal_line));
  EXPECT_TRUE(lines[4].startsWith(QStringLiteral("address=0x")));
  // The segv cases must report a fault at address zero. For the other signals only the form of the
  // line is checked.
  if (c.signo == SIGSEGV) {
    EXPECT_EQ(lines[4], QStringLiteral("address=0x0000000000000000"));
  }
  EXPECT_TRUE(lines[5].startsWith(QStringLiteral("pid=")));
  EXPECT_TRUE(lines[6].startsWith(QStringLiteral("tid=")));
  if (c.on_thread) {
    // Both prefixes are four characters long, so mid(4) leaves the bare numbers. On Linux the main
    // thread's id equals the process id, so differing numbers show that the dump names the thread
    // that crashed.
    EXPECT_NE(lines[5].mid(4), lines[6].mid(4));
  }
#if defined(__x86_64__)
  EXPECT_TRUE(lines[8].startsWith(QStringLiteral("registers: rip=0x"))) << lines[8].toStdString();
#endif
  EXPECT_EQ(lines[9], QStringLiteral("backtrace:"));
  const int maps_at = lines.indexOf(QStringLiteral("maps:"));
  ASSERT_GT(maps_at, 10) << "the backtrace has frames";
  // The search starts at the maps section, because the helper's name in a backtrace frame must not
  // satisfy it.
  EXPECT_TRUE(text.mid(text.indexOf(QStringLiteral("\nmaps:\n"))).contains(QStringLiteral("crash_helper")));
}

// The throw case expects SIGABRT because an uncaught exception ends in std::terminate, which
// aborts by default.
INSTANTIATE_TEST_SUITE_P(
    Signals, CrashDumpTest,
    ::testing::Values(CrashCase{"segv", false, SIGSEGV, "signal=11 SIGSEGV"},
                      CrashCase{"segv", true, SIGSEGV, "signal=11 SIGSEGV"},
                      CrashCase{"abort", false, SIGABRT, "signal=6 SIGABRT"},
                      CrashCase{"fpe", true, SIGFPE, "signal=8 SIGFPE"},
                      CrashCase{"throw", true, SIGABRT, "signal=6 SIGABRT"},
                      CrashCase{"trap", false, SIGTRAP, "signal=5 SIGTRAP"}),
    [](const ::testing::TestParamInfo<CrashCase>& info) {
      // The suffix keeps the names unique, as segv occurs both with and without a thread.
      return std::string(info.param.kind) + (info.param.on_thread ? "OnThread" : "OnMainThread");
    });

TEST(CrashHandlerTest, SecondInstallKeepsTheFirstFolderAndANormalExitLeavesNoDump) {
  QTemporaryDir folder;
  const HelperRun run = RunHelper(folder.path(), {QStringLiteral("none")});
  // An empty folder alone would also fit a helper that never ran, so the exit code is checked as
  // well.
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(Dumps(folder.path()).isEmpty());
}

TEST(CrashHandlerTest, MissingFolderWritesNoDumpAndStillEndsTheProcess) {
  QTemporaryDir parent;
  const QString missing = parent.filePath(QStringLiteral("gone"));
  const HelperRun run = RunHelper(missing, {QStringLiteral("segv")});
  EXPECT_FALSE(run.crashed_by_signal);
  EXPECT_EQ(run.exit_code, 128 + SIGSEGV);
  EXPECT_TRUE(run.error_output.contains("no dump written")) << run.error_output.constData();
  // Looks one level up, where a dump must not land as a substitute for the missing folder.
  EXPECT_TRUE(Dumps(parent.path()).isEmpty());
}

// Writing the dump faults (the file-size limit ends the process mid-write) or its writes fail
// (a full disk): what was written must not look like a dump that the next start would offer.
TEST(CrashHandlerTest, AFaultOrAFullDiskWhileWritingTheDumpLeavesNoDump) {
  for (const char* limit : {"small-files", "full-disk"}) {
    SCOPED_TRACE(limit);
    QTemporaryDir folder;
    const HelperRun run = RunHelper(folder.path(), {QStringLiteral("segv"), QString::fromLatin1(limit)});
    EXPECT_NE(run.exit_code, 4);
    // Only .dmp names are looked for, so a partial file under another name would not fail this.
    EXPECT_TRUE(Dumps(folder.path()).isEmpty()) << Dumps(folder.path()).join(' ').toStdString();
  }
}

TEST(CrashHandlerTest, EveryThreadGetsTheSameInstance) {
  CrashHandler* seen[4] = {};
  std::thread threads[4];
  // Each thread writes its own slot and is joined before the slots are read, so no lock is needed.
  // The index is captured by value because the loop goes on changing it.
  for (int i = 0; i < 4; ++i) threads[i] = std::thread([&seen, i] { seen[i] = &CrashHandlerInstance(); });
  for (auto& t : threads) t.join();
  for (CrashHandler* handler : seen) EXPECT_EQ(handler, &CrashHandlerInstance());
  // Never installed in the test process itself.
  EXPECT_FALSE(CrashHandlerInstance().IsInstalled());
  EXPECT_TRUE(CrashHandlerInstance().DumpFolder().isEmpty());
}

}  // namespace
