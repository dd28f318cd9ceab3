// Only plain files of the data folder are dumps, try counts and logs: links, hard links and
// named pipes in their places are never followed, read, written through or waited on.
#include "app/chores/CrashDumpCheckFixture.h"

using namespace chore_test;
using namespace crash_dump_check;

namespace {

// Only regular files with one link in the data folder are dumps: a "*.dmp" link, to a file
// or a folder, or a hard link of another file, is never followed (its target's bytes would
// reach the service), moved or deleted.
TEST_F(CrashDumpCheckTest, ADumpLinkIsLeftAloneWhateverTheAnswer) {
  const struct {
    const char* name;
    bool configured;
    QMessageBox::StandardButton answer;
  } cases[] = {
      {"consent", true, QMessageBox::Ok},
      {"declined", true, QMessageBox::Cancel},
      {"no service", false, QMessageBox::Ok},
  };
  QDir outside(fixture.home.Path());
  const QString secret = outside.filePath(QStringLiteral("secret.txt"));
  WriteFile(secret, "SECRET");
  const QString folder = outside.filePath(QStringLiteral("folder"));
  ASSERT_TRUE(outside.mkpath(QStringLiteral("folder")));
  const struct {
    const char* name;
    Plant plant;
    QString target;
  } links[] = {
      {"9-9-9.dmp", Plant::kSymLink, secret},
      {"8-8-8.dmp", Plant::kSymLink, folder},
      {"7-7-7.dmp.part", Plant::kSymLink, secret},
      {"6-6-6.dmp", Plant::kHardLink, secret},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    manager->SetServiceRequestsForTesting(Requests(c.configured));
    for (const auto& link : links) ASSERT_TRUE(PlantAt(link.plant, link.target, data.filePath(link.name)));
    // Alone, links are no crash: nothing is offered.
    {
      BoxAnswerer answerer(c.answer);
      EXPECT_FALSE(manager->CheckCrashDumps());
      EXPECT_EQ(answerer.seen.count, 0);
    }
    WriteFile(data.filePath(QStringLiteral("1-2-3.dmp")), "dump");
    BoxAnswerer answerer(c.answer);
    EXPECT_TRUE(manager->CheckCrashDumps());
    manager->SendConsentedCrashReports();
    EXPECT_EQ(sent.size(), c.configured && c.answer == QMessageBox::Ok ? 1u : 0u);
    for (const CrashReportRecord& record : sent) EXPECT_EQ(BytesOf(record.minidump), QByteArray("dump"));
    EXPECT_FALSE(data.exists(QStringLiteral("1-2-3.dmp")));
    for (const auto& link : links) {
      EXPECT_EQ(KindOf(data.filePath(link.name)), KindOf(link.plant)) << link.name;
      QFile::remove(data.filePath(link.name));
    }
    EXPECT_EQ(ReadAll(secret), QByteArray("SECRET"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    QDir(data.filePath(QStringLiteral("Crash reports"))).removeRecursively();
  }
}

// The try count beside a dump is read and saved only as a plain file of its own: a link, a
// hard link or a named pipe of its name is never read, written through or waited on, and
// stays. Without a count the dump is offered again at the next start.
TEST_F(CrashDumpCheckTest, ATryCountThatIsNoPlainFileIsLeftAlone) {
  const struct {
    const char* name;
    Plant plant;
    const char* outside_text;
  } cases[] = {
      {"a link to a text", Plant::kSymLink, "notes of mine"},
      {"a link to a count", Plant::kSymLink, "2"},
      {"a hard link of a count", Plant::kHardLink, "2"},
      {"a named pipe", Plant::kPipe, ""},
  };
  const QString outside = QDir(fixture.home.Path()).filePath(QStringLiteral("outside.txt"));
  const QString dump = data.filePath(QStringLiteral("170000001-4000-3.dmp"));
  const QString tries = dump + QStringLiteral(".tries");
  service_answers = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    WriteFile(outside, c.outside_text);
    WriteFile(dump, "dump");
    ASSERT_TRUE(PlantAt(c.plant, outside, tries));
    {
      PipeWatch watch({tries});
      BoxAnswerer answerer(QMessageBox::Ok);
      EXPECT_TRUE(manager->CheckCrashDumps());
      manager->SendConsentedCrashReports();
      EXPECT_FALSE(watch.Waited());
    }
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(Dumps(), QStringList{QFileInfo(dump).fileName()});
    EXPECT_FALSE(data.exists(QStringLiteral("Crash reports")));
    EXPECT_EQ(KindOf(tries), KindOf(c.plant));
    EXPECT_EQ(ReadAll(outside), QByteArray(c.outside_text));
    ::unlink(QFile::encodeName(tries).constData());
  }
}

// The previous run's log is read, and the new one written, only as a plain file of its own:
// a link, a hard link or a named pipe in its place (or its lock's, or that of the lock Qt
// takes to remove a dead run's lock, or in place of the log of a run that finds the data
// folder's log taken) is never read, uploaded, emptied, written through or waited on, and
// stays. The run's log then stays in memory: the usage log at the end is sent whole all the
// same.
TEST_F(CrashDumpCheckTest, ALogThatIsNoPlainFileIsLeftAlone) {
  const struct {
    const char* name;
    const char* suffix;
    Plant plant;
    bool own_log;  // the data folder's log is held by another run: the run's own log planted
    bool dead_lock = false;  // the data folder's log lock was left by a run that died
  } cases[] = {
      {"the log a link", "", Plant::kSymLink, false},
      {"the log a hard link", "", Plant::kHardLink, false},
      {"the log a named pipe", "", Plant::kPipe, false},
      {"its lock a named pipe", ".lock", Plant::kPipe, false},
      {"the removal lock of a dead run's lock a named pipe", ".lock.rmlock", Plant::kPipe, false, true},
      {"the run's own log a named pipe", "", Plant::kPipe, true},
  };
  const QString outside = QDir(fixture.home.Path()).filePath(QStringLiteral("outside.txt"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    std::vector<SessionLogRecord> usage;
    const auto make_manager = [&] {
      manager = fixture.MakeManager();
      ServiceRequests requests = Requests();
      requests.send_session_log = [&usage](const SessionLogRecord& record) {
        usage.push_back(record);
        return true;
      };
      manager->SetServiceRequestsForTesting(requests);
      manager->preferences_.send_usage_information = true;
    };
    make_manager();
    std::unique_ptr<QLockFile> other_run;
    QString planted = manager->app_paths_.log_file + QString::fromLatin1(c.suffix);
    if (c.own_log) {
      // Another run holds the data folder's log; a run of ours beside it names its own log,
      // and the next run the name after it.
      other_run = std::make_unique<QLockFile>(manager->app_paths_.log_file + QStringLiteral(".lock"));
      ASSERT_TRUE(other_run->tryLock(0));
      EXPECT_FALSE(manager->StartupTasks());
      const QStringList own = data.entryList({QStringLiteral(".temp_crash_log.*-*.dat")}, QDir::Files | QDir::Hidden);
      ASSERT_EQ(own.size(), 1);
      manager->Shutdown(nullptr);
      const QStringList parts = own[0].split(QLatin1Char('.'))[2].split(QLatin1Char('-'));
      planted = data.filePath(QStringLiteral(".temp_crash_log.%1-%2.dat").arg(parts[0]).arg(parts[1].toInt() + 1));
      usage.clear();
      make_manager();
    }
    if (c.dead_lock) {
      // As Qt's lock writes it, naming a process of this machine that has ended.
      const pid_t child = ::fork();
      if (child == 0) ::_exit(0);
      ASSERT_GT(child, 0);
      ASSERT_EQ(::waitpid(child, nullptr, 0), child);
      WriteFile(manager->app_paths_.log_file + QStringLiteral(".lock"),
                QStringLiteral("%1\nPartivox\n%2\n").arg(child).arg(QSysInfo::machineHostName()).toUtf8());
    }
    WriteFile(outside, "OUTSIDE TEXT");
    const QFile::Permissions outside_permissions = QFileInfo(outside).permissions();
    ASSERT_TRUE(PlantAt(c.plant, outside, planted));
    WriteFile(data.filePath(QStringLiteral("170000001-4000-3.dmp")), "dump");
    {
      PipeWatch watch({planted});
      BoxAnswerer answerer(QMessageBox::Ok);
      EXPECT_FALSE(manager->StartupTasks());
      manager->SendConsentedCrashReports();
      manager->WriteLog(QStringLiteral("Open button"));
      manager->Shutdown(nullptr);
      EXPECT_FALSE(watch.Waited());
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(BytesOf(sent[0].previous_log), QByteArray());
    EXPECT_EQ(usage.size(), 1u) << "no usage log sent";
    const QByteArray sent_log = usage.empty() ? QByteArray() : QByteArray::fromStdString(usage[0].log_base64);
    QStringList entries;
    for (const QString& line : QString::fromUtf8(QByteArray::fromBase64(sent_log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QString plain = JobManager::DecodeLastLogLine(line);
      entries << plain.mid(plain.indexOf(QStringLiteral(": ")) + 2);
    }
    EXPECT_TRUE(entries.contains(QStringLiteral("Open button"))) << entries.join('\n').toStdString();
    EXPECT_EQ(entries.value(entries.size() - 1).toStdString(), "Exiting");
    EXPECT_EQ(KindOf(planted), KindOf(c.plant));
    EXPECT_EQ(ReadAll(outside), QByteArray("OUTSIDE TEXT"));
    EXPECT_EQ(QFileInfo(outside).permissions(), outside_permissions);
    ::unlink(QFile::encodeName(planted).constData());
    if (c.dead_lock) QFile::remove(manager->app_paths_.log_file + QStringLiteral(".lock"));
    data.remove(QStringLiteral("170000001-4000-3.dmp"));
  }
}

// A "Crash reports" that is a link is no folder of ours: nothing moves into what it points
// at, the dumps stay in the data folder, and the box says so.
TEST_F(CrashDumpCheckTest, ACrashReportsLinkReceivesNoDump) {
  const QString elsewhere = QDir(fixture.home.Path()).filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  const QString kept = data.filePath(QStringLiteral("Crash reports"));
  ASSERT_TRUE(QFile::link(elsewhere, kept));
  const auto texts = manager->language_strings_.Snapshot();
  const struct {
    const char* name;
    bool configured;
    int starts;
    std::string said;
  } cases[] = {
      {"no service", false, 1,
       texts->CRASH_REPORT_KEPT + QDir::toNativeSeparators(manager->app_paths_.data_path).toStdString()},
      {"refused at three starts", true, 3, texts->CRASH_REPORTS_NOT_SENT},
  };
  service_answers = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manager->SetServiceRequestsForTesting(Requests(c.configured));
    WriteFile(data.filePath(QStringLiteral("a.dmp")), "first");
    for (int start = 1; start <= c.starts; ++start) {
      BoxAnswerer answerer(QMessageBox::Ok);
      EXPECT_TRUE(manager->CheckCrashDumps());
      manager->SendConsentedCrashReports();
      if (start == c.starts) {
        EXPECT_EQ(answerer.seen.text, Qs(c.said));
      }
    }
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_EQ(Dumps(), QStringList{QStringLiteral("a.dmp")});
    EXPECT_EQ(KindOf(kept), Kind::kLink);
    data.remove(QStringLiteral("a.dmp"));
    data.remove(QStringLiteral("a.dmp.tries"));
  }
}

}  // namespace
