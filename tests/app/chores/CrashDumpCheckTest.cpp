// The crash dumps of earlier runs at a start with a window: found, offered once, sent on
// consent, deleted once declined or taken by the service, kept and pointed at without a
// service, and the preferences adapted after a crash.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "app/chores/ChoreTestSupport.h"
#include "app/log/LogLine.h"
#include "common/TimeScale.h"
#include "model/tables/AppVersion.h"
#include "net/crash/CrashDumpWriter.h"
#include "net/crash/DumpFile.h"

using namespace chore_test;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray LogOf(const QStringList& entries) {
  QByteArray bytes;
  qint64 ms = 1700000000000;
  for (const QString& entry : entries) bytes += logline::EncodeLine(logline::PlainLine(ms++, entry));
  return bytes;
}

// While it lives, a test's thread waiting in an open() of one of these named pipes is let go
// after a while: a writer comes and goes (a reader then reads the end), and a reader stays
// and drains what is written (a writer then writes without filling the pipe or dying of it).
// A wait so shows as a failure, not as a hang. The while is a hang's: a case takes a few tenths
// of a second, on a busy machine too, and the watch trips after a hundred times that.
class PipeWatch {
 public:
  explicit PipeWatch(QStringList pipes) : pipes_(std::move(pipes)), readers_(pipes_.size(), -1) {
    thread_ = std::thread([this] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testtime::Ms(30000));
      while (!done_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::chrono::steady_clock::now() < deadline) continue;
        waited_ = true;
        for (int i = 0; i < pipes_.size(); ++i) {
          const QByteArray pipe = QFile::encodeName(pipes_[i]);
          if (readers_[i] < 0) readers_[i] = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
          const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          if (writer >= 0) ::close(writer);
          char drain[4096];
          while (readers_[i] >= 0 && ::read(readers_[i], drain, sizeof drain) > 0) {
          }
        }
      }
    });
  }
  ~PipeWatch() { Waited(); }
  // Whether the test's thread had to be let go.
  bool Waited() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    for (int& reader : readers_) {
      if (reader >= 0) ::close(reader);
      reader = -1;
    }
    return waited_;
  }

 private:
  QStringList pipes_;
  std::vector<int> readers_;
  std::atomic<bool> done_{false};
  std::atomic<bool> waited_{false};
  std::thread thread_;
};

// What a name of the data folder is, looked at without following a link.
enum class Kind { kMissing, kFile, kLink, kPipe, kFolder, kOther };

void PrintTo(Kind kind, std::ostream* out) {
  const char* const names[] = {"missing", "file", "link", "pipe", "folder", "other"};
  *out << names[int(kind)];
}

Kind KindOf(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return Kind::kMissing;
  if (S_ISLNK(info.st_mode)) return Kind::kLink;
  if (S_ISFIFO(info.st_mode)) return Kind::kPipe;
  if (S_ISDIR(info.st_mode)) return Kind::kFolder;
  return S_ISREG(info.st_mode) ? Kind::kFile : Kind::kOther;
}

// A symbolic link, a hard link (of `target`) or a named pipe at `path`.
enum class Plant { kSymLink, kHardLink, kPipe };

bool PlantAt(Plant plant, const QString& target, const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  switch (plant) {
    case Plant::kSymLink:
      return QFile::link(target, path);
    case Plant::kHardLink:
      return ::link(QFile::encodeName(target).constData(), native.constData()) == 0;
    case Plant::kPipe:
      return ::mkfifo(native.constData(), 0600) == 0;
  }
  return false;
}

Kind KindOf(Plant plant) {
  return plant == Plant::kSymLink ? Kind::kLink : plant == Plant::kPipe ? Kind::kPipe : Kind::kFile;
}

class CrashDumpCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = fixture.MakeManager();
    manager->SetServiceRequestsForTesting(Requests());
    DesktopActions actions;
    actions.memory_status = [this](int* used, int* available, int* total) {
      *used = 1000;
      *available = available_mb;
      *total = 16000;
      return true;
    };
    manager->SetDesktopActionsForTesting(actions);
    data = QDir(manager->app_paths_.data_path);
  }

  // A service that reads each dump (and its run's log) the way the real client does, records
  // the report, and answers as service_answers says.
  ServiceRequests Requests() {
    ServiceRequests requests;
    requests.send_crash_report = [this](const CrashReportRecord& record, const QString& dump_path,
                                        const QString& log_path, const std::function<void()>& taken) {
      CrashReportRecord report = record;
      QByteArray bytes;
      if (!ReadRegularFile(dump_path, bytes)) return ExchangeEnd::kNotSent;
      report.minidump.assign(bytes.begin(), bytes.end());
      if (!log_path.isEmpty()) {
        QByteArray log;
        report.previous_log.clear();
        if (ReadRegularFile(log_path, log)) report.previous_log.assign(log.begin(), log.end());
      }
      sent.push_back(report);
      if (quit_at_report == int(sent.size())) return ExchangeEnd::kCutShort;
      if (service_answers) taken();
      return service_answers ? ExchangeEnd::kAnswered : ExchangeEnd::kFailed;
    };
    return requests;
  }
  // The same, with a service there or not.
  ServiceRequests Requests(bool configured) {
    ServiceRequests requests = Requests();
    requests.service_configured = [configured] { return configured; };
    return requests;
  }

  QStringList Dumps() const { return data.entryList({QStringLiteral("*.dmp")}, QDir::Files); }

  ChoreFixture fixture;
  std::unique_ptr<JobManager> manager;
  QDir data;
  std::vector<CrashReportRecord> sent;
  bool service_answers = true;
  // The report (1 the first) during whose upload the program begins to quit; 0: never.
  int quit_at_report = 0;
  int available_mb = 8000;
};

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

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray BytesOf(const TaggedBytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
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

TEST_F(CrashDumpCheckTest, SystemDumpsOfThisProgramAreMovedInButNeverOverwrite) {
  // The system dump folder is fixed when the paths are built: make it, then a new back end.
  QDir parent(manager->app_paths_.data_path);
  parent.cdUp();
  ASSERT_TRUE(parent.mkpath(QStringLiteral("CrashDumps")));
  manager.reset();
  manager = fixture.MakeManager();
  manager->SetServiceRequestsForTesting(Requests());
  const QDir system(parent.filePath(QStringLiteral("CrashDumps")));
  ASSERT_EQ(manager->app_paths_.crash_dumps_path, system.absolutePath());
  WriteFile(system.filePath(QStringLiteral("Partivox.exe.100.dmp")), "moved");
  WriteFile(system.filePath(QStringLiteral("Other.exe.5.dmp")), "other program");
  ASSERT_TRUE(system.mkpath(QStringLiteral("Partivox.exe.7.dmp")));
  WriteFile(system.filePath(QStringLiteral("Partivox.exe.200.dmp")), "system copy");
  WriteFile(data.filePath(QStringLiteral("Partivox.exe.200.dmp")), "data copy");
  BoxAnswerer answerer(QMessageBox::Ok);
  EXPECT_TRUE(manager->CheckCrashDumps());
  manager->SendConsentedCrashReports();
  std::set<std::string> dumps;
  for (const auto& record : sent) dumps.insert(std::string(record.minidump.begin(), record.minidump.end()));
  EXPECT_EQ(dumps, (std::set<std::string>{"moved", "data copy"}));
  EXPECT_FALSE(system.exists(QStringLiteral("Partivox.exe.100.dmp")));
  EXPECT_TRUE(system.exists(QStringLiteral("Other.exe.5.dmp")));
  EXPECT_TRUE(system.exists(QStringLiteral("Partivox.exe.7.dmp")));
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
    sent.clear();
    ASSERT_TRUE(QDir().mkpath(c.link ? elsewhere : system));
    if (c.link) {
      ASSERT_TRUE(QFile::link(elsewhere, system));
    }
    const QString dump = QDir(c.link ? elsewhere : system).filePath(QStringLiteral("Partivox.exe.100.dmp"));
    WriteFile(dump, "system dump");
    manager = fixture.MakeManager();
    manager->SetServiceRequestsForTesting(Requests());
    {
      BoxAnswerer answerer(QMessageBox::Ok);
      EXPECT_EQ(manager->CheckCrashDumps(), !c.link);
      manager->SendConsentedCrashReports();
      EXPECT_EQ(answerer.seen.count, c.link ? 0 : 1);
    }
    EXPECT_EQ(sent.size(), c.link ? 0u : 1u);
    EXPECT_EQ(QFile::exists(dump), c.link);
    EXPECT_TRUE(Dumps().isEmpty());
    EXPECT_EQ(KindOf(system), c.link ? Kind::kLink : Kind::kFolder);
    QFile::remove(system);
    QDir(system).removeRecursively();
    QDir(elsewhere).removeRecursively();
  }
}

