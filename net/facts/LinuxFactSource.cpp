#include "net/facts/LinuxFactSource.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include "net/facts/MachineIdHash.h"

#ifdef Q_OS_LINUX
#include <sys/sysinfo.h>
#endif

namespace {

// Small system files only: a bounded read, so a strange file cannot take the memory.
QString ReadSmallFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.read(64 * 1024));
}

const std::u16string kTotalMemory = u"totalphysicalmemory";
const std::u16string kUuid = u"uuid";
const std::u16string kName = u"name";

FactValue TextValue(const QString& text) { return FactValue::Text(text.toStdU16String()); }

}  // namespace

LinuxFactSource::LinuxFactSource(QString root) : root_(std::move(root)) {}

QString LinuxFactSource::PathOf(const char* relative) const {
  return QDir(root_).filePath(QString::fromLatin1(relative));
}

bool LinuxFactSource::ExecQuery(const std::string& query, std::vector<FactInstance>& instances) {
  instances.clear();
  if (query == "Select * from Win32_ComputerSystem") {
    instances.push_back(ComputerSystem());
  } else if (query == "Select * from Win32_ComputerSystemProduct") {
    instances.push_back(ComputerSystemProduct());
  } else if (query == "Select * from Win32_OperatingSystem") {
    instances.push_back(OperatingSystem());
  } else {
    return false;
  }
  return true;
}

FactInstance LinuxFactSource::ComputerSystem() const {
  FactInstance instance;
  static const QRegularExpression mem_total(QStringLiteral("^MemTotal:\\s*(\\d+)\\s*kB"),
                                            QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = mem_total.match(ReadSmallFile(PathOf("proc/meminfo")));
  bool ok = false;
  const qulonglong kib = match.hasMatch() ? match.captured(1).toULongLong(&ok) : 0;
  if (ok && kib > 0 && kib < (qulonglong(1) << 53)) {
    instance.properties[kTotalMemory] = TextValue(QString::number(kib * 1024));
    return instance;
  }
#ifdef Q_OS_LINUX
  struct sysinfo info {};
  if (QDir(root_) == QDir::root() && sysinfo(&info) == 0 && info.totalram > 0) {
    const unsigned long long bytes =
        static_cast<unsigned long long>(info.totalram) * static_cast<unsigned long long>(info.mem_unit);
    instance.properties[kTotalMemory] = TextValue(QString::number(bytes));
  }
#endif
  return instance;
}

FactInstance LinuxFactSource::ComputerSystemProduct() const {
  FactInstance instance;
  for (const char* file : {"etc/machine-id", "var/lib/dbus/machine-id", "sys/class/dmi/id/product_uuid"}) {
    RawMachineId raw{};
    if (ParseRawMachineId(ReadSmallFile(PathOf(file)).toStdString(), &raw)) {
      instance.properties[kUuid] = FactValue::Text(QString::fromStdString(HashedMachineId(raw)).toStdU16String());
      raw.fill(0);
      break;
    }
  }
  return instance;
}

FactInstance LinuxFactSource::OperatingSystem() const {
  FactInstance instance;
  for (const char* file : {"etc/os-release", "usr/lib/os-release"}) {
    QFile probe(PathOf(file));
    if (!probe.exists()) continue;
    const QString text = ReadSmallFile(PathOf(file));
    QString name = OsReleaseValue(text, QStringLiteral("PRETTY_NAME"));
    if (name.isEmpty()) name = OsReleaseValue(text, QStringLiteral("NAME"));
    if (!name.isEmpty()) instance.properties[kName] = TextValue(name);
    break;
  }
  return instance;
}

QString OsReleaseValue(const QString& text, const QString& key) {
  const QString prefix = key + QLatin1Char('=');
  for (const QString& raw_line : text.split(QLatin1Char('\n'))) {
    const QString line = raw_line.trimmed();
    if (!line.startsWith(prefix)) continue;
    QString value = line.mid(prefix.size());
    QChar quote;
    if (!value.isEmpty() && (value[0] == QLatin1Char('"') || value[0] == QLatin1Char('\''))) {
      quote = value[0];
      value = value.mid(1);
    }
    QString result;
    for (int i = 0; i < value.size(); ++i) {
      const QChar c = value[i];
      if (!quote.isNull() && c == quote) break;
      if (c == QLatin1Char('\\') && quote != QLatin1Char('\'') && i + 1 < value.size()) {
        result += value[++i];
        continue;
      }
      result += c;
    }
    return result;
  }
  return QString();
}
