#pragma once
// Whole-file reads and writes for tests that build inputs byte by byte.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/stat.h>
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

// The file's bytes, or "(unreadable)" when it cannot be opened.
inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// What the name is (S_IFREG, S_IFDIR, S_IFLNK...; a link itself, not what it points at), or 0
// when there is nothing of that name.
inline mode_t TypeOf(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

}  // namespace testfiles
