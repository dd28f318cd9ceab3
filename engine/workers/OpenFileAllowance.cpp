#include "engine/workers/OpenFileAllowance.h"

#include <sys/resource.h>

#include <algorithm>
#include <climits>

namespace {

long AsLong(rlim_t value) {
  return value == RLIM_INFINITY || value > rlim_t(LONG_MAX) ? LONG_MAX : long(value);
}

}  // namespace

long OpenFilesAllowedFor(int needed) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return LONG_MAX;
  if (AsLong(limit.rlim_cur) >= needed) return AsLong(limit.rlim_cur);
  // Only up to the need: a descriptor numbered past what select() takes must stay unlikely.
  const rlimit raised{std::min(limit.rlim_max, rlim_t(needed)), limit.rlim_max};
  if (setrlimit(RLIMIT_NOFILE, &raised) != 0) return AsLong(limit.rlim_cur);
  return AsLong(raised.rlim_cur);
}
