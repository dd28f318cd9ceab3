#include "app/start/EndOnSignal.h"

#include <QDir>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace end_on_signal {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

int wake_fds[2] = {-1, -1};

// Never destroyed: a signal may come while the process ends and its statics go.
std::mutex& FoldersMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

QStringList& Folders() {
  static auto* folders = new QStringList;
  return *folders;
}

// Only what a signal handler may do: the signal's number goes to the tidying thread.
void OnSignal(int signal_number) {
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  const int saved_errno = errno;
  (void)!write(wake_fds[1], &byte, 1);
  errno = saved_errno;
}

// A thread of its own rather than the event loop, which may be busy or already gone while
// the run shuts down.
void TidyThenEnd() {
  unsigned char byte = 0;
  while (read(wake_fds[0], &byte, 1) != 1) {
    if (errno != EINTR) return;
  }
  {
    std::lock_guard<std::mutex> lock(FoldersMutex());
    for (const QString& folder : Folders()) QDir(folder).removeRecursively();
  }
  const int signal_number = byte;
  std::signal(signal_number, SIG_DFL);
  kill(getpid(), signal_number);
}

}  // namespace

bool Install() {
  if (wake_fds[0] >= 0 || pipe2(wake_fds, O_CLOEXEC) != 0) return true;
  try {
    std::thread(TidyThenEnd).detach();
  } catch (const std::exception&) {  // std::system_error, or std::bad_alloc for its state
    close(wake_fds[0]);
    close(wake_fds[1]);
    wake_fds[0] = wake_fds[1] = -1;
    return false;
  }
  for (int signal_number : kSignals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
  }
  return true;
}

void RemoveOnSignal(const QString& path) {
  if (path.isEmpty()) return;
  std::lock_guard<std::mutex> lock(FoldersMutex());
  Folders().append(path);
}

}  // namespace end_on_signal
