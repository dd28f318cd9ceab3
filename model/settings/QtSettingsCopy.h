#pragma once
// Qt keeps the state of its file dialogs (the folders visited, the view) in a settings file of
// its own, "QtProject.conf" in the user's settings folder, and writes it as each dialog closes
// through a lock that waits for good on anything but a plain file there (a named pipe, a
// folder, a link to nowhere) and for half a minute on a fresh one held elsewhere. While a
// QtSettingsCopy lives, Qt reads and writes the user's settings of its own in a copy, in a
// folder of the copy's own whose lock nobody else knows; Store then hands what Qt changed to
// the user's file through WriteSettingsFile, which never waits. Main thread, one at a time.
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include "model/settings/SettingsFileWrite.h"

class QtSettingsCopy {
 public:
  // The copy's folder is made in folder (the system's temporary folder when empty).
  explicit QtSettingsCopy(const QString& folder = QString());
  // Qt's settings are the user's folder's again.
  ~QtSettingsCopy();
  QtSettingsCopy(const QtSettingsCopy&) = delete;
  QtSettingsCopy& operator=(const QtSettingsCopy&) = delete;

  // The user's file of Qt's own settings, which Store writes.
  QString UserFile() const;
  // The values Qt set in the copy since it was made (or last stored), merged into the user's
  // file: values that another run stored meanwhile and this one left alone stay. kWritten
  // also when Qt changed nothing.
  SettingsWrite Store();

 private:
  QString CopyFile() const;

  QString user_folder_;
  QTemporaryDir scratch_;
  QMap<QString, QVariant> stored_;  // the copy's values that the user's file holds already
};
