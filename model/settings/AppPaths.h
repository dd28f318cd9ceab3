#pragma once
#include <QDir>
#include <QString>

// Every folder and file the program uses outside its documents, computed once at start-up and
// never changed afterwards, so any thread may read it. Creating the data folder is the only
// side effect; a folder that cannot be created leaves the paths set and later writes fail.
// Paths are absolute with "/" separators.
class AppPaths {
 public:
  // An empty text means no override: the installation folder is then the executable's folder
  // and the data folder the platform's per-user application-data folder.
  AppPaths(const QString& install_dir_override, const QString& data_dir_override);

  QDir install_dir;
  QString install_path;
  QDir languages_dir;
  QString resources_path;    // "PX_resources" in the installation folder, else that folder
  QString piano_key_prefix;  // common beginning of the 88 piano sample file names
  QString updater_path;
  QDir data_dir;
  QString data_path;
  QString preferences_file;
  QString temporary_file;
  QString log_file;
  QString crash_dumps_path;  // "CrashDumps" beside the data folder, whether it exists or not
  QString wmic_path;
  QString data_dir_override;

 private:
  void Fill();
};
