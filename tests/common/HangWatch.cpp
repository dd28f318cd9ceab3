/*
 * Adds up the processor time of a process tree from /proc and judges a hang by how that sum moves.
 * HangWatch keeps the highest sum seen and two timers, one that spaces the samples and one
 * restarted whenever the sum grows. SleepClock takes one thread's running and queueing time from
 * the wall time instead.
 */
#include "common/HangWatch.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <map>
#include <vector>
#include <unistd.h>

#include "common/TimeScale.h"

namespace hangwatch {
namespace {

struct Stat {
  pid_t parent = 0;
  qint64 ticks = 0;  // utime + stime + cutime + cstime
};

bool ReadStat(pid_t pid, Stat& stat) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return false;
  // "pid (name) state ppid ...": the name may hold spaces and parentheses.
  const QByteArray text = file.readAll();
  const int close = text.lastIndexOf(')');
  if (close < 0) return false;
  const QList<QByteArray> fields = text.mid(close + 2).split(' ');
  // From the state on: ppid is the second field, utime to cstime the 12th to the 15th.
  if (fields.size() < 15) return false;
  stat.parent = pid_t(fields[1].toInt());
  stat.ticks = 0;
  // The last two hold the time of children already waited for, which have left /proc themselves.
  for (int i = 11; i <= 14; ++i) stat.ticks += fields[i].toLongLong();
  return true;
}

}  // namespace

qint64 TreeProcessorMs(pid_t pid) {
  std::map<pid_t, Stat> all;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const pid_t each = pid_t(entry.toInt(&number));
    Stat stat;
    if (number && ReadStat(each, stat)) all[each] = stat;
  }
  std::vector<pid_t> tree;
  if (all.count(pid)) tree.push_back(pid);
  qint64 ticks = 0;
  // The list grows while it is walked, hence the index: each process found adds its own children
  // behind it.
  for (size_t i = 0; i < tree.size(); ++i) {
    ticks += all[tree[i]].ticks;
    for (const auto& [each, stat] : all) {
      if (stat.parent == tree[i]) tree.push_back(each);
    }
  }
  // At 100 ticks a second, 250 ticks give 2500 ms.
  return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

namespace {

// Nanoseconds the calling thread has run and waited in a processor's queue, or -1.
qint64 ThreadBusyNs() {
  QFile schedstat(QStringLiteral("/proc/thread-self/schedstat"));
  if (!schedstat.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> times = schedstat.readAll().trimmed().split(' ');
  return times.size() < 2 ? -1 : times[0].toLongLong() + times[1].toLongLong();
}

}  // namespace

SleepClock::SleepClock() : busy_ns_(ThreadBusyNs()) { wall_.start(); }

// Call it on the thread that made the clock, as the busy time is the caller's own. With 1000 ms
// elapsed and 250000000 ns busy it gives 750.
qint64 SleepClock::SleptMs() const {
  const qint64 wall_ms = wall_.elapsed();
  const qint64 busy_ns = ThreadBusyNs();
  if (busy_ns < 0 || busy_ns_ < 0) return -1;
  return wall_ms - (busy_ns - busy_ns_) / 1000000;
}

HangWatch::HangWatch(pid_t pid, int processor_s, int idle_s)
    : pid_(pid),
      processor_limit_ms_(qint64(testtime::Ms(processor_s * 1000))),
      idle_limit_ms_(qint64(testtime::Ms(idle_s * 1000))) {
  since_sample_.start();
  since_progress_.start();
}

bool HangWatch::Hung() {
  // The starting -1 lets the first call sample at once.
  if (used_ms_ >= 0 && since_sample_.elapsed() < 250) return false;
  since_sample_.restart();
  const qint64 used = TreeProcessorMs(pid_);
  // The sum can fall when a process leaves the tree, so only a new highest counts as progress. A
  // run that has ended adds nothing either and would in time pass for idle: ask only while it
  // lasts.
  if (used > used_ms_) {
    used_ms_ = used;
    since_progress_.restart();
  }
  if (used_ms_ >= processor_limit_ms_) {
    why_ = QStringLiteral("it used %1 s of processor time without an end").arg(used_ms_ / 1000.0);
    return true;
  }
  if (since_progress_.elapsed() >= idle_limit_ms_) {
    why_ = QStringLiteral("it used no processor time for %1 s, after %2 s of it")
               .arg(idle_limit_ms_ / 1000)
               .arg(used_ms_ / 1000.0);
    return true;
  }
  return false;
}

}  // namespace hangwatch
