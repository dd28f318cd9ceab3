/*
 * Derives output paths, titles and lines from strings, and touches the disk in two places:
 * MakeParentFolders, which prepares for a writer, and ReadTextFile. No function here calls
 * another. Path questions go through QFileInfo and QDir, so a relative path counts from the
 * current directory.
 */
#include "model/util/PathText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

QString JoinText(const QString& a, const QString& b) { return a + b; }

QString ReplaceSuffix(const QString& path, const QString& suffix) {
  const QFileInfo info(path);
  if (!info.fileName().contains('.')) return path + suffix;
  // Cut by the suffix's length, which leaves the dot: "a.tar.gz" with "mid" gives "a.tar.mid".
  return path.left(path.size() - info.suffix().size()) + suffix;
}

QString OutputPathInFolder(const QString& input_path, const QString& folder,
                           const QString& extension) {
  return QDir(folder).absoluteFilePath(QFileInfo(input_path).baseName() + "." + extension);
}

bool NamesAFolder(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..");
}

void MakeParentFolders(const QStringList& paths) {
  for (const QString& path : paths) {
    const QDir dir = QFileInfo(path).absoluteDir();
    // "." is relative to dir, so this makes dir itself.
    if (!dir.exists()) dir.mkpath(".");
  }
}

QString TitleFromFileName(const QString& name) {
  QString text = name;
  text.replace('_', ' ');
  // Empty parts are kept so that join restores each blank: "my__song" becomes "My", "", "Song".
  QStringList parts = text.split(' ', Qt::KeepEmptyParts);
  for (QString& part : parts) {
    if (part.size() >= 2) part[0] = part[0].toUpper();
  }
  return parts.join(' ');
}

QStringList SplitLines(const QString& text) {
  QString unified = text;
  unified.replace('\r', '\n');
  // CR LF is two LFs by now; SkipEmptyParts drops whatever empty lines remain.
  unified.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
  return unified.split('\n', Qt::SkipEmptyParts);
}

QString ReadTextFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    const QString line =
        QStringLiteral("Error opening resource text: path=%1, error=%2").arg(path, file.errorString());
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
    return QString();
  }
  return QString::fromUtf8(file.readAll());
}
