#include "model/settings/AppPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

AppPaths::AppPaths(const QString& install_dir_override, const QString& data_dir_override)
    : install_dir(install_dir_override.isEmpty() ? QCoreApplication::applicationDirPath()
                                                 : install_dir_override),
      data_dir_override(data_dir_override) {
  Fill();
}

void AppPaths::Fill() {
  languages_dir = QDir(install_dir.absoluteFilePath(QStringLiteral("languages")));

  QDir resources_dir = install_dir;
  resources_dir.cd(QStringLiteral("PX_resources"));  // stays put when the folder is missing

  install_path = install_dir.absolutePath();
  updater_path = install_dir.absoluteFilePath(QStringLiteral("maintenancetool.exe"));
  resources_path = resources_dir.absolutePath();
  piano_key_prefix = resources_dir.absoluteFilePath(QStringLiteral("piano_key_"));

  data_dir = QDir(data_dir_override.isEmpty()
                      ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                      : data_dir_override);
  // With all missing parents: on a fresh home folder (no ~/.local/share yet) a one-level
  // mkdir would fail and silently lose the preferences and the log.
  if (!data_dir.exists()) data_dir.mkpath(QStringLiteral("."));

  data_path = data_dir.absolutePath();
  preferences_file = data_dir.absoluteFilePath(QStringLiteral("Preferences.ini"));
  temporary_file = data_dir.absoluteFilePath(QStringLiteral("temporary_file.xml"));
  log_file = data_dir.absoluteFilePath(QStringLiteral(".temp_crash_log.dat"));

  const QString system_wmic = QStringLiteral("C:\\windows\\system32\\wbem\\wmic.exe");
  wmic_path = QFileInfo::exists(system_wmic) ? system_wmic : QStringLiteral("wmic.exe");

  // Named whether it exists or not: a missing folder must never leave its parent in its place.
  QDir dumps_dir(data_path);
  dumps_dir.cdUp();
  crash_dumps_path = dumps_dir.absoluteFilePath(QStringLiteral("CrashDumps"));
}
