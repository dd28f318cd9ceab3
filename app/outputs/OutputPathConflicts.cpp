#include "app/outputs/OutputPathConflicts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "model/util/OutputFile.h"
#include "model/util/PathText.h"

namespace {

// More links than this in a row are a loop.
constexpr int kMostLinks = 40;

// A link that points nowhere is written through: the file written is its target.
QFileInfo WrittenFile(const QString& path) {
  QFileInfo info(path);
  for (int hops = 0; hops < kMostLinks && info.isSymLink() && !info.exists(); ++hops)
    info = QFileInfo(info.symLinkTarget());
  return info;
}

// One spelling per file: links resolved where the file (or its folder) exists. A link that
// points nowhere counts as its target, which writing through it would make.
QString SamePathKey(const QString& path) {
  const QFileInfo info = WrittenFile(path);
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

// The longest name, in bytes, that the file system of an existing folder takes.
long LongestName(const QString& folder) {
  const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
  return longest > 0 ? longest : NAME_MAX;
}

int Bytes(const QString& name) { return QFile::encodeName(name).size(); }

// Why no file can be written for the output, or the empty text. Missing folders are made by
// the writers; the nearest one that is there must be a folder, and each name within the
// file system's longest.
QString Unwritable(const NamedOutput& output) {
  const QString& path = output.path;
  const QFileInfo info(path);
  if (info.isDir()) {
    return QStringLiteral("Error: the output %1 is a folder; give a file name.").arg(Shown(path));
  }
  if (NamesAFolder(path)) {
    return QStringLiteral("Error: the output %1 names a folder, not a file; give a file name.")
        .arg(Shown(path));
  }
  if (OutputKindOf(path) == OutputKind::kUnwritable) {
    return QStringLiteral("Error: the output %1 is neither a file nor a device or pipe that can be written into; "
                          "choose another name.")
        .arg(Shown(path));
  }
  const QFileInfo file = WrittenFile(path);
  QStringList to_make{file.fileName()};
  QString folder = QDir::cleanPath(file.absolutePath());
  while (!QFileInfo::exists(folder) && QFileInfo(folder).absolutePath() != folder) {
    // The writers' mkpath stops at a link that points nowhere.
    if (QFileInfo(folder).isSymLink()) {
      return QStringLiteral("Error: the output %1 cannot be made: %2 is a link to a folder "
                            "that is not there.")
          .arg(Shown(path), Shown(folder));
    }
    to_make << QFileInfo(folder).fileName();
    folder = QFileInfo(folder).absolutePath();
  }
  if (QFileInfo::exists(folder) && !QFileInfo(folder).isDir()) {
    return QStringLiteral("Error: the output %1 cannot be made: %2 is a file, not a folder.")
        .arg(Shown(path), Shown(folder));
  }
  // The writers make the folder the link lies in, never its target's.
  if (info.isSymLink() && to_make.size() > 1) {
    return QStringLiteral("Error: the output %1 cannot be made: it is a link into a folder "
                          "that is not there.")
        .arg(Shown(path));
  }
  const long longest = LongestName(folder);
  bool too_long = Bytes(info.fileName()) + output.scratch_suffix_bytes > longest ||
                  Bytes(file.absoluteFilePath()) + output.scratch_suffix_bytes >= PATH_MAX;
  for (const QString& name : to_make) too_long = too_long || Bytes(name) > longest;
  if (too_long) {
    return QStringLiteral("Error: the output %1 has a name longer than its file system allows; "
                          "choose a shorter name.")
        .arg(Shown(path));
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
    const QString unwritable = Unwritable(output);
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

QString OutputNameNotAsGiven(const QStringList& paths, const QList<QByteArray>& given) {
  for (const QString& path : paths) {
    if (path.isEmpty()) continue;
    const QByteArray written = QFile::encodeName(path);
    const bool as_given = std::any_of(given.begin(), given.end(), [&written](const QByteArray& argument) {
      return argument.contains(written);
    });
    if (!as_given) {
      return QStringLiteral("Error: the output name %1 is not UTF-8 text; give the name in UTF-8.")
          .arg(Shown(path));
    }
  }
  return QString();
}
