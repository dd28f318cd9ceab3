/*
 * Points this process at a scratch home and fills it. The constructor lists the variables in
 * mine_, sets them through saved_ and then calls Prepare. Environment() lays the same list over a
 * started program's environment, so both see one home. Prepare works from its folder argument, not
 * from the variables, so it also serves a home this process does not use.
 */
#include "common/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include "common/TestPaths.h"

namespace {

// The program's application name, which names its data folder.
const QString kProgramName = QStringLiteral("Partivox");

// Run again on the same home, this resets the three keys and keeps any others in the file.
void WriteFixedPreferences(const QString& home, const QString& application) {
  const QString path = TestHome::PreferencesFileOf(home, application);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSettings file(path, QSettings::IniFormat);
  file.setValue(QStringLiteral("use_internal_viewer"), true);
  file.setValue(QStringLiteral("use_local_browser"), false);
  file.setValue(QStringLiteral("external_viewer_path"), TestHome::NoViewerOf(home));
  file.sync();
}

// The fixed fonts with the home's own cache folder, the gui tests' text (tests/gui/home.sh).
void WriteFontConfig(const QString& home) {
  const QString cache = home + QStringLiteral("/cache/fontconfig");
  const QString path = TestHome::FontConfigFileOf(home);
  QFile source(testpaths::SourceDir() + QStringLiteral("/tests/common/fixed_fonts.conf.in"));
  QFile target(path);
  // Folders come first, since QFile makes none. The source opens before the target, whose opening
  // truncates it: a missing source leaves an earlier file whole.
  if (!QDir().mkpath(cache) || !QDir().mkpath(QFileInfo(path).absolutePath()) ||
      !source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) {
    ADD_FAILURE() << "the test home's fontconfig could not be written: " << path.toStdString();
    return;
  }
  QByteArray text = source.readAll();
  // The file is XML, so a folder named a&b must go in as a&amp;b.
  text.replace("@CACHE_DIR@", cache.toHtmlEscaped().toUtf8());
  if (target.write(text) != text.size()) ADD_FAILURE() << "could not write " << path.toStdString();
}

}  // namespace

TestHome::TestHome() {
  const QString home = Path();
  mine_ = {{"HOME", home.toLocal8Bit()},
           {"XDG_DATA_HOME", DataHomeOf(home).toLocal8Bit()},
           {"XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit()},
           {"XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toLocal8Bit()},
           {"FONTCONFIG_FILE", FontConfigFileOf(home).toLocal8Bit()},
           // Either would move what the file names.
           {"FONTCONFIG_PATH", QByteArray()},
           {"FONTCONFIG_SYSROOT", QByteArray()}};
  // Each name stands once in mine_: saved_ restores in the order of setting, so a repeated one
  // would end with this home's value.
  for (const auto& [name, value] : mine_) saved_.Set(name, value);
  QStringList applications;
  if (QCoreApplication::instance()) applications << QCoreApplication::applicationName();
  Prepare(home, applications);
}

// Members end in reverse order: saved_ restores the variables, then dir_ removes the folder they
// named.
TestHome::~TestHome() = default;

QProcessEnvironment TestHome::Environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : mine_) {
    if (value.isNull()) {
      env.remove(QString::fromLatin1(name));
    } else {
      env.insert(QString::fromLatin1(name), QString::fromLocal8Bit(value));
    }
  }
  return env;
}

void TestHome::Prepare(const QString& home, const QStringList& applications) {
  for (const char* sub : {"data", "config", "cache"}) QDir(home).mkpath(QLatin1String(sub));
  QFile placeholder(NoViewerOf(home));
  if (placeholder.open(QIODevice::WriteOnly)) placeholder.write("not a program\n");
  WriteFixedPreferences(home, kProgramName);
  WriteFontConfig(home);
  for (const QString& application : applications) {
    // An empty name means kProgramName in PreferencesFileOf, and that file is already written.
    if (!application.isEmpty() && application != kProgramName) WriteFixedPreferences(home, application);
  }
}

// For the home /tmp/h and no application: /tmp/h/data/Partivox/Preferences.ini.
QString TestHome::PreferencesFileOf(const QString& home, const QString& application) {
  // Where Qt puts an application's data on Linux: no organization name is set.
  return DataHomeOf(home) + QLatin1Char('/') + (application.isEmpty() ? kProgramName : application) +
         QStringLiteral("/Preferences.ini");
}
