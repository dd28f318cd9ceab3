#pragma once
// Reads a named pipe on a thread of its own for as long as it lives, as a program at the
// other end of a pipe would, so a writer is never held by a full pipe. Opened without
// waiting for a writer, so a writer that never comes holds nothing either.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

class PipeReader {
 public:
  explicit PipeReader(const QString& path)
      : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
  }
  ~PipeReader() { Stop(); }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  bool IsOpen() const { return fd_ >= 0; }

  // Everything read so far, once what is still in the pipe has been read too; reading ends.
  QByteArray Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) {
      Drain();
      ::close(fd_);
      fd_ = -1;
    }
    return bytes_;
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      // Without a writer the pipe reads as ended at once: the wait keeps that from spinning.
      if (::poll(&ready, 1, 20) > 0 && !Drain()) ::usleep(20000);
    }
  }
  // False when nothing was there.
  bool Drain() {
    char buffer[65536];
    bool any = false;
    ssize_t n;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
      bytes_.append(buffer, int(n));
      any = true;
    }
    return any;
  }

  int fd_;
  std::atomic<bool> stop_{false};
  QByteArray bytes_;
  std::thread thread_;
};
