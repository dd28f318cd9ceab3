/*
 * Reads memory figures from the kernel and runs outside programs to collect their text.
 * MemoryStatusMb prefers /proc/meminfo and falls back to sysinfo, bringing both to MB before it
 * fills the caller's pointers. RunProcess blocks its caller through start, end and, if need be,
 * kill.
 */
#include "model/util/SystemStatus.h"

#include <QFile>
#include <QProcess>
#include <sys/sysinfo.h>

namespace {

// Reads MemAvailable and MemTotal (kB) from /proc/meminfo; false when either is missing.
bool ReadMemInfoKb(qint64* available_kb, qint64* total_kb) {
  QFile file(QStringLiteral("/proc/meminfo"));
  if (!file.open(QIODevice::ReadOnly)) return false;
  bool have_available = false;
  bool have_total = false;
  for (const QByteArray& line : file.readAll().split('\n')) {
    // simplified() squeezes the padding to single blanks, so the name with its colon is field 0
    // and the number field 1.
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 2) continue;
    bool ok = false;
    const qint64 value = fields[1].toLongLong(&ok);
    if (!ok) continue;
    if (fields[0] == "MemAvailable:") {
      *available_kb = value;
      have_available = true;
    } else if (fields[0] == "MemTotal:") {
      *total_kb = value;
      have_total = true;
    }
  }
  return have_available && have_total;
}

}  // namespace

bool MemoryStatusMb(int* used, int* available, int* total) {
  qint64 available_mb = 0;
  qint64 total_mb = 0;
  qint64 available_kb = 0;
  qint64 total_kb = 0;
  if (ReadMemInfoKb(&available_kb, &total_kb)) {
    available_mb = available_kb >> 10;
    total_mb = total_kb >> 10;
  } else {
    // Kernels without MemAvailable: free memory is the closest figure sysinfo gives.
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return false;
    // The counts are in units of mem_unit bytes; a unit of 0 is taken as plain bytes. Widening to
    // 64 bits comes before the multiplication, so large memories do not overflow.
    const quint64 unit = info.mem_unit ? info.mem_unit : 1;
    available_mb = static_cast<qint64>((quint64(info.freeram) * unit) >> 20);
    total_mb = static_cast<qint64>((quint64(info.totalram) * unit) >> 20);
  }
  if (available != nullptr) *available = static_cast<int>(available_mb);
  if (total != nullptr) *total = static_cast<int>(total_mb);
  // Taken from the truncated figures, so used + available equals total exactly.
  if (used != nullptr) *used = static_cast<int>(total_mb - available_mb);
  return true;
}

QString RunProcess(const QString& program, const QStringList& arguments, QString* error_text,
                   int timeout_ms) {
  QProcess process;
  process.start(program, arguments, QIODevice::ReadOnly);
  // Each wait has its own limit: at 10000 ms a call may spend 10 s on the start, 10 s on the run
  // and 1 s after the kill.
  if (!process.waitForStarted(timeout_ms)) {
    if (error_text != nullptr) error_text->clear();
    return QString();
  }
  // A program that reads standard input then meets its end instead of waiting for text that never
  // comes.
  process.closeWriteChannel();
  if (!process.waitForFinished(timeout_ms)) {
    process.kill();
    process.waitForFinished(1000);
    if (error_text != nullptr) error_text->clear();
    return QString();
  }
  const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
  const QString error = QString::fromLocal8Bit(process.readAllStandardError());
  if (error_text != nullptr) *error_text = error;
  // The exit code plays no part. When the output is empty, the result and *error_text are the same
  // text.
  return output.isEmpty() ? error : output;
}
