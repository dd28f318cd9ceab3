#include "app/start/OpenFileLimit.h"

#include <dirent.h>

#include <algorithm>

namespace open_file_limit {

namespace {

// Measured as the least limit each run came through with, and given room to spare: a
// headless run holds about ten descriptors beside one for each worker thread's wake-up (it
// came through with 11-12 for one thread, 14 for four and 24 for fifteen); the platform
// decoder's helper process, under the same limit, needs about twenty of its own while it
// decodes, before the workers run (21, and 23 with fifteen threads); the PDF's web engine
// about fifty while it renders, after them (53). A window with its display, drawing, web
// engine and sound came through a song with 70 (15 threads).
constexpr int kBase = 12;
constexpr int kDecoderHelper = 24;
constexpr int kPdf = 64;
constexpr int kWindow = 112;

}  // namespace

int RunNeeds(bool window, int threads, bool pdf, bool platform_decoder) {
  int need = kBase + std::max(1, threads);
  if (platform_decoder) need = std::max(need, kDecoderHelper);
  if (pdf) need = std::max(need, kPdf);
  if (window) need = std::max(need, kWindow + std::max(1, threads));
  return need;
}

int LeastRunNeeds() { return RunNeeds(false, 1, false, false); }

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

QString ShortText(const std::string& table_text, int needed, long allowed) {
  return QString::fromStdString(table_text).arg(needed).arg(allowed);
}

}  // namespace open_file_limit
