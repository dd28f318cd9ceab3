#include "net/crash/CrashHandler.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "model/tables/AppVersion.h"
#include "net/crash/CrashDumpWriter.h"

namespace {

// SIGTRAP too: GLib's fatal errors (g_error) end the process with it.
const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

// Read by the signal handler: filled before the handler is installed and never changed.
crashdump::DumpTarget g_target;
// The thread that is writing a dump, 0 while none is.
std::atomic<long> g_crashing_thread{0};

void WriteText(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void OnFatalSignal(int signo, siginfo_t* info, void* ucontext) {
  const long self = syscall(SYS_gettid);
  long expected = 0;
  if (!g_crashing_thread.compare_exchange_strong(expected, self)) {
    // A fault while writing the dump ends at once; another thread's fault waits for the
    // first dump, which ends the process.
    if (expected == self) _exit(128 + signo);
    for (;;) pause();
  }
  char path[4200] = {};
  const bool written = crashdump::WriteDump(g_target, signo, info, ucontext, path);
  WriteText(written ? "Partivox crash: dump written to " : "Partivox crash: no dump written to ");
  WriteText(path);
  WriteText("\n");
  // The crash counts as handled: the process ends here without a core file of its own.
  _exit(128 + signo);
}

}  // namespace

struct CrashHandler::Installed {
  struct sigaction previous[sizeof(kFatalSignals) / sizeof(kFatalSignals[0])] = {};
  stack_t previous_stack{};
  std::unique_ptr<char[]> alt_stack;
  bool has_alt_stack = false;

  explicit Installed(const QString& dump_dir) {
    const QByteArray folder = dump_dir.toLocal8Bit();
    g_target = crashdump::DumpTarget();
    std::strncpy(g_target.folder, folder.constData(), sizeof(g_target.folder) - 1);
    const size_t length = std::strlen(g_target.folder);
    if (length > 1 && g_target.folder[length - 1] == '/') g_target.folder[length - 1] = '\0';
    const QByteArray version = VersionString().toLatin1();
    std::strncpy(g_target.version, version.constData(), sizeof(g_target.version) - 1);
    crashdump::PrepareBacktrace();
    // A stack overflow leaves no stack to run the handler on: give the installing thread
    // a spare one.
    const size_t stack_size = 64 * 1024;
    alt_stack.reset(new char[stack_size]);
    stack_t stack{};
    stack.ss_sp = alt_stack.get();
    stack.ss_size = stack_size;
    has_alt_stack = sigaltstack(&stack, &previous_stack) == 0;
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(kFatalSignals[0]); ++i) {
      sigaction(kFatalSignals[i], &action, &previous[i]);
    }
  }

  ~Installed() {
    for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(kFatalSignals[0]); ++i) {
      sigaction(kFatalSignals[i], &previous[i], nullptr);
    }
    if (has_alt_stack) sigaltstack(&previous_stack, nullptr);
  }
};

std::unique_ptr<CrashHandler::Installed> CrashHandler::handler_;

CrashHandler::CrashHandler() : private_(new Private) { handler_.reset(); }

CrashHandler::~CrashHandler() {
  handler_.reset();
  private_.reset();
}

void CrashHandler::InitCrashHandler(const QString& dump_dir) {
  if (handler_) return;
  handler_.reset(new Installed(dump_dir));
}

bool CrashHandler::IsInstalled() const { return handler_ != nullptr; }

QString CrashHandler::DumpFolder() const {
  return handler_ ? QString::fromLocal8Bit(g_target.folder) : QString();
}

CrashHandler& CrashHandlerInstance() {
  static CrashHandler instance;
  return instance;
}
