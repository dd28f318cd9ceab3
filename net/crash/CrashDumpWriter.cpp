#include "net/crash/CrashDumpWriter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace crashdump {

const char kDumpHeader[] = "Partivox crash dump 1";

namespace {

// A small stack buffer that collects text and flushes to the file in whole blocks.
class Out {
 public:
  explicit Out(int fd) : fd_(fd) {}
  ~Out() { Flush(); }

  void Text(const char* text) {
    while (*text) Char(*text++);
  }
  void Char(char c) {
    if (used_ == sizeof(buffer_)) Flush();
    buffer_[used_++] = c;
  }
  void Decimal(long long value) {
    char digits[24];
    int n = 0;
    unsigned long long magnitude = value < 0 ? 0ULL - (unsigned long long)value : value;
    do {
      digits[n++] = char('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (value < 0) Char('-');
    while (n) Char(digits[--n]);
  }
  void Hex(uintptr_t value) {
    static const char kDigits[] = "0123456789abcdef";
    Text("0x");
    for (int shift = int(sizeof(value) * 8) - 4; shift >= 0; shift -= 4) {
      Char(kDigits[(value >> shift) & 15]);
    }
  }
  void Flush() {
    size_t done = 0;
    while (done < used_) {
      const ssize_t n = write(fd_, buffer_ + done, used_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed_ = true;
        break;
      }
      done += size_t(n);
    }
    used_ = 0;
  }
  // A write fell short (a full disk, a file-size limit whose signal is ignored).
  bool Failed() const { return failed_; }

 private:
  int fd_;
  char buffer_[1024];
  size_t used_ = 0;
  bool failed_ = false;
};

// Appends text to a fixed buffer; returns the new end.
char* Append(char* at, const char* end, const char* text) {
  while (*text && at < end) *at++ = *text++;
  return at;
}

char* AppendDecimal(char* at, const char* end, unsigned long long value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value);
  while (n && at < end) *at++ = digits[--n];
  return at;
}

void WriteRegisters(Out& out, const void* ucontext) {
  out.Text("registers:");
#if defined(__x86_64__)
  if (ucontext) {
    const auto* context = static_cast<const ucontext_t*>(ucontext);
    static const struct {
      const char* name;
      int index;
    } kRegisters[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX},
                      {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},
                      {"rdi", REG_RDI}, {"r8", REG_R8},   {"r9", REG_R9},   {"r10", REG_R10},
                      {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14},
                      {"r15", REG_R15}, {"eflags", REG_EFL}};
    for (const auto& reg : kRegisters) {
      out.Char(' ');
      out.Text(reg.name);
      out.Char('=');
      out.Hex(uintptr_t(context->uc_mcontext.gregs[reg.index]));
    }
  }
#elif defined(__aarch64__)
  if (ucontext) {
    const auto* context = static_cast<const ucontext_t*>(ucontext);
    out.Text(" pc=");
    out.Hex(uintptr_t(context->uc_mcontext.pc));
    out.Text(" sp=");
    out.Hex(uintptr_t(context->uc_mcontext.sp));
    for (int i = 0; i < 31; ++i) {
      out.Text(" x");
      out.Decimal(i);
      out.Char('=');
      out.Hex(uintptr_t(context->uc_mcontext.regs[i]));
    }
  }
#else
  (void)ucontext;
#endif
  out.Char('\n');
}

// False when a write to fd fell short.
bool CopyMaps(Out& out, int fd) {
  const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return true;
  out.Flush();
  char block[4096];
  bool copied = true;
  while (copied) {
    const ssize_t n = read(maps, block, sizeof(block));
    if (n <= 0) break;
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = write(fd, block + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        copied = false;
        break;
      }
      done += w;
    }
  }
  close(maps);
  return copied;
}

}  // namespace

const char* SignalName(int signo) {
  switch (signo) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "SIG?";
  }
}

void PrepareBacktrace() {
  void* frames[4];
  backtrace(frames, 4);
}

bool WriteDump(const DumpTarget& target, int signo, const siginfo_t* info, const void* ucontext,
               char* path) {
  const long tid = syscall(SYS_gettid);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char name[4200];
  const char* end = name + sizeof(name) - 1;
  char* at = Append(name, end, target.folder);
  at = Append(at, end, "/");
  at = AppendDecimal(at, end, (unsigned long long)now.tv_sec);
  at = Append(at, end, "-");
  at = AppendDecimal(at, end, (unsigned long long)getpid());
  at = Append(at, end, "-");
  at = AppendDecimal(at, end, (unsigned long long)tid);
  at = Append(at, end, ".dmp");
  *at = '\0';
  if (path) std::memcpy(path, name, size_t(at - name) + 1);
  // Written under a name the next start does not look for, and given its own name only when
  // whole: a second fault inside the handler leaves no partial dump to offer.
  char partial[4208];
  const char* partial_end = partial + sizeof(partial) - 1;
  char* partial_at = Append(partial, partial_end, name);
  partial_at = Append(partial_at, partial_end, ".part");
  *partial_at = '\0';
  // Private to the user, and never over an existing file.
  const int fd = open(partial, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool whole = false;
  {
    Out out(fd);
    out.Text(kDumpHeader);
    out.Text("\nversion=");
    out.Text(target.version);
    out.Text("\nsignal=");
    out.Decimal(signo);
    out.Char(' ');
    out.Text(SignalName(signo));
    out.Text("\ncode=");
    out.Decimal(info ? info->si_code : 0);
    out.Text("\naddress=");
    out.Hex(info ? uintptr_t(info->si_addr) : 0);
    out.Text("\npid=");
    out.Decimal(getpid());
    out.Text("\ntid=");
    out.Decimal(tid);
    char thread_name[17] = {};
    prctl(PR_GET_NAME, thread_name, 0, 0, 0);
    out.Text("\nthread=");
    out.Text(thread_name);
    out.Char('\n');
    WriteRegisters(out, ucontext);
    out.Text("backtrace:\n");
    out.Flush();
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    out.Text("maps:\n");
    const bool maps_copied = CopyMaps(out, fd);
    out.Flush();
    // A write that fell short leaves a cut-off dump: it is never offered as a whole one.
    whole = maps_copied && !out.Failed();
  }
  const bool stored = whole && (fsync(fd) == 0 || errno == EINVAL);
  close(fd);
  // A link never replaces a file of that name, unlike a rename.
  const bool named = stored && link(partial, name) == 0;
  unlink(partial);
  return named;
}

}  // namespace crashdump
