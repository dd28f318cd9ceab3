#include "app/start/StartMemory.h"

#include <algorithm>

#include "engine/audio/JobMemory.h"
#include "engine/audio/JobMessages.h"
#include "engine/audio/MemoryLimits.h"

namespace start_memory {

std::string Shortfall(const std::string& text, const StartSong& song, int least_threads,
                      int threads, bool pdf) {
  // The page engine's processes each start with the whole limit, whatever this one has used.
  if (pdf && memory_limits::AddressSpaceLimit() < kPageEngineAddressSpace)
    return NotEnoughMemoryText(text, kPageEngineAddressSpace, job_memory::AvailableBytes());
  if (!song.opened || job_memory::PipelineFits(0.0, least_threads)) return std::string();
  const int named = std::max(least_threads, threads);
  // The decoder decodes the whole file, and the section is cut from its samples in place.
  // A project's check counts its song's need and the samples it will hold.
  const double song_bytes =
      song.whole_seconds < 0 ? job_memory::NeededBytes(std::max(0.0, song.seconds), named)
      : song.stored_audio
          ? job_memory::NeededBytes(song.seconds, named) +
                job_memory::HeldSamplesBytes(song.whole_seconds, song.sample_rate, song.channels)
          : job_memory::DecodedSongNeededBytes(song.whole_seconds, song.seconds, song.sample_rate,
                                               song.channels, named);
  return NotEnoughMemoryText(text, song_bytes + kStartBytes, job_memory::AvailableBytes());
}

}  // namespace start_memory
