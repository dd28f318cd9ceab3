// What a start does beside offering dumps: the system's dumps of this program moved in, the
// preferences adapted after a crash, and a real crash offered at the next windowed start.
#include "app/chores/CrashDumpCheckFixture.h"

using namespace chore_test;
using namespace crash_dump_check;

namespace {

// One name for each fate: 100 exists only in the system folder and is moved in, 5 belongs to
// another program, 7 is a folder, and 200 exists in both places. After the OK the reports must
// therefore carry exactly two contents, "moved" and "data copy".
TEST_F(CrashDumpCheckTest, SystemDumpsOfThisProgramAreMovedInButNeverOverwrite) {
  // The system dump folder is fixed when the paths are built: make it, then a new back end.
  QDir parent(manager->app_paths_.data_path);
  // The system dump folder sits beside the data folder, so the path goes up one level first.
  parent.cdUp();
  ASSERT_TRUE(parent.mkpath(QStringLiteral("CrashDumps")));
  manager.reset();
  manager = fixture.MakeManager();
  // The fake requests are set per manager, so the new one needs them before anything is sent.
  manager->SetServiceRequestsForTesting(Requests());
  const QDir system(parent.filePath(QStringLiteral("CrashDumps")));
  ASSERT_EQ(manager->app_paths_.crash_dumps_path, system.absolutePath());
  WriteFile(system.filePath(QStringLiteral("Partivox.exe.100.dmp")), "moved");
  WriteFile(system.filePath(QStringLiteral("Other.exe.5.dmp")), "other program");
  // A folder that bears a dump's name must stay where it is.
  ASSERT_TRUE(system.mkpath(QStringLiteral("Partivox.exe.7.dmp")));
  // The two files named 200 differ in content, so the bytes sent tell which one was used.
  WriteFile(system.filePath(QStringLiteral("Partivox.exe.200.dmp")), "system copy");
  WriteFile(data.filePath(QStringLiteral("Partivox.exe.200.dmp")), "data copy");
  BoxAnswerer answerer(QMessageBox::Ok);
  EXPECT_TRUE(manager->CheckCrashDumps());
  manager->SendConsentedCrashReports();
  // Compared as a set, because the order of sending does not matter here.
  std::set<std::string> dumps;
  for (const auto& record : sent) dumps.insert(std::string(record.minidump.begin(), record.minidump.end()));
  EXPECT_EQ(dumps, (std::set<std::string>{"moved", "data copy"}));
  EXPECT_FALSE(system.exists(QStringLiteral("Partivox.exe.100.dmp")));
  EXPECT_TRUE(system.exists(QStringLiteral("Other.exe.5.dmp")));
  EXPECT_TRUE(system.exists(QStringLiteral("Partivox.exe.7.dmp")));
  // The name was taken in the data folder, so the system's copy stays behind even after its
  // namesake has been sent and removed.
  EXPECT_TRUE(system.exists(QStringLiteral("Partivox.exe.200.dmp")));
  EXPECT_TRUE(Dumps().isEmpty());
}

// The system's dump folder is read only as a folder of its own, like "Crash reports": a link
// in its place names a folder that is not ours, whose dumps are never moved in, offered, sent
// or deleted.
TEST_F(CrashDumpCheckTest, TheSystemDumpFolderIsReadOnlyAsAFolderOfItsOwn) {
  QDir parent(manager->app_paths_.data_path);
  parent.cdUp();
  const QString system = parent.filePath(QStringLiteral("CrashDumps"));
  const QString elsewhere = QDir(fixture.home.Path()).filePath(QStringLiteral("elsewhere"));
  const struct {
    const char* name;
    bool link;  // a link to `elsewhere`; else a folder
  } cases[] = {{"a folder", false}, {"a link to an outside folder", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // `sent` outlives a pass, and the counts below are per case.
    sent.clear();
    ASSERT_TRUE(QDir().mkpath(c.link ? elsewhere : system));
    if (c.link) {
      ASSERT_TRUE(QFile::link(elsewhere, system));
    }
    const QString dump = QDir(c.link ? elsewhere : system).filePath(QStringLiteral("Partivox.exe.100.dmp"));
    WriteFile(dump, "system dump");
    // Made only after the folder or link exists, because the paths are fixed at construction.
    manager = fixture.MakeManager();
    manager->SetServiceRequestsForTesting(Requests());
    {
      BoxAnswerer answerer(QMessageBox::Ok);
      EXPECT_EQ(manager->CheckCrashDumps(), !c.link);
      manager->SendConsentedCrashReports();
      EXPECT_EQ(answerer.seen.count, c.link ? 0 : 1);
    }
    EXPECT_EQ(sent.size(), c.link ? 0u : 1u);
    // In the folder case the dump is gone once sent; behind the link it must survive untouched.
    EXPECT_EQ(QFile::exists(dump), c.link);
    EXPECT_TRUE(Dumps().isEmpty());
    EXPECT_EQ(KindOf(system), c.link ? Kind::kLink : Kind::kFolder);
    // The order matters: this removes a link but fails on a folder, which the next line then
    // deletes. With the link gone first, the recursive removal cannot reach through it, and the
    // name is free for the next case.
    QFile::remove(system);
    QDir(system).removeRecursively();
    QDir(elsewhere).removeRecursively();
  }
}

// `log` lists the previous run's entries, oldest first; the two flags are the preference before
// and after the check.
struct ViewerCase {
  const char* name;
  QStringList log;
  bool internal_viewer_before;
  bool internal_viewer_after;
};

// Only the last log entry counts, and its case must match. The browser is switched on only when
// the viewer goes from on to off, so a viewer that was already off leaves both preferences false.
TEST_F(CrashDumpCheckTest, ViewerFallsBackToTheBrowserOnlyAfterACrashWhileOpeningSheetMusic) {
  const ViewerCase cases[] = {
      {"last entry", {QStringLiteral("Open"), QStringLiteral("Sheet music ready")}, true, false},
      {"viewer already off", {QStringLiteral("Sheet music ready")}, false, false},
      {"earlier entry", {QStringLiteral("Sheet music ready"), QStringLiteral("Open")}, true, true},
      {"other case", {QStringLiteral("sheet music ready")}, true, true},
  };
  for (const ViewerCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(manager->app_paths_.log_file, LogOf(c.log));
    WriteFile(data.filePath(QStringLiteral("x.dmp")), "dump");
    manager->preferences_.use_internal_viewer = c.internal_viewer_before;
    // Reset on each pass, since the first case turns it on.
    manager->preferences_.use_local_browser = false;
    BoxAnswerer answerer(QMessageBox::Cancel);
    EXPECT_TRUE(manager->CheckCrashDumps());
    EXPECT_EQ(manager->preferences_.use_internal_viewer, c.internal_viewer_after);
    EXPECT_EQ(manager->preferences_.use_local_browser,
              c.internal_viewer_before && !c.internal_viewer_after);
  }
}

// The limit lies at 5000 MB: 5000 keeps two threads, 4999 drops to one. With 100 MB and one thread
// there is nothing to reduce, so the prompt is not the reduced one.
TEST_F(CrashDumpCheckTest, LittleFreeMemoryDropsToOneThreadAndSaysSo) {
  const auto texts = manager->language_strings_.Snapshot();
  const struct {
    int available_mb;
    int threads_before;
    int threads_after;
    bool reduced_prompt;
  } cases[] = {{5000, 2, 2, false}, {4999, 2, 1, true}, {100, 1, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.available_mb);
    available_mb = c.available_mb;
    manager->preferences_.thread_count = c.threads_before;
    WriteFile(data.filePath(QStringLiteral("x.dmp")), "dump");
    // Cancel declines the report, yet the thread count must still drop: the change does not depend
    // on the answer.
    BoxAnswerer answerer(QMessageBox::Cancel);
    EXPECT_TRUE(manager->CheckCrashDumps());
    EXPECT_EQ(manager->preferences_.thread_count, c.threads_after);
    EXPECT_EQ(answerer.seen.text == Qs(texts->CRASH_SEND_REPORT_PROMPT_REDUCED_THREAD_COUNT),
              c.reduced_prompt);
  }
}

// The whole road: a process crashes, and the next start with a window offers its dump.
TEST_F(CrashDumpCheckTest, ARealCrashLeavesOneDumpThatTheNextWindowedStartOffersAndDeletes) {
  // The crash needs a process of its own, as it would end the test program too.
  QProcess helper;
  helper.start(testpaths::BinaryDir() + QStringLiteral("/bin/crash_helper"),
               {manager->app_paths_.data_path, QStringLiteral("segv"), QStringLiteral("thread")});
  // The dump may be counted only once the helper has ended.
  ASSERT_TRUE(helper.waitForFinished(testtime::Ms(20000)));
  ASSERT_EQ(Dumps().size(), 1);
  BoxAnswerer answerer(QMessageBox::Ok);
  // The start returns false although it found a dump; `crash_found_` carries that news.
  EXPECT_TRUE(manager->StartupTasks() == false);
  EXPECT_TRUE(manager->crash_found_);
  manager->SendConsentedCrashReports();
  ASSERT_EQ(sent.size(), 1u);
  const std::string dump(sent[0].minidump.begin(), sent[0].minidump.end());
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check.
  EXPECT_EQ(dump.rfind(crashdump::kDumpHeader, 0), 0u);
  EXPECT_NE(dump.find("signal=11 SIGSEGV"), std::string::npos);
  EXPECT_TRUE(Dumps().isEmpty());
  manager->Shutdown(nullptr);
}

TEST(CrashDumpCheckHeadless, AHeadlessStartLeavesDumpsForTheNextWindowedStart) {
  ChoreFixture fixture;
  // The argument makes the manager headless. Its start returns false just as a windowed one does,
  // so the flag and the surviving file show the difference.
  auto manager = fixture.MakeManager(true);
  const QDir data(manager->app_paths_.data_path);
  WriteFile(data.filePath(QStringLiteral("x.dmp")), "dump");
  EXPECT_FALSE(manager->StartupTasks());
  EXPECT_FALSE(manager->crash_found_);
  EXPECT_TRUE(data.exists(QStringLiteral("x.dmp")));
  manager->Shutdown(nullptr);
}

}  // namespace
