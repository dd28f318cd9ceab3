#pragma once
// The facts layer's body on Linux. It answers the three machine-fact classes from the
// system's own files, each read under root (the real "/" unless a test names a folder of
// its own):
// - ComputerSystem, totalphysicalmemory: MemTotal of proc/meminfo in bytes, else sysinfo()
//   (real root only), as decimal text;
// - ComputerSystemProduct, uuid: the hashed machine id (MachineIdHash.h) of etc/machine-id,
//   else var/lib/dbus/machine-id, else sys/class/dmi/id/product_uuid; the raw id never
//   leaves this class;
// - OperatingSystem, name: PRETTY_NAME of etc/os-release, else usr/lib/os-release, falling
//   back to NAME.
// A fact whose files are all missing gives an instance without that property. Any other
// class is refused. Reads only; one source per collection.
#include <QString>

#include "net/facts/FactSource.h"

class LinuxFactSource : public FactSource {
 public:
  explicit LinuxFactSource(QString root = QStringLiteral("/"));

  bool Connect() override { return true; }
  bool ExecQuery(const std::string& query, std::vector<FactInstance>& instances) override;

 private:
  QString PathOf(const char* relative) const;
  FactInstance ComputerSystem() const;
  FactInstance ComputerSystemProduct() const;
  FactInstance OperatingSystem() const;

  QString root_;
};

// The value of key in an os-release text: unquoted (single or double quotes) with its
// backslash escapes resolved; empty when the key is absent.
QString OsReleaseValue(const QString& text, const QString& key);
