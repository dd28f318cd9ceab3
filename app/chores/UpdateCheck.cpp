// The update check, at start-up or from the menu, and the start of the updater.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QFileInfo>
#include <QScopeGuard>

#include "app/chores/ServiceText.h"
#include "app/chores/WebAddress.h"
#include "app/manager/JobManager.h"
#include "model/tables/AppConstants.h"

bool JobManager::CheckForUpdates(bool asked_by_user) {
  // The exchange keeps the window answering, so a second check could start meanwhile: none
  // is sent, and a user who asks then is told the running check's outcome as their own.
  if (update_check_running_) {
    QString line = QStringLiteral("Update check already running");
    if (asked_by_user) line += QStringLiteral(": its outcome goes to the user who asked");
    WriteLog(line);
    if (asked_by_user) update_check_asked_ = true;
    return false;
  }
  update_check_running_ = true;
  update_check_asked_ = asked_by_user;
  const auto done = qScopeGuard([this] { update_check_running_ = false; });

  const auto texts = language_strings_.Snapshot();
  const QString title = QString::fromStdString(texts->GUI_WINDOW_TITLE_UPDATER_PROMPT);
  std::string message, download_url;
  bool update_available = false;
  if (!service_requests_.check_for_updates ||
      !service_requests_.check_for_updates(update_check_asked_, message, download_url, update_available)) {
    return false;
  }
  message = BoundedServiceText(message, texts->SERVER_MESSAGE_CUT);
  if (update_available) {
    std::string question = texts->UPDATE_IS_AVAILABLE + " ";
    bool can_update = false;
    if (platform_tag == QLatin1String("linux")) {
      // Only a program that runs from an image the tool can update takes the updater road.
      can_update = desktop_actions_.can_update_image && desktop_actions_.can_update_image();
    } else {
      const QString tool = app_paths_.updater_path;
      can_update = !tool.isEmpty() && QFileInfo::exists(tool);
    }
    if (can_update) {
      question += texts->UPDATE_OPEN_UPDATER_PROMPT + message;
      if (!AskQuestion(QString::fromStdString(question), title)) return false;
      // The window goes first, with its question about unsaved edits: a refusal keeps it.
      if (close_window_ && !close_window_()) {
        WriteLog(QStringLiteral("Update postponed: the window stayed open"));
        return false;
      }
      return RunUpdater();
    }
    question += texts->UPDATE_OPEN_DOWNLOAD_PAGE + message;
    if (AskQuestion(QString::fromStdString(question), title)) {
      // Only a web address may reach the desktop's opener, never a file or another scheme.
      const QString address = QString::fromStdString(download_url);
      if (IsWebAddress(address)) {
        if (desktop_actions_.open_url) desktop_actions_.open_url(address);
      } else {
        WriteLog(QStringLiteral("Download address refused: not an http or https address"));
        // The user said yes and waits for a page: say why none opens.
        OnMessage(texts->UPDATE_DOWNLOAD_ADDRESS_REFUSED, false);
      }
    }
    return false;
  }
  if (update_check_asked_) {
    OnMessage(texts->UPDATE_NO_UPDATE_AVAILABLE + message, false);
  } else if (!message.empty()) {
    OnMessage(message, false);
  }
  return false;
}

void JobManager::RunStartupUpdateCheck() {
  // A quit that cut the crash reports short leaves nobody to ask.
  if (headless_ || start_cut_short_ || !(crash_found_ || preferences_.check_for_updates_on_open)) return;
  CheckForUpdates(false);
}

bool JobManager::RunUpdater() {
  // Only tools installed with the program run here; nothing the service sends is executed.
  if (platform_tag == QLatin1String("linux")) {
    WriteLog(QStringLiteral("Run appimage update"));
    // The window is closed already: the tool's own window closing must not end the program
    // before the outcome is known.
    const bool quit_on_close = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The updated image, once the tool has finished with it; inside an AppImage the running
    // program's own path is its mount point, which goes away.
    const UpdateToolRun run = appimage_updater_ ? appimage_updater_()
                              : desktop_actions_.run_appimage_updater ? desktop_actions_.run_appimage_updater()
                                                                      : UpdateToolRun();
    if (run.failed && run.restart.isEmpty()) {
      // The program stays as it was: the window comes back and says why nothing changed.
      WriteLog(QStringLiteral("Update failed: ") + run.last_lines);
      if (reopen_window_) reopen_window_();
      QGuiApplication::setQuitOnLastWindowClosed(quit_on_close);
      const auto texts = language_strings_.Snapshot();
      std::string text = texts->UPDATE_FAILED;
      if (!run.last_lines.isEmpty()) text += "\n\n" + run.last_lines.toStdString();
      OnMessage(text, false);
      return false;
    }
    QGuiApplication::setQuitOnLastWindowClosed(quit_on_close);
    if (!run.restart.isEmpty() && desktop_actions_.start_detached) {
      desktop_actions_.start_detached(run.restart, QStringList());
    }
  } else {
    WriteLog(QStringLiteral("Open updater"));
    if (desktop_actions_.start_detached) {
      desktop_actions_.start_detached(app_paths_.updater_path, {QStringLiteral("--updater")});
    }
  }
  QCoreApplication::quit();
  return true;
}
