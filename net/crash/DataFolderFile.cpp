#include "net/crash/DataFolderFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "model/util/OutputFile.h"

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

bool IsPlain(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_nlink == 1; }

bool WriteAll(int fd, const QByteArray& bytes) {
  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// A rename that fails where a file of the new name stands. A file system without such a
// rename gets a link and an unlink, which never replace either.
bool RenameAt(int from_dir, const char* from, int to_dir, const char* to) {
  if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::linkat(from_dir, from, to_dir, to, 0) != 0) return false;
  ::unlinkat(from_dir, from, 0);
  return true;
}

}  // namespace

int OpenPlainFileToRead(const QString& path) {
  return KeepOpenIf(::open(Native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC), IsPlain);
}

int OpenPlainFileToWrite(const QString& path) {
  // Not O_TRUNC: that would empty a hard link's other file before the check.
  const int fd = KeepOpenIf(
      ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600), IsPlain);
  if (fd < 0) return -1;
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ReadPlainFile(const QString& path, QByteArray& bytes, qint64 most) {
  const int fd = OpenPlainFileToRead(path);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && most >= 0 && most < std::numeric_limits<int>::max();
  QByteArray read;
  if (ok) {
    read.resize(int(qMin<qint64>(info.st_size, most)));
    qint64 done = 0;
    while (done < read.size()) {
      const ssize_t n = ::read(fd, read.data() + done, size_t(read.size() - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      done += n;
    }
  }
  ::close(fd);
  if (ok) bytes = read;
  return ok;
}

bool SavePlainFile(const QString& path, const QByteArray& bytes) {
  if (!IsMissingOrPlainFile(path)) return false;
  const QFileInfo named(path);
  QByteArray temp = Native(named.absolutePath() + QStringLiteral("/.") + named.fileName() +
                           QStringLiteral(".XXXXXX"));
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  const bool closed = ::close(fd) == 0;
  // A rename replaces the name itself, never what a link put there meanwhile points at.
  if (written && closed && ::rename(temp.constData(), Native(path).constData()) == 0) return true;
  ::unlink(temp.constData());
  return false;
}

bool RemovePlainFile(const QString& path) {
  struct stat info {};
  const QByteArray native = Native(path);
  if (::lstat(native.constData(), &info) != 0) return errno == ENOENT;
  return IsPlain(info) && ::unlink(native.constData()) == 0;
}

bool IsPlainFile(const QString& path) {
  struct stat info {};
  return ::lstat(Native(path).constData(), &info) == 0 && IsPlain(info);
}

bool IsMissingOrPlainFile(const QString& path) {
  struct stat info {};
  return ::lstat(Native(path).constData(), &info) == 0 ? IsPlain(info) : errno == ENOENT;
}

bool MoveWithoutReplacing(const QString& from, const QString& to) {
  return RenameAt(AT_FDCWD, Native(from).constData(), AT_FDCWD, Native(to).constData());
}

PlainFolder::PlainFolder(const QString& path, bool make) {
  const QByteArray native = Native(path);
  if (make && ::mkdir(native.constData(), 0777) != 0 && errno != EEXIST) return;
  fd_ = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

PlainFolder::~PlainFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool PlainFolder::MoveIn(const QString& from) {
  if (fd_ < 0) return false;
  const QByteArray name = Native(QFileInfo(from).fileName());
  return RenameAt(AT_FDCWD, Native(from).constData(), fd_, name.constData());
}

QStringList PlainFolder::PlainFileNames(const QStringList& patterns) const {
  QStringList names;
  if (fd_ < 0) return names;
  // Read through a copy of the descriptor: closing the listing closes the copy only.
  const int listing_fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (listing_fd < 0) return names;
  DIR* listing = ::fdopendir(listing_fd);
  if (!listing) {
    ::close(listing_fd);
    return names;
  }
  ::rewinddir(listing);
  while (const struct dirent* entry = ::readdir(listing)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (!QDir::match(patterns, name)) continue;
    struct stat info {};
    if (::fstatat(fd_, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && IsPlain(info)) names << name;
  }
  ::closedir(listing);
  return names;
}

bool PlainFolder::MoveOut(const QString& name, const QString& to) {
  if (fd_ < 0) return false;
  const QByteArray native = Native(name);
  struct stat info {};
  if (::fstatat(fd_, native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !IsPlain(info)) return false;
  return RenameAt(fd_, native.constData(), AT_FDCWD, Native(to).constData());
}
