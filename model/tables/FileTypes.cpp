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

int ExportTypeOfName(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return -1;
  const QString suffix = name.mid(dot + 1).toLower();
  if (suffix == QLatin1String("xml") || suffix == QLatin1String("musicxml")) return EXPORT_MUSICXML;
  if (suffix == QLatin1String("pdf")) return EXPORT_PDF;
  if (suffix == QLatin1String("mid") || suffix == QLatin1String("midi")) return EXPORT_MIDI;
  if (suffix == QLatin1String("pvxd")) return EXPORT_PVXD;
  if (suffix == QLatin1String("csv")) return EXPORT_CSV;
  return -1;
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

namespace {

constexpr qint64 kScoreHeadBytes = 16 * 1024;

// An XML document (after an optional byte order mark and white space) whose root, within
// the first kilobytes past the declaration, doctype and comments, is a MusicXML score.
bool IsScoreXml(const QByteArray& head) {
  QByteArray text = head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head;
  text = text.trimmed();
  if (!text.startsWith("<?xml") && !text.startsWith("<score-") && !text.startsWith("<!DOCTYPE"))
    return false;
  return text.contains("<score-partwise") || text.contains("<score-timewise");
}

// A compressed MusicXML archive: a zip whose first entry is its media type or its container.
bool IsScoreArchive(const QByteArray& head) {
  if (head.size() < 30 || !head.startsWith("PK\x03\x04")) return false;
  const int name_length = int(quint8(head[26])) | int(quint8(head[27])) << 8;
  const QByteArray name = head.mid(30, name_length);
  if (name == "META-INF/container.xml") return true;
  return name == "mimetype" && head.contains("application/vnd.recordare.musicxml");
}

}  // namespace

InputFileType FileTypeOfFile(const QString& path) {
  const InputFileType named = FileTypeFromName(path);
  // Only a regular file is read: opening a named pipe would wait for a writer.
  if (named != INPUT_AUDIO || !QFileInfo(path).isFile()) return named;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return named;
  const QByteArray head = file.read(kScoreHeadBytes);
  if (head.startsWith("MThd")) return INPUT_MIDI;
  if (IsScoreXml(head) || IsScoreArchive(head)) return INPUT_MUSICXML;
  return named;
}
