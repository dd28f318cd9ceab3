#include "app/outputs/OutputPathConflicts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

// One spelling per file: links resolved where the file (or its folder) exists.
QString SamePathKey(const QString& path) {
  const QFileInfo info(path);
  if (info.exists()) return info.canonicalFilePath();
  const QFileInfo folder(info.absolutePath());
  if (folder.exists()) return QDir(folder.canonicalFilePath()).filePath(info.fileName());
  return QDir::cleanPath(info.absoluteFilePath());
}

// Writing into a device replaces nothing, so outputs may share one ("/dev/null" for all);
// into a pipe their bytes would run together.
bool IsCharacterDevice(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

bool IsProjectPath(const QString& path) { return path.toLower().endsWith(QLatin1String(".pvxd")); }

}  // namespace

QString OutputPathConflict(const QString& input, const std::vector<NamedOutput>& outputs) {
  const QString input_key = SamePathKey(input);
  std::vector<QString> seen;
  for (const NamedOutput& output : outputs) {
    if (output.path.isEmpty()) continue;
    const QString key = SamePathKey(output.path);
    // Saving a project over the project it came from is an ordinary save.
    const bool resave = output.is_project && IsProjectPath(input);
    if (key == input_key && !resave) {
      return QStringLiteral("Error: the output file %1 is the input file; choose another name.")
          .arg(QDir::toNativeSeparators(output.path));
    }
    for (const QString& earlier : seen) {
      if (earlier == key && !IsCharacterDevice(key)) {
        return QStringLiteral("Error: two outputs would be written to %1; give each its own file.")
            .arg(QDir::toNativeSeparators(output.path));
      }
    }
    seen.push_back(key);
  }
  return QString();
}
