#pragma once
// The process's crash handler: once installed, a fatal signal in any thread (segmentation
// fault, bus error, illegal instruction, arithmetic fault, abort, which is also how an
// uncaught C++ exception ends, and trap, which is how GLib's fatal errors end) writes one crash dump (CrashDumpWriter.h) into the dump
// folder and ends the process. The next start with a window offers the dump for upload.
// One per process, reached through CrashHandlerInstance(); installed once at start-up and
// removed at exit.
#include <QString>
#include <memory>

class CrashHandler {
 public:
  CrashHandler();
  ~CrashHandler();
  CrashHandler(const CrashHandler&) = delete;
  CrashHandler& operator=(const CrashHandler&) = delete;

  // Installs the handler writing into dump_dir (which must exist when a crash happens). A
  // second call does nothing, whatever the folder. Main thread, during start-up.
  void InitCrashHandler(const QString& dump_dir);
  bool IsInstalled() const;
  // The folder dumps go to; empty until installed.
  QString DumpFolder() const;

 private:
  struct Installed;
  // One per process, like the signal dispositions it stands for.
  static std::unique_ptr<Installed> handler_;
  struct Private {};
  std::unique_ptr<Private> private_;
};

// The one crash handler of the process, made on first use (thread-safe).
CrashHandler& CrashHandlerInstance();
