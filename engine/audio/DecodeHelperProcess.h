#pragma once
// The platform-decoder helper as a child process: its own process group (so that whatever
// it starts goes with it), killed when the thread that started it ends, no core file, and
// at most a given amount of data memory.
#include <QProcess>
#include <cstdint>

class DecodeHelperProcess : public QProcess {
  Q_OBJECT

 public:
  // memory_bytes 0: no memory limit.
  DecodeHelperProcess(std::uint64_t memory_bytes, QObject* parent);
  ~DecodeHelperProcess() override;

  // Kills the helper and all it started, and waits for it; safe to call when it has ended.
  void Stop();

 protected:
  void setupChildProcess() override;

 private:
  std::uint64_t memory_bytes_;
};
