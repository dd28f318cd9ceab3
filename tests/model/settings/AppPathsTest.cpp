/*
 * Checks how the program's folders and file names are derived when an AppPaths is constructed,
 * with and without overrides for the install and data folders, and how a version is written as
 * text. Scratch folders and a temporary environment variable keep the created folders away from
 * the user's own data.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "model/settings/AppPaths.h"
#include "model/tables/AppVersion.h"

namespace {

// Points the per-user data location into a scratch folder for the life of the object.
class ScopedDataHome {
 public:
  // The old value is read before it is overwritten, as the initializer list runs ahead of the
  // body.
  explicit ScopedDataHome(const QString& path) : old_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", path.toLocal8Bit());
  }
  ~ScopedDataHome() {
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so both states are restored as they were.
    if (old_.isNull()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", old_);
  }

 private:
  QByteArray old_;
};

}  // namespace

TEST(AppPaths, WithoutOverridesUsesExecutableFolderAndPerUserDataFolder) {
  QTemporaryDir scratch;
  // A fresh home folder has no ~/.local/share yet: every missing parent must be made.
  const QString data_home = scratch.path() + "/home/.local/share";
  // Must be in place before AppPaths is built, since Qt looks the variable up when asked for the
  // location.
  ScopedDataHome data_home_guard(data_home);

  AppPaths paths{QString(), QString()};
  EXPECT_EQ(paths.install_path, QDir(QCoreApplication::applicationDirPath()).absolutePath());
  EXPECT_EQ(paths.languages_dir.absolutePath(), paths.install_path + "/languages");
  EXPECT_EQ(paths.updater_path, paths.install_path + "/maintenancetool.exe");

  const QString expected_data =
      QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  // Shows that the redirection took effect; otherwise the test would be creating folders in the
  // real home.
  EXPECT_TRUE(expected_data.startsWith(data_home)) << expected_data.toStdString();
  EXPECT_EQ(paths.data_path, QDir(expected_data).absolutePath());
  EXPECT_TRUE(QDir(paths.data_path).exists());
  EXPECT_TRUE(paths.data_dir_override.isEmpty());
}

TEST(AppPaths, ResourcesFallBackToTheInstallationFolder) {
  QTemporaryDir install, data;
  AppPaths without(install.path(), data.path());
  EXPECT_EQ(without.resources_path, without.install_path);
  EXPECT_EQ(without.piano_key_prefix, without.install_path + "/piano_key_");

  ASSERT_TRUE(QDir(install.path()).mkdir("PX_resources"));
  // The folder is looked for during construction, so a second object is needed to see the one just
  // made.
  AppPaths with(install.path(), data.path());
  EXPECT_EQ(with.resources_path, with.install_path + "/PX_resources");
  EXPECT_EQ(with.piano_key_prefix, with.install_path + "/PX_resources/piano_key_");
}

TEST(AppPaths, DataOverrideNamesEveryDataFile) {
  QTemporaryDir scratch;
  const QString root = QDir(scratch.path()).absolutePath() + "/x";
  const QString data = root + "/data";

  AppPaths paths(scratch.path(), data);
  EXPECT_EQ(paths.data_dir_override, data);
  EXPECT_EQ(paths.data_path, data);
  EXPECT_TRUE(QDir(data).exists());  // made with its missing parent
  EXPECT_EQ(paths.preferences_file, data + "/Preferences.ini");
  EXPECT_EQ(paths.temporary_file, data + "/temporary_file.xml");
  EXPECT_EQ(paths.log_file, data + "/.temp_crash_log.dat");
  // Named before it exists: never the data folder's parent in its place.
  EXPECT_EQ(paths.crash_dumps_path, root + "/CrashDumps");
  EXPECT_EQ(paths.wmic_path, "wmic.exe");

  ASSERT_TRUE(QDir(root).mkdir("CrashDumps"));
  EXPECT_EQ(AppPaths(scratch.path(), data).crash_dumps_path, root + "/CrashDumps");
}

TEST(AppVersion, VersionStringIsPlainDecimal) {
  EXPECT_EQ(VersionString(), "4.16.0");
  EXPECT_EQ(VersionString(AppVersion{10, 0, 3}), "10.0.3");
}
