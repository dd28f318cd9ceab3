#include "model/util/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/util/SaveFileCommit.h"

namespace {

bool IsStream(const struct stat& info) { return S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode); }

}  // namespace

OutputKind OutputKindOf(const QString& path) {
  struct stat info {};
  // A name that cannot be looked at is left to the writer, which reports it with the path.
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0) return OutputKind::kFile;
  if (S_ISREG(info.st_mode)) return OutputKind::kFile;
  if (IsStream(info)) return OutputKind::kStream;
  return OutputKind::kUnwritable;
}

OutputFile::OutputFile(const QString& path) : path_(path) {}

bool OutputFile::Open() {
  switch (OutputKindOf(path_)) {
    case OutputKind::kFile:
      file_ = std::make_unique<QSaveFile>(path_);
      return file_->open(QIODevice::WriteOnly);
    case OutputKind::kUnwritable:
      return false;
    case OutputKind::kStream:
      break;
  }
  // Without waiting: a pipe that nobody reads fails here instead of blocking the open. The
  // name could have changed since it was looked at; only a device or a pipe is written in place.
  const int fd =
      KeepOpenIf(::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC), IsStream);
  if (fd < 0) return false;
  stream_ = std::make_unique<QFile>();
  if (!stream_->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    stream_.reset();
    return false;
  }
  return true;
}

QIODevice& OutputFile::Device() {
  if (stream_) return *stream_;
  return *file_;
}

bool OutputFile::Commit() {
  if (file_) return FlushAndCommit(*file_);
  if (!stream_ || !stream_->isOpen()) return false;
  const bool written = stream_->flush() && stream_->error() == QFileDevice::NoError;
  stream_->close();
  return written;
}

void OutputFile::Cancel() {
  if (file_) {
    file_->cancelWriting();
    file_->commit();  // with writing cancelled this only removes the temporary file
  }
  if (stream_) stream_->close();
}

bool WriteOutput(const QString& path, const QByteArray& bytes) {
  OutputFile output(path);
  if (!output.Open()) return false;
  if (output.Device().write(bytes) != bytes.size()) {
    output.Cancel();
    return false;
  }
  return output.Commit();
}

int KeepOpenIf(int fd, bool (*keep)(const struct stat& info)) {
  if (fd < 0) return -1;
  struct stat info {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &info) != 0 || !keep(info) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
