#include "app/start/OpenFileLimit.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>

namespace open_file_limit {

namespace {

// Measured as the least limit each run came through with, and given room to spare: a headless
// run holds about ten descriptors beside one for each worker thread's wake-up (it came through
// with 25 for 15 threads); the platform
// decoder's helper process adds pipes while it decodes, before the workers run (22 with one
// thread); the PDF's web engine about fifty while it renders, after them (54). A window with
// its display, drawing, web engine and sound came through a song with 70 (15 threads).
constexpr int kBase = 16;
constexpr int kDecoderHelper = kLeastRunNeeds;
constexpr int kPdf = 64;
constexpr int kWindow = 112;

long AsLong(rlim_t value) {
  return value == RLIM_INFINITY || value > rlim_t(LONG_MAX) ? LONG_MAX : long(value);
}

}  // namespace

int RunNeeds(bool window, int threads, bool pdf) {
  int need = std::max(kDecoderHelper, kBase + std::max(1, threads));
  if (pdf) need = std::max(need, kPdf);
  if (window) need = std::max(need, kWindow + std::max(1, threads));
  return need;
}

int OpenBeyondStandardStreams() {
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return 0;
  int open = 0;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') ++open;
  }
  closedir(folder);
  // The folder's own descriptor was counted as well.
  return std::max(0, open - 1 - 3);
}

long AllowedFor(int needed) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return LONG_MAX;
  if (AsLong(limit.rlim_cur) >= needed) return AsLong(limit.rlim_cur);
  // Only up to the need: a descriptor numbered past what select() takes must stay unlikely.
  const rlimit raised{std::min(limit.rlim_max, rlim_t(needed)), limit.rlim_max};
  if (setrlimit(RLIMIT_NOFILE, &raised) != 0) return AsLong(limit.rlim_cur);
  return AsLong(raised.rlim_cur);
}

QString ShortText(const std::string& table_text, int needed, long allowed) {
  return QString::fromStdString(table_text).arg(needed).arg(allowed);
}

}  // namespace open_file_limit
