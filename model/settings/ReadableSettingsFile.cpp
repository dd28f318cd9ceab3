/*
 * Tests whether Qt's INI reader gets through a file and, if not, builds a copy from the lines that
 * pass when tried one at a time. Both the whole file and each single line are judged by
 * AllValuesRead, so they meet the same standard.
 */
#include "model/settings/ReadableSettingsFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>
#include <exception>

namespace {

bool AllValuesRead(QSettings& settings) {
  try {
    // The values are discarded; fetching them is what makes Qt parse them and throw on a damaged
    // one.
    for (const QString& key : settings.allKeys()) settings.value(key);
    return settings.status() != QSettings::AccessError;
  } catch (const std::exception&) {
    return false;
  }
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Anything but a regular file (a named pipe, a device) would block the reader.
bool NotARegularFile(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && !info.isFile();
}

}  // namespace

bool SettingsFileReadable(const QString& path) {
  if (NotARegularFile(path)) return false;
  QSettings settings(path, QSettings::IniFormat);
  return AllValuesRead(settings);
}

QStringList WriteReadableSettingsCopy(const QString& path, const QString& copy_path) {
  QStringList left_out;
  QFile file(path);
  if (NotARegularFile(path) || !file.open(QIODevice::ReadOnly)) {
    // An empty file still appears at copy_path, so the caller has something plain to open.
    WriteFile(copy_path, QByteArray());
    return left_out;
  }
  const QList<QByteArray> lines = file.readAll().split('\n');
  file.close();
  const QString probe_path = copy_path + QStringLiteral(".probe");
  QByteArray kept;
  QByteArray section;
  for (const QByteArray& line : lines) {
    const QByteArray trimmed = line.trimmed();
    if (trimmed.startsWith('[')) {
      // The header is remembered as well as kept, because each following line is probed beneath
      // it.
      section = trimmed;
      kept += line + '\n';
      continue;
    }
    const int equals = line.indexOf('=');
    if (equals < 0) continue;  // Qt skips such lines too
    // Each line is tried alone under its section header, so Qt's own parser decides.
    bool readable = WriteFile(probe_path, section + '\n' + line + '\n');
    if (readable) {
      QSettings probe(probe_path, QSettings::IniFormat);
      readable = AllValuesRead(probe);
    }
    if (readable) {
      kept += line + '\n';
    } else {
      // The key is reported without its section: a bad line "x=..." under [A] is listed as "x".
      left_out << QString::fromUtf8(line.left(equals).trimmed());
    }
  }
  QFile::remove(probe_path);
  WriteFile(copy_path, kept);
  return left_out;
}

bool CopyReadableSettings(const QString& path, const QString& copy_path) {
  if (!SettingsFileReadable(path)) {
    WriteReadableSettingsCopy(path, copy_path);
    return true;
  }
  // QFile::copy does not overwrite, so copy_path must not exist yet on this route.
  return !QFileInfo::exists(path) || QFile::copy(path, copy_path);
}
