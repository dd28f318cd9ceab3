/*
 * Parses a comma-separated text into pieces and serves them end to end as one seekable stream.
 * PieceFile::open checks the file ranges and sums the lengths into size_, and readData then walks
 * the pieces from the first to find the one a position falls in.
 */
#include "engine/audio/helper/PieceFile.h"

#include <QStringList>
#include <algorithm>

namespace {

qint64 Length(const FilePiece& piece) {
  return piece.bytes.isEmpty() ? piece.to - piece.from : qint64(piece.bytes.size());
}

}  // namespace

bool ReadPieces(const QString& text, std::vector<FilePiece>& pieces) {
  pieces.clear();
  for (const QString& part : text.split(',')) {
    FilePiece piece;
    // A run of zeros, which a long one's text would not fit on a command line as bytes.
    constexpr qint64 kMostZeros = qint64(64) << 20;
    if (part.startsWith('Z') || part.startsWith('F')) {
      const bool filled = part.startsWith('F');
      bool ok = false, byte_ok = !filled;
      // "FFF16" is two hex digits and then a decimal count: 16 bytes of 0xFF.
      const int byte = filled ? part.mid(1, 2).toInt(&byte_ok, 16) : 0;
      const qint64 count = part.mid(filled ? 3 : 1).toLongLong(&ok);
      if (!ok || !byte_ok || count <= 0 || count > kMostZeros) return false;
      piece.bytes = QByteArray(int(count), char(byte));
    } else if (part.startsWith('=')) {
      const QByteArray hex = part.mid(1).toLatin1();
      piece.bytes = QByteArray::fromHex(hex);
      // Three digits decode to two bytes, and 4 is not 3, so an odd count is refused. Empty bytes
      // would make Length take the piece for a file range.
      if (hex.isEmpty() || piece.bytes.size() * 2 != hex.size()) return false;
    } else {
      const QStringList ends = part.split('-');
      bool from_ok = false, to_ok = false;
      if (ends.size() != 2) return false;
      piece.from = ends[0].toLongLong(&from_ok);
      piece.to = ends[1].toLongLong(&to_ok);
      // The end is exclusive: "10-20" is ten bytes, and "10-10" is refused.
      if (!from_ok || !to_ok || piece.from < 0 || piece.to <= piece.from) return false;
    }
    pieces.push_back(std::move(piece));
  }
  return !pieces.empty();
}

bool PieceFile::open(OpenMode mode) {
  if (pieces_.empty() || mode != QIODevice::ReadOnly || !file_.open(QIODevice::ReadOnly))
    return false;
  size_ = 0;
  for (const FilePiece& piece : pieces_) {
    if (piece.bytes.isEmpty() && piece.to > file_.size()) return false;
    size_ += Length(piece);
  }
  // Unbuffered: each read starts where pos() says, in the stream.
  return QIODevice::open(mode | QIODevice::Unbuffered);
}

qint64 PieceFile::readData(char* data, qint64 max) {
  qint64 at = pos();
  qint64 done = 0;
  qint64 start = 0;  // of the piece in the stream
  for (const FilePiece& piece : pieces_) {
    const qint64 length = Length(piece);
    if (done >= max) break;
    // With pieces of 10 and 5 bytes, a read at 12 passes the first and starts at offset 2 of the
    // second.
    if (at >= start + length) {
      start += length;
      continue;
    }
    const qint64 offset = at - start;
    const qint64 n = std::min(max - done, length - offset);
    if (!piece.bytes.isEmpty()) {
      std::copy_n(piece.bytes.constData() + offset, n, data + done);
    } else if (!file_.seek(piece.from + offset) || file_.read(data + done, n) != n) {
      // Bytes already copied from earlier pieces are still handed over; -1 is returned only when
      // there are none.
      return done > 0 ? done : -1;
    }
    done += n;
    at += n;
    start += length;
  }
  return done;
}
