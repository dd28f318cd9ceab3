// What the crash-dump start tests share: a back end with a recording stand-in service, and
// the files, links and named pipes the tests plant in its data folder.
#pragma once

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

namespace crash_dump_check {

using namespace chore_test;

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

inline QByteArray LogOf(const QStringList& entries) {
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

inline void PrintTo(Kind kind, std::ostream* out) {
  const char* const names[] = {"missing", "file", "link", "pipe", "folder", "other"};
  *out << names[int(kind)];
}

inline Kind KindOf(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return Kind::kMissing;
  if (S_ISLNK(info.st_mode)) return Kind::kLink;
  if (S_ISFIFO(info.st_mode)) return Kind::kPipe;
  if (S_ISDIR(info.st_mode)) return Kind::kFolder;
  return S_ISREG(info.st_mode) ? Kind::kFile : Kind::kOther;
}

// A symbolic link, a hard link (of `target`) or a named pipe at `path`.
enum class Plant { kSymLink, kHardLink, kPipe };

inline bool PlantAt(Plant plant, const QString& target, const QString& path) {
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

inline Kind KindOf(Plant plant) {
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

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray BytesOf(const TaggedBytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

}  // namespace crash_dump_check
