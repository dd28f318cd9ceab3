#include "engine/audio/DecodeHelperProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

DecodeHelperProcess::DecodeHelperProcess(std::uint64_t memory_bytes, QObject* parent)
    : QProcess(parent), memory_bytes_(memory_bytes) {
  // The helper's children go the moment it does, whoever stops it, and later.
  connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
          [this] { KillGroup(); });
}

DecodeHelperProcess::~DecodeHelperProcess() { Stop(); }

void DecodeHelperProcess::Start(const QString& program, const QStringList& arguments,
                                QIODevice::OpenMode mode) {
  start(program, arguments, mode);
  if (state() != QProcess::NotRunning) group_ = pid_t(processId());
}

void DecodeHelperProcess::KillGroup() const {
  if (group_ > 0) ::kill(-group_, SIGKILL);
}

void DecodeHelperProcess::Stop() {
  KillGroup();
  if (state() != QProcess::NotRunning) {
    kill();
    waitForFinished(10000);
  }
  // A killed process takes a moment to go; whatever the helper started is gone before Stop
  // returns, or after two seconds at most, when nobody reaps it.
  for (int wait = 0; group_ > 0 && wait < 200 && ::kill(-group_, 0) == 0; ++wait) ::usleep(10000);
  group_ = 0;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
void DecodeHelperProcess::setupChildProcess() {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::setpgid(0, 0);
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  if (memory_bytes_ > 0) {
    const rlimit data{rlim_t(memory_bytes_), rlim_t(memory_bytes_)};
    ::setrlimit(RLIMIT_DATA, &data);
  }
}
