#include "model/settings/SettingsFileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include "model/settings/ReadableSettingsFile.h"
#include "model/util/LockName.h"
#include "model/util/SaveFileCommit.h"

namespace {

QByteArray ReadWhole(const QString& path, bool* ok) {
  QFile file(path);
  *ok = file.open(QIODevice::ReadOnly);
  return *ok ? file.readAll() : QByteArray();
}

}  // namespace

SettingsWrite WriteSettingsFile(const QString& path, const std::function<void(QSettings&)>& fill) {
  const QFileInfo target_info(path);
  // A pipe, a folder or a device is not ours to replace.
  if (target_info.exists() && !target_info.isFile()) return SettingsWrite::kFailed;
  const QString lock_path = path + QStringLiteral(".lock");
  // Looked at before Qt's lock opens the name, which could wait on it for good.
  if (!LockNameUsable(lock_path)) return SettingsWrite::kLockInTheWay;
  QLockFile lock(lock_path);
  if (!lock.tryLock(0)) {
    return lock.error() == QLockFile::LockFailedError ? SettingsWrite::kLockInTheWay : SettingsWrite::kFailed;
  }

  // Qt's writer merges into a copy in a folder of our own, whose lock is ours alone; the
  // result then replaces the file (what a link names, when the file is a link).
  QTemporaryDir scratch;
  if (!scratch.isValid()) return SettingsWrite::kFailed;
  const QString copy = scratch.filePath(QStringLiteral("settings.ini"));
  // Qt's reader would throw on a line it cannot read: such lines give way to the values
  // written now.
  if (!CopyReadableSettings(path, copy)) return SettingsWrite::kFailed;
  {
    QSettings file(copy, QSettings::IniFormat);
    fill(file);
    file.sync();
    if (file.status() != QSettings::NoError) return SettingsWrite::kFailed;
  }
  bool read = false;
  const QByteArray bytes = ReadWhole(copy, &read);
  if (!read) return SettingsWrite::kFailed;
  QSaveFile target(path);
  if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size()) return SettingsWrite::kFailed;
  return FlushAndCommit(target) ? SettingsWrite::kWritten : SettingsWrite::kFailed;
}
