#pragma once
// Tells a program that hangs from one that a busy machine slows, by what the run does rather
// than by the clock: a run that spins uses processor time without end, and one that waits for
// something that never comes uses none, while a slowed run keeps using some. A wall-clock
// bound cannot tell them apart on a machine shared with other work.
#include <QElapsedTimer>
#include <QString>
#include <sys/types.h>

namespace hangwatch {

// User and system time (ms) of `pid` and of every process that descends from it, with the
// children each has waited for; 0 once none is left.
qint64 TreeProcessorMs(pid_t pid);

// The time the calling thread spends asleep from the clock's start on: neither on a processor
// nor waiting for one, as a thread is while it waits on a timer, a socket or a lock. A busy
// machine adds to the other two, never to this, so it tells a wait from a slowed answer.
class SleepClock {
 public:
  SleepClock();
  // -1 where the system keeps no figures of the thread's processor time.
  qint64 SleptMs() const;

 private:
  QElapsedTimer wall_;
  qint64 busy_ns_;
};

class HangWatch {
 public:
  // The run of `pid` hangs once its processes have used `processor_s` of processor time, or
  // none at all for `idle_s` in a row; both stretch with testtime::Factor().
  HangWatch(pid_t pid, int processor_s, int idle_s);
  // Samples the run (at most four times a second) and says whether it hangs.
  bool Hung();
  // Why it hangs, for a test's message.
  QString Why() const { return why_; }
  // The processor time its processes had used at the last sample (ms).
  qint64 UsedMs() const { return used_ms_; }

 private:
  pid_t pid_;
  qint64 processor_limit_ms_;
  qint64 idle_limit_ms_;
  qint64 used_ms_ = -1;
  QElapsedTimer since_sample_;
  QElapsedTimer since_progress_;
  QString why_;
};

}  // namespace hangwatch
