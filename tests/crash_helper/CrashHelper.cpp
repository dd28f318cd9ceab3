// Crashes on purpose for the crash-handler tests:
//   crash_helper <dump folder> <segv|abort|fpe|throw|trap|none> [thread|small-files|full-disk]
// installs the crash handler for the folder, then fails as asked, on a second thread when
// "thread" follows. "none" installs twice and exits normally. "small-files" limits the size
// of files the process may write, so writing the dump itself faults; "full-disk" ignores the
// limit's signal too, so the writes fail without one, as on a full disk.
#include <QString>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <stdexcept>
#include <thread>

#include "net/crash/CrashHandler.h"

namespace {

volatile int g_zero = 0;
volatile int g_seven = 7;  // 1 / x compiles without a division, so not 1
int* volatile g_null = nullptr;

// The faults are the point: UndefinedBehaviorSanitizer, in the sanitizer build, would stop the
// process at the null store or the division with a report of its own before the signal came.
__attribute__((no_sanitize("undefined"))) void Fail(const char* kind) {
  if (std::strcmp(kind, "segv") == 0) *g_null = 1;
  if (std::strcmp(kind, "abort") == 0) std::abort();
  if (std::strcmp(kind, "fpe") == 0) g_zero = g_seven / g_zero;
  if (std::strcmp(kind, "throw") == 0) throw std::runtime_error("unhandled on purpose");
  if (std::strcmp(kind, "trap") == 0) std::raise(SIGTRAP);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  CrashHandler& handler = CrashHandlerInstance();
  handler.InitCrashHandler(QString::fromLocal8Bit(argv[1]));
  if (std::strcmp(argv[2], "none") == 0) {
    // A second installation keeps the first folder.
    handler.InitCrashHandler(QStringLiteral("/nonexistent"));
    return handler.DumpFolder() == QString::fromLocal8Bit(argv[1]) ? 0 : 3;
  }
  const bool full_disk = argc > 3 && std::strcmp(argv[3], "full-disk") == 0;
  if (full_disk || (argc > 3 && std::strcmp(argv[3], "small-files") == 0)) {
    if (full_disk) std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (argc > 3 && std::strcmp(argv[3], "thread") == 0) {
    std::thread worker([&] { Fail(argv[2]); });
    worker.join();
  } else {
    Fail(argv[2]);
  }
  return 4;
}
