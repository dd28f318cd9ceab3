#pragma once
// The limits a process can be held to beside the machine's own memory, and what is left of
// each: the address space (ulimit -v), the data segment with every private writable mapping
// (ulimit -d, since Linux 4.7) and the memory limit of its control group. Any thread may ask.
#include <string>

namespace memory_limits {

// Bytes left under each limit; kNoLimit where there is no such limit or it cannot be read.
constexpr double kNoLimit = 1.7976931348623157e308;

struct Left {
  double address_space = kNoLimit;
  double data = kNoLimit;
  double control_group = kNoLimit;
  double Least() const;
  bool Limited() const { return Least() < kNoLimit; }
};

Left Now();

// The soft limits themselves, in bytes: the address space's and the data segment's; kNoLimit
// where there is none or it cannot be read.
double AddressSpaceLimit();
double DataLimit();

// What the memory limits of a control group and of the groups above it leave, the least of
// them: limit less use, where the file cache that can be reclaimed is not counted as use.
// proc_cgroup is the text of /proc/<pid>/cgroup, root the folder the hierarchies are mounted
// under (/sys/fs/cgroup), cgroup v1 ("memory" hierarchy) and v2 (the unified one) alike.
double ControlGroupLeft(const std::string& proc_cgroup, const std::string& root);

}  // namespace memory_limits
