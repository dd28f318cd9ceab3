#pragma once
// Whole-file reads and writes for tests that build inputs byte by byte.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace testfiles {

// Replaces the file with the bytes; false when any of them could not be written.
inline bool WriteFile(const QString& path, const std::vector<char>& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// The file's bytes, or none when it cannot be opened.
inline std::vector<char> ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::vector<char>(bytes.begin(), bytes.end());
}

}  // namespace testfiles
