/*
 * Maps a batch's inputs to output paths in the same order, keeping a set of the lower-cased paths
 * given out so far.
 */
#include "dialogs/bulk/BulkOutputPaths.h"

#include <QFileInfo>
#include <QSet>

#include "model/tables/FileTypes.h"
#include "model/util/PathText.h"

QStringList BulkOutputPaths(const QStringList& inputs, const QString& folder, int format) {
  const QString extension = ExportTypeExtension(format);
  QStringList paths;
  // Compared without case: on some file systems Song.xml and song.xml are one file.
  QSet<QString> taken;
  for (const QString& input : inputs) {
    QString path = OutputPathInFolder(input, folder, extension);
    // The path without dot and extension: "song.xml" gives 8 - 3 - 1 = 4, so "song". Numbers are
    // put on this stem, so a third song becomes "song (3)", not "song (2) (3)".
    const QString stem = path.left(path.size() - extension.size() - 1);
    for (int n = 2; taken.contains(path.toLower()); ++n)
      path = stem + QStringLiteral(" (%1).").arg(n) + extension;
    taken.insert(path.toLower());
    paths << path;
  }
  return paths;
}
