#include "model/tables/FileTypes.h"

#include <QFile>
#include <QFileInfo>

QString ExportTypeExtension(int format) {
  switch (format) {
    case EXPORT_MUSICXML: return QStringLiteral("xml");
    case EXPORT_PDF: return QStringLiteral("pdf");
    case EXPORT_MIDI: return QStringLiteral("mid");
    case EXPORT_PVXD: return QStringLiteral("pvxd");
    default: return QStringLiteral("csv");
  }
}

InputFileType FileTypeFromName(const QString& path) {
  const QString name = path.toLower();
  if (name.endsWith(QLatin1String(".pvxd"))) return INPUT_PVXD;
  if (name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".musicxml")))
    return INPUT_MUSICXML;
  if (name.endsWith(QLatin1String(".mid")) || name.endsWith(QLatin1String(".midi")))
    return INPUT_MIDI;
  return INPUT_AUDIO;
}

InputFileType FileTypeOfFile(const QString& path) {
  const InputFileType named = FileTypeFromName(path);
  // Only a regular file is read: opening a named pipe would wait for a writer.
  if (named != INPUT_AUDIO || !QFileInfo(path).isFile()) return named;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return named;
  return file.read(4) == QByteArrayLiteral("MThd") ? INPUT_MIDI : named;
}
