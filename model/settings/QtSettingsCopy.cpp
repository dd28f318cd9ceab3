/*
 * Points Qt's user-scope settings at a private scratch folder for the object's lifetime and later
 * merges back only what changed. The constructor copies the user's file, records its values in
 * stored_ and then redirects the path; Store compares the copy with that record, and the
 * destructor restores the path.
 */
#include "model/settings/QtSettingsCopy.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "model/settings/ReadableSettingsFile.h"

namespace {

// Qt's name for the settings of its own: the organisation "QtProject", no application.
const char kQtSettingsName[] = "QtProject.conf";

QString ScratchTemplate(const QString& folder) {
  return (folder.isEmpty() ? QDir::tempPath() : folder) + QStringLiteral("/qt-settings-XXXXXX");
}

QMap<QString, QVariant> ValuesOf(const QString& path) {
  QMap<QString, QVariant> values;
  QSettings file(path, QSettings::IniFormat);
  for (const QString& key : file.allKeys()) values.insert(key, file.value(key));
  return values;
}

}  // namespace

QtSettingsCopy::QtSettingsCopy(const QString& folder)
    // Where Qt itself keeps a user's settings on this platform.
    : user_folder_(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
      scratch_(ScratchTemplate(folder)) {
  // Without a scratch folder nothing is redirected: Qt goes on using the user's folder, and Store
  // reports kFailed.
  if (!scratch_.isValid()) return;
  // The copy holds only lines Qt can read, and is read here, never the user's file again.
  CopyReadableSettings(UserFile(), CopyFile());
  // The record is taken before the redirect, so it holds nothing Qt has set since.
  stored_ = ValuesOf(CopyFile());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch_.path());
}

QtSettingsCopy::~QtSettingsCopy() {
  if (scratch_.isValid() && !user_folder_.isEmpty()) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, user_folder_);
  }
}

QString QtSettingsCopy::UserFile() const {
  return user_folder_ + QLatin1Char('/') + QLatin1String(kQtSettingsName);
}

QString QtSettingsCopy::CopyFile() const { return scratch_.filePath(QLatin1String(kQtSettingsName)); }

SettingsWrite QtSettingsCopy::Store() {
  if (!scratch_.isValid() || user_folder_.isEmpty()) return SettingsWrite::kFailed;
  const QMap<QString, QVariant> now = ValuesOf(CopyFile());
  QMap<QString, QVariant> changed;
  for (auto it = now.cbegin(); it != now.cend(); ++it) {
    const auto before = stored_.constFind(it.key());
    // Only new or differing values go on. If a key was 5 at the start and still is, a 7 that
    // another run wrote meanwhile survives.
    if (before == stored_.cend() || before.value() != it.value()) changed.insert(it.key(), it.value());
  }
  if (changed.isEmpty()) return SettingsWrite::kWritten;
  const SettingsWrite written = WriteSettingsFile(UserFile(), [&changed](QSettings& file) {
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) file.setValue(it.key(), it.value());
  });
  // The record moves on only after a successful write, so values that failed to reach the file are
  // tried again at the next Store.
  if (written == SettingsWrite::kWritten) stored_ = now;
  return written;
}
