// The first start-up chore with a window: the dumps of earlier crashes.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/JobManager.h"
#include "model/tables/AppConstants.h"
#include "model/tables/AppVersion.h"

namespace {

TaggedBytes BytesOf(const QByteArray& data) { return TaggedBytes(data.begin(), data.end()); }

// Below this much free memory a crash was likely a lack of memory: one thread uses less.
constexpr int kLowMemoryMb = 5000;

}  // namespace

bool JobManager::CheckCrashDumps() {
  const QStringList system_filter{application_name + QStringLiteral(".exe.*.dmp")};
  QByteArray previous_log;
  QFile log(app_paths_.log_file);
  if (log.exists() && log.open(QIODevice::ReadOnly)) previous_log = log.readAll();
  log.close();

  const QString data_path = app_paths_.data_path;
  const QString system_path = app_paths_.crash_dumps_path;
  if (!system_path.isEmpty() && QFileInfo(system_path).isDir()) {
    const QDir system_dir(system_path);
    for (const QString& name : system_dir.entryList(system_filter, QDir::Files, QDir::NoSort)) {
      // A rename never replaces a file of the same name: that dump stays for the next start.
      QFile::rename(system_dir.absoluteFilePath(name), QDir(data_path).absoluteFilePath(name));
    }
  }

  const QDir data_dir(data_path);
  const QStringList dumps = data_dir.entryList({QStringLiteral("*.dmp")}, QDir::Files, QDir::NoSort);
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
  const std::string prompt = reduced ? texts->CRASH_SEND_REPORT_PROMPT_REDUCED_THREAD_COUNT
                                     : texts->CRASH_SEND_REPORT_PROMPT + "\n\n" + texts->TRY_USING_BROWSER;
  const bool consent = AskQuestion(QString::fromStdString(prompt),
                                   QString::fromStdString(texts->GUI_WINDOW_TITLE_SEND_CRASH_REPORT));
  for (const QString& name : dumps) {
    const QString path = data_dir.absoluteFilePath(name);
    if (!consent) {
      WriteLog(QStringLiteral("Declined to send crash report"));
    } else {
      QFile dump(path);
      if (dump.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = dump.readAll();
        SystemInfo& facts = server_api_.system_info_;
        facts.EnsureCollected();
        CrashReportRecord record;
        record.version = VersionString().toStdString();
        record.os = facts.os_;
        record.os_name = facts.os_name_;
        record.cpu_architecture = facts.cpu_architecture_;
        record.machine_uuid = facts.csproduct_uuid_;
        record.previous_log = BytesOf(previous_log);
        record.minidump = BytesOf(bytes);
        record.platform_tag = platform_tag.toStdString();
        if (service_requests_.send_crash_report) service_requests_.send_crash_report(record, true);
        dump.close();
      }
    }
    // Offered once: the dump goes whatever the answer or the upload's outcome.
    QFile::remove(path);
  }
  return true;
}
