/*
 * Compares the process's soft file-size limit with kPageEngineFileBytes; a limit that cannot be
 * read counts as enough.
 */
#include "app/outputs/PageEngineFileLimit.h"

#include <sys/resource.h>

bool FileSizeLimitAllowsThePageEngine() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return true;
  return limit.rlim_cur == RLIM_INFINITY || std::uint64_t(limit.rlim_cur) >= kPageEngineFileBytes;
}
