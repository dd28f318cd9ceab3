// The first start-up chore with a window: the dumps of earlier crashes.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/manager/JobManager.h"
#include "model/tables/AppConstants.h"
#include "model/tables/AppVersion.h"
#include "net/crash/DataFolderFile.h"

namespace {

TaggedBytes BytesOf(const QByteArray& data) { return TaggedBytes(data.begin(), data.end()); }

// Below this much free memory a crash was likely a lack of memory: one thread uses less.
constexpr int kLowMemoryMb = 5000;

// Where dumps go that no service could take: out of the way of the next start's search.
const char* const kKeptDumpsFolder = "Crash reports";

// After this many starts whose upload of a dump failed, the dump is kept and no longer offered.
constexpr int kMaxCrashReportTries = 3;

// Beside each dump whose upload failed: how many starts have tried it.
QString TriesFile(const QString& dump_path) { return dump_path + QStringLiteral(".tries"); }

// A count that is no plain file of its own is neither read nor saved (DataFolderFile.h): the
// dump is then offered again at each start.
int ReadTries(const QString& dump_path) {
  QByteArray bytes;
  if (!ReadPlainFile(TriesFile(dump_path), bytes, 16)) return 0;
  bool ok = false;
  const int tries = QString::fromLatin1(bytes).trimmed().toInt(&ok);
  return ok && tries > 0 ? tries : 0;
}

void WriteTries(const QString& dump_path, int tries) {
  SavePlainFile(TriesFile(dump_path), QByteArray::number(tries));
}

// Only regular files with one link that lie in the folder itself count: a link or another
// name of some file is left alone, neither followed (its target would be uploaded) nor deleted.
constexpr QDir::Filters kPlainFiles = QDir::Files | QDir::NoSymLinks;

QStringList PlainFiles(const QDir& dir, const QStringList& patterns) {
  QStringList names;
  for (const QString& name : dir.entryList(patterns, kPlainFiles, QDir::NoSort)) {
    if (IsPlainFile(dir.absoluteFilePath(name))) names << name;
  }
  return names;
}

// The log of the run that left a dump. The crash handler names a dump
// "<seconds>-<pid>-<tid>.dmp"; a run that could not have the data folder's log (a headless
// run beside the window) kept "<log name>.<pid>-<n>.<log suffix>" of its own, which then goes
// with the dump. Empty for the data folder's log, the window's.
QString RunLogOf(const QString& dump_name, const QString& shared_log) {
  const QStringList parts = QFileInfo(dump_name).completeBaseName().split(QLatin1Char('-'));
  if (parts.size() != 3) return QString();
  bool ok = false;
  const qint64 pid = parts[1].toLongLong(&ok);
  if (!ok || pid <= 0) return QString();
  const QFileInfo shared(shared_log);
  const QString head = QStringLiteral("%1.%2-").arg(shared.completeBaseName()).arg(pid);
  const QString tail = QLatin1Char('.') + shared.suffix();
  const QDir dir = shared.absoluteDir();
  QString found;
  qint64 last_run = 0;
  const QStringList names = dir.entryList({head + QLatin1Char('*') + tail}, kPlainFiles | QDir::Hidden);
  for (const QString& name : names) {
    const qint64 run = name.mid(head.size(), name.size() - head.size() - tail.size()).toLongLong(&ok);
    if (!ok || run <= last_run || !IsPlainFile(dir.absoluteFilePath(name))) continue;
    last_run = run;
    found = dir.absoluteFilePath(name);
  }
  return found;
}

// The dump leaves the folder the next start searches: its try count and its run's log go too.
void RemoveDump(const QString& dump_path, const QString& run_log) {
  RemovePlainFile(dump_path);
  RemovePlainFile(TriesFile(dump_path));
  if (!run_log.isEmpty()) RemovePlainFile(run_log);
}

// Kept where the user finds it, the run's log beside it; false when the dump could not move
// (a file of its name is there already, or the folder is no folder of ours).
bool KeepDump(const QString& dump_path, const QString& run_log, PlainFolder& kept) {
  if (!kept.MoveIn(dump_path)) return false;
  RemovePlainFile(TriesFile(dump_path));
  if (!run_log.isEmpty() && !kept.MoveIn(run_log)) RemovePlainFile(run_log);
  return true;
}

}  // namespace

