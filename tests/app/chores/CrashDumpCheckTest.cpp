// The crash dumps of earlier runs at a start with a window: found, offered once, sent on
// consent with the log of their run, deleted once declined or taken by the service, and kept
// and pointed at without a service.
#include "app/chores/CrashDumpCheckFixture.h"

using namespace chore_test;
using namespace crash_dump_check;

namespace {

TEST_F(CrashDumpCheckTest, NoDumpsMeansNoQuestionAndNoChange) {
  // A last line and a memory figure that would change both settings after a crash.
  WriteFile(manager->app_paths_.log_file, LogOf({QStringLiteral("Sheet music ready")}));
  manager->preferences_.thread_count = 4;
  available_mb = 10;
  for (const bool internal_viewer : {true, false}) {
    manager->preferences_.use_internal_viewer = internal_viewer;
    BoxAnswerer answerer(QMessageBox::Ok);
    EXPECT_FALSE(manager->CheckCrashDumps());
    EXPECT_EQ(answerer.seen.count, 0);
    EXPECT_EQ(manager->preferences_.use_internal_viewer, internal_viewer);
    EXPECT_EQ(manager->preferences_.thread_count, 4);
  }
}

TEST_F(CrashDumpCheckTest, ConsentSendsEachDumpWithThePreviousLogAndDeletesThemAll) {
  const QByteArray previous_log = LogOf({QStringLiteral("Loading audio")});
  WriteFile(manager->app_paths_.log_file, previous_log);
  WriteFile(data.filePath(QStringLiteral("a.dmp")), "first");
  WriteFile(data.filePath(QStringLiteral("b.DMP")), "second");
  WriteFile(data.filePath(QStringLiteral("empty.dmp")), "");
  WriteFile(data.filePath(QStringLiteral("keep.txt")), "not a dump");
  BoxAnswerer answerer(QMessageBox::Ok);
  EXPECT_TRUE(manager->CheckCrashDumps());
  // Nothing is sent before the window: a slow service must not keep it from showing.
  EXPECT_TRUE(sent.empty());
  manager->SendConsentedCrashReports();
  EXPECT_EQ(answerer.seen.count, 1);
  const auto texts = manager->language_strings_.Snapshot();
  ASSERT_FALSE(texts->CRASH_SEND_REPORT_PROMPT.empty());
  EXPECT_EQ(answerer.seen.text, Qs(texts->CRASH_SEND_REPORT_PROMPT + "\n\n" + texts->TRY_USING_BROWSER));
  EXPECT_EQ(answerer.seen.title, Qs(texts->GUI_WINDOW_TITLE_SEND_CRASH_REPORT));
  ASSERT_EQ(sent.size(), 3u);
  std::set<std::string> dumps;
  for (const CrashReportRecord& record : sent) {
    dumps.insert(std::string(record.minidump.begin(), record.minidump.end()));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(record.previous_log.data()),
                         int(record.previous_log.size())),
              previous_log);
    EXPECT_EQ(record.version, VersionString().toStdString());
    EXPECT_EQ(record.platform_tag, "linux");
    EXPECT_EQ(record.os, SystemInfo::kOsFamily);
    EXPECT_TRUE(record.reserved.empty());
  }
  EXPECT_EQ(dumps, (std::set<std::string>{"first", "second", ""}));
  EXPECT_TRUE(Dumps().isEmpty());
  EXPECT_TRUE(data.exists(QStringLiteral("keep.txt")));
}

// A dump goes only once the service has it: one it did not take is offered again next time,
// and the user hears of it once for all the dumps.
TEST_F(CrashDumpCheckTest, ADumpTheServiceDidNotTakeIsKeptForTheNextStart) {
  WriteFile(data.filePath(QStringLiteral("a.dmp")), "first");
  WriteFile(data.filePath(QStringLiteral("b.dmp")), "second");
  service_answers = false;
  const auto texts = manager->language_strings_.Snapshot();
  {
    BoxAnswerer answerer(QMessageBox::Ok);
    EXPECT_TRUE(manager->CheckCrashDumps());
    manager->SendConsentedCrashReports();
    EXPECT_EQ(answerer.seen.count, 2);
    EXPECT_EQ(answerer.seen.text, Qs(texts->CRASH_REPORTS_NOT_SENT));
  }
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Dumps(), (QStringList{QStringLiteral("a.dmp"), QStringLiteral("b.dmp")}));
  service_answers = true;
  BoxAnswerer answerer(QMessageBox::Ok);
  EXPECT_TRUE(manager->CheckCrashDumps());
  manager->SendConsentedCrashReports();
  EXPECT_EQ(answerer.seen.count, 1);
  EXPECT_EQ(sent.size(), 4u);
  EXPECT_TRUE(Dumps().isEmpty());
  EXPECT_TRUE(data.entryList({QStringLiteral("*.tries")}, QDir::Files).isEmpty());
}

