#pragma once
// Writes an INI settings file without ever waiting on its lock. Qt's own writer takes
// "<file>.lock" with a lock that waits for good on anything but a plain file there (a named
// pipe, a folder, a link that points nowhere) and half a minute on a link to a fresh file.
// Here the lock is taken only when its name is free or a regular file with one link, and
// without waiting: a lock in the way leaves the file as it was that time. The file itself may
// be a link: it is written through, as Qt's own writer writes it. A name that is there as
// anything but a regular file (a named pipe, a folder, a device) is left as it is: a failed
// write.
#include <QString>
#include <functional>

class QSettings;

enum class SettingsWrite {
  kWritten,
  kFailed,        // the file could not be written (a full disk, a folder that is read-only)
  kLockInTheWay,  // its lock is held by another run, or is no plain file of its own
};

// The file at path, merged with what fill sets.
SettingsWrite WriteSettingsFile(const QString& path, const std::function<void(QSettings&)>& fill);
