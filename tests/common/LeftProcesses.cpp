/*
 * Puts a mark in this process's environment, then searches /proc for processes that carry it but
 * whose parents no longer lead back here. The mark must be set before any child starts, since
 * environ shows the environment a process began with.
 */
#include "common/LeftProcesses.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <unistd.h>

namespace leftprocesses {
namespace {

const char kVariable[] = "PX_TEST_RUN";

// Empty where the process has gone or may not be read, so that it matches no mark.
QByteArray ReadProcFile(pid_t pid, const char* name) {
  QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

pid_t ParentOf(pid_t pid) {
  // "pid (name) state ppid ...": the name may hold spaces and parentheses.
  const QByteArray stat = ReadProcFile(pid, "stat");
  const int close = stat.lastIndexOf(')');
  if (close < 0) return 0;
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  return fields.size() > 1 ? pid_t(fields[1].toInt()) : 0;
}

bool DescendsFrom(pid_t pid, pid_t ancestor) {
  // Climbs parent by parent until process 1, an unreadable one (0) or 64 steps.
  for (int depth = 0; depth < 64 && pid > 1; ++depth) {
    pid = ParentOf(pid);
    if (pid == ancestor) return true;
  }
  return false;
}

}  // namespace

QByteArray MarkThisRun() {
  const QByteArray value = QByteArray::number(qint64(getpid())) + '-' +
                           QByteArray::number(QDateTime::currentMSecsSinceEpoch());
  qputenv(kVariable, value);
  return QByteArray(kVariable) + '=' + value;
}

std::vector<pid_t> Find(const QByteArray& mark) {
  std::vector<pid_t> left;
  const pid_t self = getpid();
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const pid_t pid = pid_t(entry.toInt(&number));
    if (!number || pid == self) continue;
    // Whole entries are compared, so a mark ending in 12 does not match one ending in 123.
    if (!ReadProcFile(pid, "environ").split('\0').contains(mark)) continue;
    if (!DescendsFrom(pid, self)) left.push_back(pid);
  }
  return left;
}

QString NameOf(pid_t pid) { return QString::fromLocal8Bit(ReadProcFile(pid, "comm")).trimmed(); }

}  // namespace leftprocesses
