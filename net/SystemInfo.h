#pragma once
// Facts about the machine and the build that go with the web-service messages and into the
// start-up diagnostics line: the operating-system family word, the CPU architecture the
// program was built for, the machine's identifier (hashed, never raw), the total memory in
// bytes as decimal text and the operating system's name with the family suffix. Three of
// them come from the facts layer's queries (FactSource; LinuxFactSource by default). They
// are gathered at most once per object and only read afterwards; a fact that cannot be read
// stays empty. Main thread only, no lock.
#include <QObject>
#include <memory>
#include <string>

#include "net/facts/FactSource.h"

class SystemInfo : public QObject {
  Q_OBJECT

 public:
  // The family word this build reports: os_ after collection, and behind "|||" in os_name_.
  static const char* const kOsFamily;

  SystemInfo();
  explicit SystemInfo(std::unique_ptr<FactSource> source);
  ~SystemInfo() override;

  // Gathers the facts unless they are gathered already. Reports nothing; an exception (out of
  // memory) leaves both flags clear so that the next call gathers again.
  void Collect();
  // Collect once, for the callers that only need the facts to be there.
  void EnsureCollected();

  std::string os_;
  std::string cpu_architecture_;
  std::string csproduct_uuid_;
  std::string totalphysicalmemory_;
  std::string os_name_;
  bool collected_ = false;
  bool ensured_ = false;

 private:
  // Runs the three machine-fact queries through the facts layer.
  void QueryWmi();

  std::unique_ptr<FactSource> source_;
};
