/*
 * Builds one line of text that describes the program's state at start: version, settings, system,
 * folders and the web viewer's resource files. The fields are joined as ", name=value", and the
 * finished text is returned for the caller to use. Apart from looking up the resource files and
 * opening one of them, it works on values handed in or already known to the program.
 */
#include "app/start/StartupDiagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

#include "model/settings/AppPaths.h"
#include "model/settings/Preferences.h"
#include "model/tables/AppConstants.h"
#include "model/tables/AppVersion.h"
#include "model/util/PathText.h"
#include "net/SystemInfo.h"

namespace {

QString Flag(bool value) { return QString::number(value ? 1 : 0); }

// Which of the viewer's resource files are present, in the install folder's "resources"
// subfolder or, without one, in the install folder itself.
QString ResourceFiles(const AppPaths& paths) {
  // A copy, so changing into the subfolder leaves the caller's paths alone. When cd fails it keeps
  // the current folder, which is what gives the fallback to the install folder.
  QDir dir(paths.install_dir.absolutePath());
  dir.cd(QStringLiteral("resources"));
  QString text = QStringLiteral(
      ", Found icudtl.dat=%1, qtwebengine_devtools_resources.pak=%2, qtwebengine_resources.pak=%3, "
      "qtwebengine_resources_100p.pak=%4, qtwebengine_resources_200p.pak=%5, can_read_r100=%6");
  // Each arg call fills the lowest marker still open, so these names must stand in the same order
  // as in the text. The five of them use up %1 to %5 and leave %6 for the read test.
  for (const char* name : {"icudtl.dat", "qtwebengine_devtools_resources.pak", "qtwebengine_resources.pak",
                           "qtwebengine_resources_100p.pak", "qtwebengine_resources_200p.pak"}) {
    text = text.arg(QFileInfo::exists(dir.absoluteFilePath(QString::fromLatin1(name))) ? 1 : 0);
  }
  QFile r100(dir.absoluteFilePath(QStringLiteral("qtwebengine_resources_100p.pak")));
  // Tells more than the presence flag: a file that exists but is empty or may not be opened shows
  // as 1 there and 0 here.
  const bool readable = r100.open(QIODevice::ReadOnly) && r100.size() != 0;
  return text.arg(readable ? 1 : 0);
}

}  // namespace

// Every field after the version brings its own leading comma, so a field can be added or moved
// without touching its neighbours. Switches are written as 1 or 0, numbers as they are: a headless
// run at volume 80 contains "headless=1" and "volume=80".
QString StartupDiagnosticsLine(bool headless, const Preferences& preferences,
                               const SystemInfo& system_info, const AppPaths& paths,
                               bool gpu_available) {
  const QString resources = ResourceFiles(paths);
  const QString cuda = QStringLiteral(", cuda=%1").arg(gpu_available ? 1 : 0);
  QString line = QStringLiteral("Completed JobManager::StartupTasks(): version=") + VersionString();
  line += QStringLiteral(", headless=") + Flag(headless);
  line += QStringLiteral(", check_for_updates_on_open=") + Flag(preferences.check_for_updates_on_open);
  line += QStringLiteral(", open_sheet_music_after_processing=") +
          Flag(preferences.open_sheet_music_after_processing);
  line += QStringLiteral(", send_usage_data=") + Flag(preferences.send_usage_information);
  line += QStringLiteral(", note_lines=") + Flag(preferences.show_note_lines);
  line += QStringLiteral(", time_vertical=") + Flag(preferences.time_vertical);
  line += QStringLiteral(", show_keyboard=") + Flag(preferences.show_keyboard);
  line += QStringLiteral(", show_timeline=") + Flag(preferences.show_timeline);
  line += QStringLiteral(", show_notes=") + Flag(preferences.show_notes);
  line += QStringLiteral(", volume=") + QString::number(preferences.volume);
  line += QStringLiteral(", color_map_idx=") + QString::number(preferences.color_map_idx);
  line += QStringLiteral(", os=") + QString::fromStdString(system_info.os_);
  line += QStringLiteral(", build_os=%1").arg(platform_tag);
  line += QStringLiteral(", csproduct_uuid=") + QString::fromStdString(system_info.csproduct_uuid_);
  line += QStringLiteral(", totalphysicalmemory=") +
          QString::fromStdString(system_info.totalphysicalmemory_);
  // Paths are appended, not filled in through arg, so a folder name that contains something like
  // "%1" stays as it is.
  line += QStringLiteral(", app_data=") + paths.data_dir.absolutePath();
  line += QStringLiteral(", install_dir=") + paths.install_path;
  line += QStringLiteral(", library_location=") + QLibraryInfo::location(QLibraryInfo::DataPath);
  // Already starts with its own comma, and all its markers were filled in ResourceFiles.
  line += resources;
  return JoinText(line, cuda);
}
