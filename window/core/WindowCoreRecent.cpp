// The recent-file list and the Recent menu's entries.
#include <QAction>
#include <QFileInfo>

#include "app/language/LanguageStrings.h"
#include "model/settings/Preferences.h"
#include "window/core/WindowCore.h"

void WindowCore::AddRecentFile(const QString& path) {
  QStringList list{path};
  for (const QString& entry : preferences_->recent_files) {
    if (list.size() >= max_recent_files_) break;
    if (entry != path) list << entry;
  }
  preferences_->recent_files = list;
  RebuildRecentFiles();
}

void WindowCore::RebuildRecentFiles() {
  // Choosing an entry may end here, inside that entry's own triggered signal: old entries
  // are let go with a deferred delete, never deleted under it.
  recent_file_actions_.clear();
  int n = 1;
  for (const QString& path : preferences_->recent_files) {
    auto* action = new QAction(this);
    action->setData(path);
    action->setText(tr("&%1 %2").arg(n++).arg(QFileInfo(path).fileName()));
    action->setToolTip(path);
    connect(action, &QAction::triggered, this, &WindowCore::OpenRecentFile);
    recent_file_actions_.push_back(std::shared_ptr<QAction>(action, [](QAction* a) { a->deleteLater(); }));
  }
  FillRecentMenu();
}

void WindowCore::OpenRecentFile() {
  auto* action = qobject_cast<QAction*>(sender());
  if (!action) return;
  const QString path = action->data().toString();
  if (!QFileInfo::exists(path)) {
    // Moved or deleted since: the entry would fail the same way every time.
    LogStep(QStringLiteral("Recent file missing: ") + path);
    preferences_->recent_files.removeAll(path);
    RebuildRecentFiles();
    SavePreferences();
    Message(strings_->FILE_READ_FAILED + " " + path.toStdString(), false);
    return;
  }
  AddFiles({path});
}
