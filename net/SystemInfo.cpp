#include "net/SystemInfo.h"

#include <QFile>
#include <QString>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <sys/sysinfo.h>
#endif

namespace {

QString ReadFirstLine(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  return QString::fromUtf8(file.readLine()).trimmed();
}

// PRETTY_NAME of os-release, unquoted; "LINUX" when the file says nothing.
QString OperatingSystem() {
  QFile file(QStringLiteral("/etc/os-release"));
  if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    while (!file.atEnd()) {
      const QString line = QString::fromUtf8(file.readLine()).trimmed();
      if (!line.startsWith(QLatin1String("PRETTY_NAME="))) continue;
      QString value = line.mid(12);
      if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
        value = value.mid(1, value.size() - 2);
      }
      if (!value.isEmpty()) return value;
    }
  }
  return QStringLiteral("LINUX");
}

}  // namespace

void SystemInfo::Collect() {
  if (collected_) return;
  collected_ = true;
  os_ = OperatingSystem().toStdString();
  // Readable only by root on most systems; then it stays empty.
  csproduct_uuid_ = ReadFirstLine(QStringLiteral("/sys/class/dmi/id/product_uuid")).toStdString();
#ifdef Q_OS_LINUX
  struct sysinfo info {};
  if (sysinfo(&info) == 0) {
    const unsigned long long bytes =
        static_cast<unsigned long long>(info.totalram) * static_cast<unsigned long long>(info.mem_unit);
    totalphysicalmemory_ = std::to_string(bytes);
  }
#endif
}
