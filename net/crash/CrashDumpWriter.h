#pragma once
// The crash dump of this program: a small text file written from inside a fatal-signal
// handler, so everything here is async-signal-safe (no allocation, no locks, no stdio).
// It holds what a developer needs to find the fault and nothing of the user's documents:
//   Partivox crash dump 1
//   version=4.16.0
//   signal=11 SIGSEGV
//   code=1
//   address=0x0000000000000000
//   pid=1234
//   tid=1240
//   thread=px_worker
//   registers: rip=0x... rsp=0x... (one "name=value" per register)
//   backtrace:
//   <one line per frame>
//   maps:
//   <the process's /proc/self/maps>
#include <csignal>
#include <cstddef>

namespace crashdump {

// The first line of every dump; readers check it.
extern const char kDumpHeader[];

// Everything the handler needs, prepared before any crash: a fixed buffer, never freed.
struct DumpTarget {
  char folder[4096] = {};  // the dump folder, without a final "/"
  char version[64] = {};
};

// Loads what the backtrace needs up front: its first use may allocate, which a signal
// handler must not do.
void PrepareBacktrace();

// Writes the dump of one fatal signal into "<seconds>-<pid>-<tid>.dmp.part" in the target
// folder, then gives it the name without ".part" (never replacing a file). Returns false when
// the dump could not be written whole or given its name; the name written goes to path (at
// least 4200 bytes) when given.
bool WriteDump(const DumpTarget& target, int signo, const siginfo_t* info, const void* ucontext,
               char* path);

// The signal's short name ("SIGSEGV"), "SIG?" for one not caught here.
const char* SignalName(int signo);

}  // namespace crashdump