struct ViewerCase {
  const char* name;
  QStringList log;
  bool internal_viewer_before;
  bool internal_viewer_after;
};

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
    manager->preferences_.use_local_browser = false;
    BoxAnswerer answerer(QMessageBox::Cancel);
    EXPECT_TRUE(manager->CheckCrashDumps());
    EXPECT_EQ(manager->preferences_.use_internal_viewer, c.internal_viewer_after);
    EXPECT_EQ(manager->preferences_.use_local_browser,
              c.internal_viewer_before && !c.internal_viewer_after);
  }
}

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
    BoxAnswerer answerer(QMessageBox::Cancel);
    EXPECT_TRUE(manager->CheckCrashDumps());
    EXPECT_EQ(manager->preferences_.thread_count, c.threads_after);
    EXPECT_EQ(answerer.seen.text == Qs(texts->CRASH_SEND_REPORT_PROMPT_REDUCED_THREAD_COUNT),
              c.reduced_prompt);
  }
}

// The whole road: a process crashes, and the next start with a window offers its dump.
TEST_F(CrashDumpCheckTest, ARealCrashLeavesOneDumpThatTheNextWindowedStartOffersAndDeletes) {
  QProcess helper;
  helper.start(testpaths::BinaryDir() + QStringLiteral("/bin/crash_helper"),
               {manager->app_paths_.data_path, QStringLiteral("segv"), QStringLiteral("thread")});
  ASSERT_TRUE(helper.waitForFinished(testtime::Ms(20000)));
  ASSERT_EQ(Dumps().size(), 1);
  BoxAnswerer answerer(QMessageBox::Ok);
  EXPECT_TRUE(manager->StartupTasks() == false);
  EXPECT_TRUE(manager->crash_found_);
  manager->SendConsentedCrashReports();
  ASSERT_EQ(sent.size(), 1u);
  const std::string dump(sent[0].minidump.begin(), sent[0].minidump.end());
  EXPECT_EQ(dump.rfind(crashdump::kDumpHeader, 0), 0u);
  EXPECT_NE(dump.find("signal=11 SIGSEGV"), std::string::npos);
  EXPECT_TRUE(Dumps().isEmpty());
  manager->Shutdown(nullptr);
}

TEST(CrashDumpCheckHeadless, AHeadlessStartLeavesDumpsForTheNextWindowedStart) {
  ChoreFixture fixture;
  auto manager = fixture.MakeManager(true);
  const QDir data(manager->app_paths_.data_path);
  WriteFile(data.filePath(QStringLiteral("x.dmp")), "dump");
  EXPECT_FALSE(manager->StartupTasks());
  EXPECT_FALSE(manager->crash_found_);
  EXPECT_TRUE(data.exists(QStringLiteral("x.dmp")));
  manager->Shutdown(nullptr);
}

}  // namespace