// A quit while the reports go ends them at once: the dump on its way and the rest wait for
// the next start with the try counts they had (the service never refused them), and nothing
// is said, for the window has gone.
TEST_F(CrashDumpCheckTest, AQuitDuringTheUploadsLeavesTheDumpsAndTheirTriesForTheNextStart) {
  WriteFile(data.filePath(QStringLiteral("a.dmp")), "first");
  WriteFile(data.filePath(QStringLiteral("b.dmp")), "second");
  WriteFile(data.filePath(QStringLiteral("a.dmp.tries")), "1");
  WriteFile(data.filePath(QStringLiteral("b.dmp.tries")), "2");
  quit_at_report = 1;
  BoxAnswerer answerer(QMessageBox::Ok);
  EXPECT_TRUE(manager->CheckCrashDumps());
  manager->SendConsentedCrashReports();
  EXPECT_EQ(answerer.seen.count, 1);  // the question alone
  EXPECT_EQ(sent.size(), 1u);         // the rest is not even started
  EXPECT_EQ(Dumps(), (QStringList{QStringLiteral("a.dmp"), QStringLiteral("b.dmp")}));
  EXPECT_EQ(ReadAll(data.filePath(QStringLiteral("a.dmp.tries"))), QByteArray("1"));
  EXPECT_EQ(ReadAll(data.filePath(QStringLiteral("b.dmp.tries"))), QByteArray("2"));
  EXPECT_FALSE(data.exists(QStringLiteral("Crash reports")));
  // The next start offers both again.
  quit_at_report = 0;
  BoxAnswerer next(QMessageBox::Ok);
  EXPECT_TRUE(manager->CheckCrashDumps());
  manager->SendConsentedCrashReports();
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_TRUE(Dumps().isEmpty());
}

// The dump goes the moment the service has it, before the upload returns: whatever holds the
// window meanwhile (a box above the wait), a report taken is never offered again.
TEST_F(CrashDumpCheckTest, ATakenReportIsGoneBeforeItsUploadReturns) {
  WriteFile(data.filePath(QStringLiteral("a.dmp")), "first");
  WriteFile(data.filePath(QStringLiteral("a.dmp.tries")), "1");
  ServiceRequests requests;
  bool gone_at_once = false;
  requests.send_crash_report = [&](const CrashReportRecord&, const QString& dump_path, const QString&,
                                   const std::function<void()>& taken) {
    taken();
    gone_at_once = !QFile::exists(dump_path) && !QFile::exists(dump_path + QStringLiteral(".tries"));
    return ExchangeEnd::kAnswered;
  };
  manager->SetServiceRequestsForTesting(requests);
  BoxAnswerer answerer(QMessageBox::Ok);
  EXPECT_TRUE(manager->CheckCrashDumps());
  manager->SendConsentedCrashReports();
  EXPECT_TRUE(gone_at_once);
}

