// The update check, at start-up or from the menu, and the start of the updater.
#include <QCoreApplication>
#include <QFileInfo>

#include "app/JobManager.h"
#include "app/chores/WebAddress.h"
#include "model/tables/AppConstants.h"


bool JobManager::CheckForUpdates(bool asked_by_user) {
  const auto texts = language_strings_.Snapshot();
  const QString title = QString::fromStdString(texts->GUI_WINDOW_TITLE_UPDATER_PROMPT);
  std::string message, download_url;
  bool update_available = false;
  if (!service_requests_.check_for_updates ||
      !service_requests_.check_for_updates(asked_by_user, message, download_url, update_available)) {
    return false;
  }
  if (update_available) {
    std::string question = texts->UPDATE_IS_AVAILABLE + " ";
    const QString tool = app_paths_.updater_path;
    const bool can_update = (!tool.isEmpty() && QFileInfo::exists(tool)) ||
                            platform_tag == QLatin1String("linux");
    if (can_update) {
      question += texts->UPDATE_OPEN_UPDATER_PROMPT + message;
      if (!AskQuestion(QString::fromStdString(question), title)) return false;
      RunUpdater();
      return true;
    }
    question += texts->UPDATE_OPEN_DOWNLOAD_PAGE + message;
    if (AskQuestion(QString::fromStdString(question), title)) {
      // Only a web address may reach the desktop's opener, never a file or another scheme.
      const QString address = QString::fromStdString(download_url);
      if (IsWebAddress(address)) {
        if (desktop_actions_.open_url) desktop_actions_.open_url(address);
      } else {
        WriteLog(QStringLiteral("Download address refused: not an http or https address"));
      }
    }
    return false;
  }
  if (asked_by_user) {
    OnMessage(texts->UPDATE_NO_UPDATE_AVAILABLE + message, false);
  } else if (!message.empty()) {
    OnMessage(message, false);
  }
  return false;
}

void JobManager::RunUpdater() {
  // Only tools installed with the program run here; nothing the service sends is executed.
  if (platform_tag == QLatin1String("linux")) {
    WriteLog(QStringLiteral("Run appimage update"));
    // The updated image, once the tool has finished with it; inside an AppImage the running
    // program's own path is its mount point, which goes away.
    const QString restart = appimage_updater_ ? appimage_updater_()
                            : desktop_actions_.run_appimage_updater ? desktop_actions_.run_appimage_updater()
                                                                    : QString();
    if (!restart.isEmpty() && desktop_actions_.start_detached) {
      desktop_actions_.start_detached(restart, QStringList());
    }
  } else {
    WriteLog(QStringLiteral("Open updater"));
    if (desktop_actions_.start_detached) {
      desktop_actions_.start_detached(app_paths_.updater_path, {QStringLiteral("--updater")});
    }
  }
  QCoreApplication::quit();
}
