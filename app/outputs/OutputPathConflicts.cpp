#include "app/outputs/OutputPathConflicts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "model/util/OutputFile.h"

namespace {

// More links than this in a row are a loop.
constexpr int kMostLinks = 40;

// One spelling per file: links resolved where the file (or its folder) exists. A link that
// points nowhere counts as its target, which writing through it would make.
QString SamePathKey(const QString& path) {
  QFileInfo info(path);
  for (int hops = 0; hops < kMostLinks && info.isSymLink() && !info.exists(); ++hops)
    info = QFileInfo(info.symLinkTarget());
  if (info.exists()) return info.canonicalFilePath();
  const QFileInfo folder(info.absolutePath());
  if (folder.exists()) return QDir(folder.canonicalFilePath()).filePath(info.fileName());
  return QDir::cleanPath(info.absoluteFilePath());
}

bool IsProjectPath(const QString& path) { return path.toLower().endsWith(QLatin1String(".pvxd")); }

// Writing into a device replaces nothing, so outputs may share one ("/dev/null" for all);
// into a pipe their bytes would run together.
bool IsCharacterDevice(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Why no file can be written at path, or the empty text. Missing folders are made by the
// writers; the nearest one that is there must be a folder.
QString Unwritable(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir()) {
    return QStringLiteral("Error: the output %1 is a folder; give a file name.").arg(Shown(path));
  }
  if (OutputKindOf(path) == OutputKind::kUnwritable) {
    return QStringLiteral("Error: the output %1 is neither a file nor a device or pipe that can be written into; "
                          "choose another name.")
        .arg(Shown(path));
  }
  QString folder = QDir::cleanPath(info.absolutePath());
  while (!QFileInfo::exists(folder) && QFileInfo(folder).absolutePath() != folder)
    folder = QFileInfo(folder).absolutePath();
  if (QFileInfo::exists(folder) && !QFileInfo(folder).isDir()) {
    return QStringLiteral("Error: the output %1 cannot be made: %2 is a file, not a folder.")
        .arg(Shown(path), Shown(folder));
  }
  return QString();
}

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
          .arg(Shown(output.path));
    }
    const QString unwritable = Unwritable(output.path);
    if (!unwritable.isEmpty()) return unwritable;
    for (const QString& earlier : seen) {
      if (earlier == key && !IsCharacterDevice(key)) {
        return QStringLiteral("Error: two outputs would be written to %1; give each its own file.")
            .arg(Shown(output.path));
      }
    }
    seen.push_back(key);
  }
  return QString();
}
