#pragma once
// The platform-decoder helper as a child process: its own process group (so that whatever
// it starts goes with it), killed when the thread that started it ends, no core file, and
// at most a given amount of data memory.
#include <QProcess>
#include <cstdint>
#include <sys/types.h>

class DecodeHelperProcess : public QProcess {
  Q_OBJECT

 public:
  // memory_bytes 0: no memory limit.
  DecodeHelperProcess(std::uint64_t memory_bytes, QObject* parent);
  ~DecodeHelperProcess() override;

  // QProcess::start, remembering the helper's process group while the helper runs.
  void Start(const QString& program, const QStringList& arguments, QIODevice::OpenMode mode);
  // Kills the helper and all it started, and waits for it; also when the helper has ended or
  // crashed on its own, leaving what it started behind.
  void Stop();

 protected:
  void setupChildProcess() override;

 private:
  // Sends SIGKILL to the helper's group: to whatever the helper started, once it has ended.
  void KillGroup() const;

  std::uint64_t memory_bytes_;
  // The helper's process id, which names its group too (0 before a start and after a Stop).
  // Kept after the helper has ended: its children still carry that group.
  pid_t group_ = 0;
};
