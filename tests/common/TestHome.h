#pragma once
// A home folder of the test's own. While the object lives, HOME and the XDG data, config and
// cache folders point into a scratch folder (afterwards they are put back), and a
// Preferences.ini there fixes the choices that would otherwise follow whatever the machine
// has installed: the built-in sheet-music viewer, and an outside viewer path that names a
// file which is no program, so no test starts an installed notation program. FONTCONFIG_FILE
// names the home's fontconfig (fixed_fonts.conf.in): the fonts a started program sees are
// fixed, and it writes font caches in the home alone, never the system's.
//
//   TestHome home_;                          // a fixture member, or a local in the test
//   JobManager manager(false, install_dir);  // reads home_'s Preferences.ini
//   process.setProcessEnvironment(home_.Environment());  // and so does a started program
//
// A test that builds a started program's environment itself calls TestHome::Prepare on the
// folder it names as HOME (with XDG_DATA_HOME its "data" folder, XDG_CONFIG_HOME "config",
// XDG_CACHE_HOME "cache") and names FontConfigFileOf(HOME) as FONTCONFIG_FILE.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "common/SavedEnvironment.h"

class TestHome {
 public:
  TestHome();
  ~TestHome();
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  bool IsValid() const { return dir_.isValid(); }
  QString Path() const { return dir_.path(); }
  QString DataHome() const { return DataHomeOf(Path()); }
  // The preferences file of the program ("Partivox"), or of the application so named.
  QString PreferencesFile(const QString& application = QString()) const {
    return PreferencesFileOf(Path(), application);
  }
  // This process's environment with this home in it.
  QProcessEnvironment Environment() const;

  // Makes the folders of a home at `home` and writes the fixed Preferences.ini for the
  // program and for each application named, and the home's fontconfig.
  static void Prepare(const QString& home, const QStringList& applications = {});
  static QString DataHomeOf(const QString& home) { return home + QStringLiteral("/data"); }
  static QString PreferencesFileOf(const QString& home, const QString& application = QString());
  // The file named as the outside viewer: it exists, so no installed notation program takes
  // its place, and it is no program, so nothing starts.
  static QString NoViewerOf(const QString& home) { return home + QStringLiteral("/no-outside-viewer"); }
  // The home's fontconfig, whose only font cache folder is the home's "cache/fontconfig".
  static QString FontConfigFileOf(const QString& home) {
    return home + QStringLiteral("/config/fontconfig/fonts.conf");
  }

 private:
  QTemporaryDir dir_;
  std::vector<std::pair<QByteArray, QByteArray>> mine_;   // name, value in this home (null: unset)
  SavedEnvironment saved_;  // put back when the home ends
};