bool JobManager::CheckCrashDumps() {
  const QStringList system_filter{application_name + QStringLiteral(".exe.*.dmp")};
  QByteArray previous_log;
  ReadPlainFile(app_paths_.log_file, previous_log);

  const QString data_path = app_paths_.data_path;
  const QDir data_dir(data_path);
  // Only the system's dump folder is searched, never whatever stands beside it. It lies
  // outside the data folder, so a missing one is not made: nothing of ours goes there. It is
  // read only as a folder of its own, like "Crash reports": a link in its place would hand
  // over the dumps of whatever folder it names.
  if (!app_paths_.crash_dumps_path.isEmpty()) {
    PlainFolder system_dir(app_paths_.crash_dumps_path, false);
    for (const QString& name : system_dir.PlainFileNames(system_filter)) {
      // A rename never replaces a file of the same name: that dump stays for the next start.
      system_dir.MoveOut(name, data_dir.absoluteFilePath(name));
    }
  }
  // What a fault inside the crash handler left half written is no dump.
  for (const QString& name : PlainFiles(data_dir, {QStringLiteral("*.dmp.part")})) {
    RemovePlainFile(data_dir.absoluteFilePath(name));
  }

  const QStringList dumps = PlainFiles(data_dir, {QStringLiteral("*.dmp")});
  if (dumps.isEmpty()) return false;

  if (!previous_log.isEmpty()) {
    // A run that stopped while opening sheet music in the internal viewer: use the browser.
    const QString last = DecodeLastLogLine(QString::fromUtf8(previous_log));
    if (last.endsWith(QStringLiteral("Sheet music ready")) && preferences_.use_internal_viewer) {
      preferences_.use_internal_viewer = false;
      preferences_.use_local_browser = true;
    }
  }
  bool reduced = false;
  int used = 0, available = 0, total = 0;
  if (desktop_actions_.memory_status && desktop_actions_.memory_status(&used, &available, &total) &&
      available < kLowMemoryMb && preferences_.thread_count > 1) {
    preferences_.thread_count = 1;
    reduced = true;
  }

  // The processing thread works from its own copy: hand it the changed one.
  PublishPreferences();

  const auto texts = language_strings_.Snapshot();
  const bool has_service = service_requests_.send_crash_report && service_requests_.HasService();
  if (!has_service) {
    // Nowhere to send them: nothing is offered, and the dumps are kept where the user can
    // find them, told once (they leave the folder that the next start searches).
    const QString kept_path = data_dir.absoluteFilePath(QString::fromLatin1(kKeptDumpsFolder));
    PlainFolder kept(kept_path, true);
    bool all_kept = kept.IsOpen();
    for (const QString& name : dumps) {
      const QString path = data_dir.absoluteFilePath(name);
      all_kept = all_kept && KeepDump(path, RunLogOf(name, app_paths_.log_file), kept);
      RemovePlainFile(TriesFile(path));
    }
    WriteLog(QStringLiteral("Crash reports kept, no web service: %1").arg(kept_path));
    const QString where = QDir::toNativeSeparators(all_kept ? kept_path : data_path);
    std::string text = texts->CRASH_REPORT_KEPT + where.toStdString();
    if (reduced) text += "\n\n" + texts->CRASH_SEND_REPORT_PROMPT_REDUCED_THREAD_COUNT;
    OnMessage(text, false);
    return true;
  }

  const std::string prompt = reduced ? texts->CRASH_SEND_REPORT_PROMPT_REDUCED_THREAD_COUNT
                                     : texts->CRASH_SEND_REPORT_PROMPT + "\n\n" + texts->TRY_USING_BROWSER;
  const bool consent = AskQuestion(QString::fromStdString(prompt),
                                   QString::fromStdString(texts->GUI_WINDOW_TITLE_SEND_CRASH_REPORT));
  for (const QString& name : dumps) {
    const QString path = data_dir.absoluteFilePath(name);
    const QString run_log = RunLogOf(name, app_paths_.log_file);
    if (!consent) {
      // Offered once: a declined dump goes.
      WriteLog(QStringLiteral("Declined to send crash report"));
      RemoveDump(path, run_log);
      continue;
    }
    // Sent once the window shows (SendConsentedCrashReports): a slow service never keeps
    // the window from appearing.
    consented_dumps_.push_back({path, run_log});
  }
  if (consent) previous_log_ = previous_log;
  return true;
}

