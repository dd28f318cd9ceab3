#include "net/SystemInfo.h"

#include <QSysInfo>
#include <vector>

#include "net/facts/FactQueryRunner.h"
#include "net/facts/LinuxFactSource.h"
#include "net/facts/WmiQuery.h"

#ifdef Q_OS_WIN
const char* const SystemInfo::kOsFamily = "WINDOWS";
#else
const char* const SystemInfo::kOsFamily = "LINUX";
#endif

SystemInfo::SystemInfo() : SystemInfo(std::make_unique<LinuxFactSource>()) {}

SystemInfo::SystemInfo(std::unique_ptr<FactSource> source) : source_(std::move(source)) {}

SystemInfo::~SystemInfo() = default;

void SystemInfo::Collect() {
  if (collected_) return;
  cpu_architecture_ = QSysInfo::buildCpuArchitecture().toStdString();
  QueryWmi();
  os_ = kOsFamily;
  collected_ = true;
}

void SystemInfo::EnsureCollected() {
  if (ensured_) return;
  Collect();
  ensured_ = true;
}

void SystemInfo::QueryWmi() {
  if (!source_) return;
  std::vector<WmiQuery> queries;
  queries.emplace_back("ComputerSystem",
                       std::vector<WmiProperty>{MakeWmiProperty(&totalphysicalmemory_, u"totalphysicalmemory")});
  queries.emplace_back("ComputerSystemProduct",
                       std::vector<WmiProperty>{MakeWmiProperty(&csproduct_uuid_, u"uuid")});
  queries.emplace_back("OperatingSystem", std::vector<WmiProperty>{MakeWmiProperty(&os_name_, u"name")});
  RunFactQueries(*source_, queries, os_name_, std::string("|||") + kOsFamily);
}
