#include "app/start/StartMemory.h"

#include <algorithm>

#include "engine/audio/JobMemory.h"
#include "engine/audio/JobMessages.h"
#include "engine/audio/MemoryLimits.h"

namespace start_memory {

std::string Shortfall(const std::string& text, const StartSong& song, int threads, bool pdf) {
  // The page engine's processes each start with the whole limit, whatever this one has used.
  if (pdf && memory_limits::AddressSpaceLimit() < kPageEngineAddressSpace)
    return NotEnoughMemoryText(text, kPageEngineAddressSpace, job_memory::AvailableBytes());
  if (!song.opened || job_memory::PipelineFits(0.0, threads)) return std::string();
  const double needed =
      job_memory::NeededBytes(std::max(0.0, song.seconds), threads) + song.held_bytes + kStartBytes;
  return NotEnoughMemoryText(text, needed, job_memory::AvailableBytes());
}

}  // namespace start_memory