void JobManager::SendConsentedCrashReports() {
  const std::vector<ConsentedDump> dumps = std::move(consented_dumps_);
  consented_dumps_.clear();
  const QByteArray previous_log = previous_log_;
  previous_log_.clear();
  if (dumps.empty() || !service_requests_.send_crash_report) return;
  const QString kept_path = QDir(app_paths_.data_path).absoluteFilePath(QString::fromLatin1(kKeptDumpsFolder));
  SystemInfo& facts = server_api_.system_info_;
  facts.EnsureCollected();
  CrashReportRecord record;
  record.version = VersionString().toStdString();
  record.os = facts.os_;
  record.os_name = facts.os_name_;
  record.cpu_architecture = facts.cpu_architecture_;
  record.machine_uuid = facts.csproduct_uuid_;
  record.previous_log = BytesOf(previous_log);
  record.platform_tag = platform_tag.toStdString();
  int not_sent = 0;
  int kept = 0;
  for (const ConsentedDump& dump : dumps) {
    const QString& path = dump.path;
    const QString run_log = dump.run_log;
    // Gone the moment the service has it, on the exchange's own thread: a report the service
    // took is never offered again, whatever holds this thread (a box above the wait) when
    // the program ends.
    const auto taken = [path, run_log] { RemoveDump(path, run_log); };
    // Silent each: one message below speaks for all of them. The dump is read off this thread.
    const ExchangeEnd end = service_requests_.send_crash_report(record, path, run_log, taken);
    if (end == ExchangeEnd::kCutShort) {
      // The program quits: this dump and the rest wait for the next start with their tries as
      // they were (the service never refused them), and the window has gone: nothing is said.
      WriteLog(QStringLiteral("Crash reports left for the next start: the program is quitting"));
      start_cut_short_ = true;
      return;
    }
    // Taken (and gone already), or unreadable: nothing to count.
    if (end != ExchangeEnd::kFailed) continue;
    const QString name = QFileInfo(path).fileName();
    const int tries = ReadTries(path) + 1;
    if (tries < kMaxCrashReportTries) {
      // Offered again at the next start.
      WriteTries(path, tries);
      WriteLog(QStringLiteral("Crash report not taken by the service; kept: %1").arg(name));
      ++not_sent;
      continue;
    }
    // Refused start after start: kept where the user can find it, out of the next start's way.
    PlainFolder kept_folder(kept_path, true);
    if (KeepDump(path, run_log, kept_folder)) {
      WriteLog(QStringLiteral("Crash report not taken at %1 starts; kept: %2")
                   .arg(tries)
                   .arg(QDir(kept_path).absoluteFilePath(name)));
      ++kept;
    } else {
      WriteTries(path, tries);
      ++not_sent;
    }
  }
  const auto texts = language_strings_.Snapshot();
  if (kept > 0) {
    OnMessage(texts->CRASH_REPORT_KEPT_NOT_TAKEN + QDir::toNativeSeparators(kept_path).toStdString(), false);
  } else if (not_sent > 0) {
    OnMessage(texts->CRASH_REPORTS_NOT_SENT, false);
  }
}
