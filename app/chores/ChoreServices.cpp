// The real web-service requests and desktop actions of the start and exit chores.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "app/manager/JobManager.h"
#include "model/util/SystemStatus.h"

namespace {

// The update tool installed beside the program, never one from elsewhere.
QString UpdateToolPath() {
  return QDir(QCoreApplication::applicationDirPath())
      .absoluteFilePath(QStringLiteral("appimageupdatetool-x86_64.AppImage"));
}

// A tool others could have replaced is never run.
bool UsableUpdateTool(const QString& tool) {
  const QFileInfo info(tool);
  return info.isFile() && info.isExecutable() &&
         !(info.permissions() & (QFileDevice::WriteOther | QFileDevice::WriteGroup));
}

}  // namespace

void JobManager::FillChoreServices() {
  // Without a configured address and key the client sends nothing, each request fails, and
  // a user who asked for it is told.
  ServerAPI* api = &server_api_;
  service_requests_.service_configured = [api] { return api->IsConfigured(); };
  service_requests_.send_crash_report = [api](const CrashReportRecord& record, const QString& dump_path,
                                               const QString& log_path, const std::function<void()>& taken) {
    return api->SendCrashDump(record, dump_path, log_path, api->crash_report_path_, taken);
  };
  service_requests_.send_feedback = [api](const FeedbackRecord& record, std::string& answer,
                                          bool report_failure) {
    return api->SendFeedback(record, api->feedback_path_, &answer, report_failure);
  };
  service_requests_.check_for_updates = [api](const bool& asked_by_user, std::string& message,
                                              std::string& download_url, bool& update_available) {
    return api->CheckForUpdates(asked_by_user, &message, &download_url, &update_available);
  };
  service_requests_.send_session_log = [api](const SessionLogRecord& record) {
    return api->SendSessionLog(record, api->usage_log_path_, false);
  };
  service_requests_.upload_contribution = [api](std::shared_ptr<TranscriptionJob> job) {
    api->UploadContribution(std::move(job));
  };

  desktop_actions_.start_detached = [](const QString& program, const QStringList& arguments) {
    QProcess::startDetached(program, arguments);
  };
  desktop_actions_.open_url = [](const QString& url) {
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
  };
  desktop_actions_.can_update_image = [] {
    const QFileInfo image(qEnvironmentVariable("APPIMAGE"));
    return image.isAbsolute() && image.isFile() && UsableUpdateTool(UpdateToolPath());
  };
  desktop_actions_.run_appimage_updater = []() -> UpdateToolRun {
    UpdateToolRun run;
    run.failed = true;
    // The tool installed beside the program, never one from elsewhere.
    const QString tool = UpdateToolPath();
    if (!UsableUpdateTool(tool)) return run;
    const QString image = qEnvironmentVariable("APPIMAGE");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, {image});
    const bool ended = process.waitForStarted(30000) && process.waitForFinished(-1);
    run.last_lines = LastLines(QString::fromUtf8(process.readAll()), kUpdateFailureLines);
    if (!ended) return run;
    // The tool checks what it downloaded: only an update it completed is started again.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return run;
    run.failed = false;
    const QFileInfo updated(image);
    if (updated.isAbsolute() && updated.isFile() && updated.isExecutable()) run.restart = image;
    return run;
  };
  desktop_actions_.memory_status = [](int* used, int* available, int* total) {
    return MemoryStatusMb(used, available, total);
  };
}
