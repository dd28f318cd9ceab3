#include "model/util/LockName.h"

#include <sys/stat.h>

#include <QFile>
#include <cerrno>

namespace {

// Missing altogether, or (where a plain file may stand) a regular file with one link.
bool FreeOrPlainFile(const QString& path, bool free_only) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return errno == ENOENT;
  return !free_only && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

}  // namespace

bool LockNameUsable(const QString& lock_path) {
  return FreeOrPlainFile(lock_path, false) && FreeOrPlainFile(lock_path + QStringLiteral(".rmlock"), true);
}