// A headless run beside the window keeps a log of its own; its crash goes with that log, not
// the window's, and the log goes once the dump was sent or declined. A dump the service did
// not take keeps its log for the next try.
TEST_F(CrashDumpCheckTest, ADumpGoesWithTheLogOfItsOwnRun) {
  const QByteArray window_log = LogOf({QStringLiteral("Window")});
  const QString own_log = data.filePath(QStringLiteral(".temp_crash_log.4242-1.dat"));
  const QString later_own_log = data.filePath(QStringLiteral(".temp_crash_log.4242-2.dat"));
  const QString others_log = data.filePath(QStringLiteral(".temp_crash_log.5555-1.dat"));
  const struct {
    const char* name;
    QMessageBox::StandardButton answer;
    bool service_answers;
    bool own_log_stays;
  } cases[] = {
      {"taken", QMessageBox::Ok, true, false},
      {"not taken", QMessageBox::Ok, false, true},
      {"declined", QMessageBox::Cancel, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    for (const QString& dump : data.entryList({QStringLiteral("*.dmp*")}, QDir::Files)) data.remove(dump);
    service_answers = c.service_answers;
    WriteFile(manager->app_paths_.log_file, window_log);
    WriteFile(own_log, "first headless run");
    WriteFile(later_own_log, "second headless run");
    WriteFile(others_log, "another run");
    WriteFile(data.filePath(QStringLiteral("1700000000-4242-4243.dmp")), "headless crash");
    WriteFile(data.filePath(QStringLiteral("1700000000-777-778.dmp")), "window crash");
    BoxAnswerer answerer(c.answer);
    EXPECT_TRUE(manager->CheckCrashDumps());
    manager->SendConsentedCrashReports();
    if (c.answer == QMessageBox::Ok) {
      ASSERT_EQ(sent.size(), 2u);
      for (const CrashReportRecord& record : sent) {
        const QByteArray dump = BytesOf(record.minidump);
        // The process's last run of its own, when it had one; else the window's.
        EXPECT_EQ(BytesOf(record.previous_log),
                  dump == "headless crash" ? QByteArray("second headless run") : window_log)
            << dump.toStdString();
      }
    }
    EXPECT_EQ(QFile::exists(later_own_log), c.own_log_stays);
    EXPECT_TRUE(QFile::exists(own_log));
    EXPECT_TRUE(QFile::exists(others_log));
  }
}

// A dump the service refuses start after start is not offered for ever: at the third start
// it joins the kept reports, which the user is told once.
TEST_F(CrashDumpCheckTest, ADumpRefusedAtThreeStartsInARowIsKeptAndSaidOnce) {
  WriteFile(data.filePath(QStringLiteral("a.dmp")), "first");
  WriteFile(data.filePath(QStringLiteral("b.dmp")), "second");
  service_answers = false;
  const auto texts = manager->language_strings_.Snapshot();
  const QString kept = data.filePath(QStringLiteral("Crash reports"));
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(start);
    BoxAnswerer answerer(QMessageBox::Ok);
    EXPECT_TRUE(manager->CheckCrashDumps());
    manager->SendConsentedCrashReports();
    // The question, then one message for both dumps.
    EXPECT_EQ(answerer.seen.count, 2);
    EXPECT_EQ(sent.size(), size_t(2 * start));
    if (start < 3) {
      EXPECT_EQ(answerer.seen.text, Qs(texts->CRASH_REPORTS_NOT_SENT));
      EXPECT_EQ(Dumps().size(), 2);
    } else {
      EXPECT_EQ(answerer.seen.text, Qs(texts->CRASH_REPORT_KEPT_NOT_TAKEN) + QDir::toNativeSeparators(kept));
    }
  }
  EXPECT_TRUE(Dumps().isEmpty());
  EXPECT_EQ(QDir(kept).entryList(QDir::Files), (QStringList{"a.dmp", "b.dmp"}));
  EXPECT_TRUE(data.entryList({QStringLiteral("*.tries")}, QDir::Files).isEmpty());
  // Said once: the next start has nothing to offer or say.
  BoxAnswerer again(QMessageBox::Ok);
  EXPECT_FALSE(manager->CheckCrashDumps());
  manager->SendConsentedCrashReports();
  EXPECT_EQ(again.seen.count, 0);
  EXPECT_EQ(sent.size(), 6u);
}

