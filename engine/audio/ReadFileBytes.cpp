/*
 * Loads a file into one buffer, choosing the way by whether its size can be known beforehand: a
 * sized file is checked against the limit and read in place, a sequential one is read to its end.
 */
#include "engine/audio/ReadFileBytes.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <stdexcept>

#include "engine/audiodata/DecodeLimits.h"

decodekit::FileBuffer ReadFileBytes(const std::string& path, double max_bytes) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("file not found");
  decodekit::FileBuffer result;
  if (file.isSequential()) {
    const QByteArray bytes = file.readAll();
    result.buffer.assign(bytes.constData(), bytes.constData() + bytes.size());
  } else {
    const qint64 size = file.size();
    if (double(size) > max_bytes)
      throw decodekit::TooLongForMemory("the file is larger than the memory available", 0.0,
                                        double(size));
    // Read straight into the buffer: a copy beside it would hold the file twice at its peak.
    result.buffer.resize(std::size_t(size));
    char* const start = reinterpret_cast<char*>(result.buffer.data());
    qint64 read = 0;
    // One read may bring less than was asked for, so it goes on until the size is reached; an
    // error or an early end keeps what came.
    while (read < size) {
      const qint64 got = file.read(start + read, size - read);
      if (got <= 0) break;
      read += got;
    }
    result.buffer.resize(std::size_t(read));
  }
  file.close();
  result.size = result.buffer.size();
  return result;
}
