#pragma once
// Starting a thread the system may refuse (a limit on the user's processes or threads, or no
// room for its stack). Qt then only warns: the thread's started and finished signals never
// come, so nobody may wait for them.
#include <QThread>
#include <memory>

// Starts `thread` with the caller's priority; false when no thread was made.
inline bool StartThread(QThread& thread) {
  thread.start(QThread::InheritPriority);
  return thread.isRunning() || thread.isFinished();
}

// Whether the system makes a thread now: one that does nothing is started and waited for.
inline bool AThreadCanStart() {
  const std::unique_ptr<QThread> probe(QThread::create([] {}));
  const bool started = StartThread(*probe);
  probe->wait();
  return started;
}
