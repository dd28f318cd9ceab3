/*
 * Hands finished tiles from the processing thread to the GUI thread through a list keyed by
 * spectrogram address. Prepare adds an entry, Take removes it, and Drop clears one that was not
 * taken. The lock covers only the shared fields, so neither thread waits while images are made.
 */
#include "window/main/PreparedTiles.h"

#include <algorithm>
#include <new>

#include "editor/plots/SpectrogramTiles.h"

void PreparedTiles::SetColorMap(const ColorMap* map) {
  std::shared_ptr<const ColorMap> copy = map ? std::make_shared<const ColorMap>(*map) : nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  map_ = map;
  map_copy_ = std::move(copy);
}

void PreparedTiles::Prepare(const Spectrogram* spectrogram, int thread_count) {
  const ColorMap* map = nullptr;
  std::shared_ptr<const ColorMap> copy;
  {
    // Pointer and copy are read under one lock, so both belong to the same choice; the shared copy
    // survives a later SetColorMap.
    std::lock_guard<std::mutex> lock(mutex_);
    map = map_;
    copy = map_copy_;
  }
  if (!spectrogram || !copy) return;
  Made made{spectrogram, map, {}};
  try {
    made.tiles = MakeSpectrogramTileImages(*spectrogram, *copy, tile_frames_, thread_count);
  } catch (const std::bad_alloc&) {
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // A spectrogram announced again (recomputed in place) replaces its earlier tiles.
  made_.erase(std::remove_if(made_.begin(), made_.end(),
                             [spectrogram](const Made& m) { return m.spectrogram == spectrogram; }),
              made_.end());
  made_.push_back(std::move(made));
}

bool PreparedTiles::Take(const Spectrogram* spectrogram, const ColorMap* map, std::vector<QImage>& tiles) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = made_.begin(); it != made_.end(); ++it) {
    if (it->spectrogram != spectrogram) continue;
    // Addresses are compared, not colours: tiles made in map A but asked for in map B give false,
    // and are discarded with the caller's vector untouched.
    const bool fits = it->map == map;
    if (fits) tiles = std::move(it->tiles);
    made_.erase(it);
    return fits;
  }
  return false;
}

void PreparedTiles::Drop(const Spectrogram* spectrogram) {
  std::lock_guard<std::mutex> lock(mutex_);
  made_.erase(std::remove_if(made_.begin(), made_.end(),
                             [spectrogram](const Made& m) { return m.spectrogram == spectrogram; }),
              made_.end());
}
