// The real web-service requests and desktop actions of the start and exit chores.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "app/JobManager.h"
#include "model/util/SystemStatus.h"

void JobManager::FillChoreServices() {
  // The exchanges themselves belong to the web-service client; until it carries them,
  // and always without a configured address and key, nothing is sent and each request
  // fails quietly, as an unreachable service would.
  service_requests_.send_crash_report = [](const CrashReportRecord&, bool) { return false; };
  service_requests_.send_feedback = [](const FeedbackRecord&, std::string&, bool) { return false; };
  service_requests_.check_for_updates = [](bool, std::string&, std::string&, bool&) { return false; };
  service_requests_.send_session_log = [](const SessionLogRecord&) { return false; };
  service_requests_.upload_contribution = [](std::shared_ptr<TranscriptionJob>) {};

  desktop_actions_.start_detached = [](const QString& program, const QStringList& arguments) {
    QProcess::startDetached(program, arguments);
  };
  desktop_actions_.open_url = [](const QString& url) {
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
  };
  desktop_actions_.run_appimage_updater = [] {
    // The tool installed beside the program, never one from elsewhere.
    const QString tool = QDir(QCoreApplication::applicationDirPath())
                             .absoluteFilePath(QStringLiteral("appimageupdatetool-x86_64.AppImage"));
    const QFileInfo info(tool);
    if (!info.isFile() || (info.permissions() & (QFileDevice::WriteOther | QFileDevice::WriteGroup))) {
      return;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, {qEnvironmentVariable("APPIMAGE")});
    if (process.waitForStarted(30000)) process.waitForFinished(-1);
  };
  desktop_actions_.memory_status = [](int* used, int* available, int* total) {
    return MemoryStatusMb(used, available, total);
  };
}