// Without a service nothing is offered: the dumps are kept out of the next start's way and
// the user is told once where they are.
TEST_F(CrashDumpCheckTest, WithoutAServiceTheDumpsAreKeptAndTheirPlaceIsSaidOnce) {
  manager->SetServiceRequestsForTesting(Requests(false));
  WriteFile(data.filePath(QStringLiteral("a.dmp")), "first");
  WriteFile(data.filePath(QStringLiteral("b.dmp")), "second");
  const QString kept = data.filePath(QStringLiteral("Crash reports"));
  {
    BoxAnswerer answerer(QMessageBox::Ok);
    EXPECT_TRUE(manager->CheckCrashDumps());
    EXPECT_EQ(answerer.seen.count, 1);
    const auto texts = manager->language_strings_.Snapshot();
    ASSERT_FALSE(texts->CRASH_REPORT_KEPT.empty());
    EXPECT_EQ(answerer.seen.text, Qs(texts->CRASH_REPORT_KEPT) + QDir::toNativeSeparators(kept));
    EXPECT_NE(answerer.seen.title, Qs(texts->GUI_WINDOW_TITLE_SEND_CRASH_REPORT));
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(Dumps().isEmpty());
  EXPECT_EQ(QDir(kept).entryList(QDir::Files), (QStringList{"a.dmp", "b.dmp"}));
  QFile first(QDir(kept).filePath("a.dmp"));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  EXPECT_EQ(first.readAll(), QByteArray("first"));
  // Told once: the next start finds nothing to say.
  BoxAnswerer again(QMessageBox::Ok);
  EXPECT_FALSE(manager->CheckCrashDumps());
  EXPECT_EQ(again.seen.count, 0);
}

// The crash check runs before the new log is opened: its lines still reach that log.
TEST_F(CrashDumpCheckTest, TheCrashChecksLogLinesReachTheNewLog) {
  struct Case {
    const char* name;
    bool configured;
    const char* line;
  } cases[] = {
      {"no service", false, "Crash reports kept, no web service: "},
      {"a declined report", true, "Declined to send crash report"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager = fixture.MakeManager();
    manager->SetServiceRequestsForTesting(Requests(c.configured));
    service_answers = false;
    QDir(manager->app_paths_.data_path).removeRecursively();
    QDir().mkpath(manager->app_paths_.data_path);
    WriteFile(data.filePath(QStringLiteral("a.dmp")), "first");
    BoxAnswerer answerer(c.configured ? QMessageBox::Cancel : QMessageBox::Ok);
    EXPECT_FALSE(manager->StartupTasks());
    QFile log(manager->app_paths_.log_file);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QByteArray& line : log.readAll().split('\n')) lines << JobManager::DecodeLastLogLine(QString::fromLatin1(line));
    const QStringList said = lines.filter(QString::fromLatin1(c.line));
    ASSERT_EQ(said.size(), 1) << lines.join('\n').toStdString();
    // In their place: before the start's own summary line.
    const QStringList started = lines.filter(QStringLiteral("Completed JobManager::StartupTasks()"));
    ASSERT_EQ(started.size(), 1);
    EXPECT_LT(lines.indexOf(said[0]), lines.indexOf(started[0]));
  }
}

// Without a CrashDumps folder beside the data folder, nothing beside the data folder is
// searched or made: dumps of other programs there are never moved in, offered or deleted.
TEST_F(CrashDumpCheckTest, OnlyTheDumpFolderIsSearchedEvenWhenItIsMissing) {
  QDir parent(manager->app_paths_.data_path);
  parent.cdUp();
  ASSERT_FALSE(parent.exists(QStringLiteral("CrashDumps")));
  WriteFile(parent.filePath(QStringLiteral("Partivox.exe.1.dmp")), "stray");
  WriteFile(parent.filePath(QStringLiteral("other.dmp")), "someone else's");
  BoxAnswerer answerer(QMessageBox::Ok);
  EXPECT_FALSE(manager->CheckCrashDumps());
  EXPECT_EQ(answerer.seen.count, 0);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(parent.exists(QStringLiteral("Partivox.exe.1.dmp")));
  EXPECT_TRUE(parent.exists(QStringLiteral("other.dmp")));
  EXPECT_FALSE(QFileInfo::exists(parent.filePath(QStringLiteral("CrashDumps"))));
}

// What a fault inside the crash handler left half written is neither offered nor kept.
TEST_F(CrashDumpCheckTest, AHalfWrittenDumpIsNoDump) {
  WriteFile(data.filePath(QStringLiteral("1-2-3.dmp.part")), "Partivox crash dump 1\nver");
  BoxAnswerer answerer(QMessageBox::Ok);
  EXPECT_FALSE(manager->CheckCrashDumps());
  EXPECT_EQ(answerer.seen.count, 0);
  EXPECT_FALSE(data.exists(QStringLiteral("1-2-3.dmp.part")));
}

TEST_F(CrashDumpCheckTest, DeclineSendsNothingAndStillDeletesEveryDump) {
  for (const char* name : {"1.dmp", "2.dmp", "3.dmp"}) WriteFile(data.filePath(name), "dump");
  BoxAnswerer answerer(QMessageBox::Cancel);
  EXPECT_TRUE(manager->CheckCrashDumps());
  EXPECT_EQ(answerer.seen.count, 1);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(Dumps().isEmpty());
}

}  // namespace
