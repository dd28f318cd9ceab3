#include "net/crash/DumpFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <limits>

bool ReadRegularFile(const QString& path, QByteArray& bytes) {
  const QByteArray native = QFile::encodeName(path);
  // Opened without following a link, then checked on the open file itself: nothing can be
  // swapped in between.
  const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_size < std::numeric_limits<int>::max();
  QByteArray read;
  if (ok) {
    read.resize(int(info.st_size));
    qint64 done = 0;
    while (ok && done < read.size()) {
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
