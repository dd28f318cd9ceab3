#include "model/settings/SettingsFileWrite.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>

#include "model/settings/ReadableSettingsFile.h"

namespace {

// Looked at without following a link, before Qt's lock opens the name: its check of a lock
// held by someone else reads the lock, which waits for good on a named pipe.
bool FreeOrPlainFile(const QString& path, bool free_only) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return errno == ENOENT;
  return !free_only && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

QByteArray ReadWhole(const QString& path, bool* ok) {
  QFile file(path);
  *ok = file.open(QIODevice::ReadOnly);
  return *ok ? file.readAll() : QByteArray();
}

}  // namespace

SettingsWrite WriteSettingsFile(const QString& path, const std::function<void(QSettings&)>& fill) {
  const QString lock_path = path + QStringLiteral(".lock");
  // Qt takes over a lock left by a run that died through a second lock of this name, which
  // stands only while another run does the same.
  const QString removal_path = lock_path + QStringLiteral(".rmlock");
  if (!FreeOrPlainFile(lock_path, false) || !FreeOrPlainFile(removal_path, true)) {
    return SettingsWrite::kLockInTheWay;
  }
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
  if (!SettingsFileReadable(path)) {
    WriteReadableSettingsCopy(path, copy);
  } else if (QFileInfo::exists(path) && !QFile::copy(path, copy)) {
    return SettingsWrite::kFailed;
  }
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
  return target.commit() ? SettingsWrite::kWritten : SettingsWrite::kFailed;
}
