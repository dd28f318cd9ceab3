#pragma once
// The page engine that lays a score out as a PDF keeps its shared memory in files, which the
// file-size limit (ulimit -f) bounds like any file: the smallest score takes regions of up to
// 512 KiB. Below that no PDF can be made, and where its 64 KiB regions are refused the page
// waits without a word until the render's time limit.
#include <cstdint>

constexpr std::uint64_t kPageEngineFileBytes = 512 * 1024;

// True when this process's file-size limit (which the page engine's processes inherit) is
// none or at least kPageEngineFileBytes.
bool FileSizeLimitAllowsThePageEngine();
