#pragma once
// Facts about the machine that go with the web-service messages and the start-up log line:
// the operating system, the computer's product UUID and its total memory in bytes. On Linux
// they come from /etc/os-release, /sys/class/dmi/id/product_uuid and sysinfo(). Collect runs
// once on the main thread at start-up; a fact that cannot be read stays empty.
#include <string>

class SystemInfo {
 public:
  void Collect();

  std::string os_;
  std::string csproduct_uuid_;
  std::string totalphysicalmemory_;

 private:
  bool collected_ = false;
};
