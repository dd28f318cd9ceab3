#pragma once
// Lets go of a thread held by a name that is no plain file: once the bound has passed, the
// name is taken away (a named pipe is first opened for writing, then closed, so that a reader
// waiting in its open or its read returns), and Waited() says it had to. A wait on such a
// name so shows as a failure of the test, never as a test that hangs.
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class HoldRelease {
 public:
  HoldRelease(const QString& path, int bound_ms) : path_(QFile::encodeName(path)) {
    thread_ = std::thread([this, bound_ms] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
      while (!done_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (done_) return;
      waited_ = true;
      Release();
    });
  }
  ~HoldRelease() { Waited(); }
  HoldRelease(const HoldRelease&) = delete;
  HoldRelease& operator=(const HoldRelease&) = delete;

  // Whether the name had to be taken away.
  bool Waited() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return waited_;
  }

 private:
  void Release() {
    struct stat info {};
    if (::lstat(path_.constData(), &info) != 0) return;
    if (S_ISFIFO(info.st_mode)) {
      const int fd = ::open(path_.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      ::unlink(path_.constData());
      if (fd >= 0) ::close(fd);
    } else if (S_ISDIR(info.st_mode)) {
      ::rmdir(path_.constData());
    } else {
      ::unlink(path_.constData());
    }
  }

  QByteArray path_;
  std::atomic<bool> done_{false};
  std::atomic<bool> waited_{false};
  std::thread thread_;
};
