#include "engine/audio/ReadFileBytes.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <stdexcept>

decodekit::FileBuffer ReadFileBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("file not found");
  QByteArray bytes = file.readAll();
  file.close();
  if (bytes.size() < 64) throw std::runtime_error("error reading file or file too small");
  decodekit::FileBuffer result;
  result.buffer.assign(bytes.constData(), bytes.constData() + bytes.size());
  result.size = result.buffer.size();
  return result;
}
