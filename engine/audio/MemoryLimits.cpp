#include "engine/audio/MemoryLimits.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace memory_limits {

namespace {

constexpr double kKib = 1024.0;
// cgroup v1 writes its "no limit" as the largest page count in bytes, near 2^63.
constexpr double kNoGroupLimit = 4.6e18;

// A soft limit of getrlimit's, or kNoLimit.
double Limit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoLimit;
  return double(limit.rlim_cur);
}

// A "Name:   123 kB" line of /proc/self/status, in bytes; -1 when missing.
double StatusBytes(const std::string& status, const std::string& name) {
  const std::size_t at = status.find("\n" + name + ":");
  if (at == std::string::npos) return -1;
  std::istringstream line(status.substr(at + name.size() + 2));
  double kib = -1;
  line >> kib;
  return line ? kib * kKib : -1;
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return file ? text.str() : std::string();
}

// A file holding one number of bytes; kNoLimit for "max", a missing file or anything else.
double ReadBytes(const std::string& path) {
  std::istringstream text(ReadText(path));
  double bytes = -1;
  text >> bytes;
  return text && bytes >= 0 && bytes < kNoGroupLimit ? bytes : kNoLimit;
}

// A key of memory.stat, or 0.
double StatBytes(const std::string& path, const std::string& key) {
  std::istringstream stat(ReadText(path));
  std::string name;
  double bytes = 0;
  while (stat >> name >> bytes)
    if (name == key) return bytes;
  return 0;
}

struct Hierarchy {
  std::string mount;  // the hierarchy's folder under the root
  const char* limit;
  const char* usage;
  const char* reclaimable;  // the memory.stat key of the inactive file cache
};
const Hierarchy kUnified{"", "memory.max", "memory.current", "inactive_file"};
const Hierarchy kMemoryV1{"/memory", "memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file"};

// The group at path and each one above it up to the mount point. Within a cgroup namespace,
// or a container given its own group as the mount point, the path named does not exist
// there: the mount point itself is then the process's group, and is read too.
double LeftAlong(const Hierarchy& hierarchy, const std::string& root, std::string path) {
  double least = kNoLimit;
  while (true) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    const std::string folder = root + hierarchy.mount + path + "/";
    const double limit = ReadBytes(folder + hierarchy.limit);
    const double usage = ReadBytes(folder + hierarchy.usage);
    if (limit < kNoLimit && usage < kNoLimit) {
      const double used = std::max(0.0, usage - StatBytes(folder + "memory.stat", hierarchy.reclaimable));
      least = std::min(least, std::max(0.0, limit - used));
    }
    if (path.empty()) return least;
    path.erase(path.rfind('/'));
  }
}

}  // namespace

double Left::Least() const { return std::min({address_space, data, control_group}); }

double ControlGroupLeft(const std::string& proc_cgroup, const std::string& root) {
  double least = kNoLimit;
  std::istringstream lines(proc_cgroup);
  std::string line;
  while (std::getline(lines, line)) {
    // hierarchy-id:controllers:path
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    const std::string path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    if (line.compare(0, first, "0") == 0 && controllers == ",,") {
      least = std::min(least, LeftAlong(kUnified, root, path));
    } else if (controllers.find(",memory,") != std::string::npos) {
      least = std::min(least, LeftAlong(kMemoryV1, root, path));
    }
  }
  return least;
}

Left Now() {
  Left left;
  const double address_space = AddressSpaceLimit();
  const double data = DataLimit();
  if (address_space < kNoLimit || data < kNoLimit) {
    const std::string status = ReadText("/proc/self/status");
    // What is mapped already: all of it for the address space, the private writable part
    // (VmData) for the data limit. Unreadable, the limit itself is all that is known.
    if (address_space < kNoLimit)
      left.address_space = std::max(0.0, address_space - std::max(0.0, StatusBytes(status, "VmSize")));
    if (data < kNoLimit) left.data = std::max(0.0, data - std::max(0.0, StatusBytes(status, "VmData")));
  }
  left.control_group = ControlGroupLeft(ReadText("/proc/self/cgroup"), "/sys/fs/cgroup");
  return left;
}

double AddressSpaceLimit() { return Limit(RLIMIT_AS); }

double DataLimit() { return Limit(RLIMIT_DATA); }

}  // namespace memory_limits
