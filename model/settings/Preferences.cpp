#include "model/settings/Preferences.h"

#include <algorithm>
#include <vector>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "model/settings/PreferenceKeys.h"
#include "model/settings/ReadableSettingsFile.h"
#include "model/settings/ShortcutKeys.h"

namespace {

bool IsExistingFile(const QString& path) {
  return !path.isEmpty() && QFileInfo(path).isFile();
}

// The notation program named by the old muse_score_path key when it exists, else the first
// default place that exists, else whatever that key held.
QString DetectOutsideViewer(QSettings& file, const QStringList& places) {
  QString found = file.value(QStringLiteral("muse_score_path"), QString()).toString();
  if (IsExistingFile(found)) return found;
  for (const QString& place : places) {
    if (IsExistingFile(place)) return place;
  }
  return found;
}

// Reads one key with the member's current value as its default.
void ReadKey(QSettings& file, Preferences& p, const PreferenceKey& entry) {
  entry.set(p, file.value(QLatin1String(entry.key), entry.get(p)));
}

void ReadKey(QSettings& file, Preferences& p, const char* key) {
  for (const PreferenceKey& entry : PreferenceKeyTable()) {
    if (qstrcmp(entry.key, key) == 0) return ReadKey(file, p, entry);
  }
}

// The file to read in place of path: path itself, or a copy without the lines that cannot be
// read (their keys are added to left_out), which lives as long as scratch.
QString ReadablePath(const QString& path, QTemporaryDir& scratch, QStringList* left_out) {
  if (SettingsFileReadable(path) || !scratch.isValid()) return path;
  const QString copy = scratch.filePath(QStringLiteral("Preferences.ini"));
  const QStringList keys = WriteReadableSettingsCopy(path, copy);
  if (left_out) *left_out += keys;
  return copy;
}

}  // namespace

QStringList Preferences::DefaultViewerPlaces() {
  const QString home = QDir::homePath();
  return {
      QStringLiteral("C:\\Program Files (x86)\\Finale NotePad 2012\\Finale NotePad.exe"),
      QStringLiteral("C:\\Program Files\\Finale NotePad 2012\\Finale NotePad.exe"),
      QStringLiteral("C:\\Program Files (x86)\\MuseScore 2\\bin\\MuseScore.exe"),
      QStringLiteral("C:\\Program Files\\MuseScore 2\\bin\\MuseScore.exe"),
      QStringLiteral("C:\\Program Files\\Avid\\Sibelius Ultimate\\Sibelius Ultimate.exe"),
      QStringLiteral("C:\\Program Files (x86)\\Avid\\Sibelius Ultimate\\Sibelius Ultimate.exe"),
      QStringLiteral("/usr/bin/musescore"),
      QStringLiteral("/usr/bin/mscore"),
      QStringLiteral("/usr/bin/musescore4"),
      QStringLiteral("/usr/bin/mscore4portable"),
      QStringLiteral("/usr/bin/musescore3"),
      QStringLiteral("/usr/bin/mscore3"),
      QStringLiteral("/usr/local/bin/musescore"),
      QStringLiteral("/usr/local/bin/mscore"),
      QStringLiteral("/snap/bin/musescore"),
      QStringLiteral("/var/lib/flatpak/exports/bin/org.musescore.MuseScore"),
      home + QStringLiteral("/.local/share/flatpak/exports/bin/org.musescore.MuseScore"),
  };
}

Preferences Preferences::Load(const QString& path, const QStringList& viewer_places) {
  RegisterPreferenceTypes();
  Preferences p;
  p.settings_path = path;
  p.thread_count = QThread::idealThreadCount();
  QTemporaryDir scratch;
  QSettings file(ReadablePath(path, scratch, &p.unreadable_keys), QSettings::IniFormat);

  const QString detected_viewer = DetectOutsideViewer(file, viewer_places);

  const QString home = QDir::homePath();
  p.default_song_folder = home;
  p.default_save_folder = home;
  p.default_export_folder = home;
  ReadKey(file, p, "default_song_folder");
  ReadKey(file, p, "default_save_folder");
  ReadKey(file, p, "default_export_folder");

  p.external_viewer_path = detected_viewer;
  ReadKey(file, p, "external_viewer_path");
  const bool viewer_exists = IsExistingFile(p.external_viewer_path);
  p.use_internal_viewer = !viewer_exists;
  ReadKey(file, p, "use_internal_viewer");
  ReadKey(file, p, "use_local_browser");
  if (p.use_internal_viewer && p.use_local_browser) p.use_internal_viewer = false;
  // A stored program that has since been uninstalled gives way to one that is installed.
  if (!viewer_exists && !detected_viewer.isEmpty()) p.external_viewer_path = detected_viewer;

  const std::vector<PreferenceKey>& keys = PreferenceKeyTable();
  for (size_t i = kViewerAndFolderKeyCount; i < keys.size(); ++i) ReadKey(file, p, keys[i]);
  // A hand-edited 0 or negative count would leave new jobs without a worker thread; one
  // beyond the machine's cores would give every job a worker and a network copy per count
  // (100000 of them ran every job out of memory).
  p.thread_count = MachineThreadCount(p.thread_count);
  p.export_settings.ClampToRanges();
  return p;
}

int32_t Preferences::MachineThreadCount(long long requested) {
  return int32_t(std::clamp<long long>(requested, 1, std::max(QThread::idealThreadCount(), 1)));
}

SettingsWrite Preferences::Save(const QList<QAction*>& actions) const {
  RegisterPreferenceTypes();
  return WriteSettingsFile(settings_path, [&](QSettings& file) {
    for (const QAction* action : actions) {
      file.setValue(ShortcutKeyOf(*action), action->shortcut().toString(QKeySequence::PortableText));
    }
    for (const PreferenceKey& entry : PreferenceKeyTable()) {
      file.setValue(QLatin1String(entry.key), entry.get(*this));
    }
  });
}

void Preferences::LoadShortcuts(const QList<QAction*>& actions) const {
  QTemporaryDir scratch;
  QSettings file(ReadablePath(settings_path, scratch, nullptr), QSettings::IniFormat);
  std::vector<QKeySequence> shortcuts;
  for (const QAction* action : actions) {
    const QString current = action->shortcut().toString(QKeySequence::PortableText);
    const QString stored = file.value(ShortcutKeyOf(*action), current).toString();
    shortcuts.push_back(QKeySequence::fromString(stored, QKeySequence::PortableText));
  }
  // All read before any is set: whether Return's twin is free depends on every action's key.
  SetShortcutsOf(actions, shortcuts);
}
