#include "app/start/StartMemory.h"

#include "engine/audio/JobMemory.h"
#include "engine/audio/JobMessages.h"
#include "engine/audio/MemoryLimits.h"

namespace start_memory {

std::string Shortfall(const std::string& text, bool transcribes, int threads, bool pdf) {
  // The page engine's processes each start with the whole limit, whatever this one has used.
  if (pdf && memory_limits::AddressSpaceLimit() < kPageEngineAddressSpace)
    return NotEnoughMemoryText(text, kPageEngineAddressSpace, job_memory::AvailableBytes());
  if (transcribes && !job_memory::PipelineFits(0.0, threads)) {
    return NotEnoughMemoryText(text, job_memory::NeededBytes(0.0, threads),
                               job_memory::AvailableBytes());
  }
  return std::string();
}

}  // namespace start_memory
