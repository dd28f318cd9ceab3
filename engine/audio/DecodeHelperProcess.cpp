#include "engine/audio/DecodeHelperProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

DecodeHelperProcess::DecodeHelperProcess(std::uint64_t memory_bytes, QObject* parent)
    : QProcess(parent), memory_bytes_(memory_bytes) {}

DecodeHelperProcess::~DecodeHelperProcess() { Stop(); }

void DecodeHelperProcess::Stop() {
  if (state() == QProcess::NotRunning) return;
  const qint64 id = processId();
  if (id > 0) ::kill(-pid_t(id), SIGKILL);
  kill();
  waitForFinished(10000);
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
