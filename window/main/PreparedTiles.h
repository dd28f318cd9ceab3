#pragma once
// The tiles of each spectrogram the pipeline announces for showing, made on the processing
// thread before its report is queued to the window, for the window to take when the report
// arrives: a long song's tiles take a second or more, and made on the GUI thread they would
// hold its events as long. They are made in the colour map chosen at that moment; a pair the
// window does not take is dropped once its report has been handled.
#include <QImage>
#include <memory>
#include <mutex>
#include <vector>

#include "editor/colors/ColorMap.h"

struct Spectrogram;

class PreparedTiles {
 public:
  // `tile_frames` as the display cuts its tiles (DisplayManager::TileFrames).
  explicit PreparedTiles(int tile_frames) : tile_frames_(tile_frames) {}

  // GUI thread: the map (alive while the window is) that tiles are made in from now on.
  void SetColorMap(const ColorMap* map);
  // Processing thread, while nobody writes the spectrogram: makes its tiles with up to
  // thread_count threads. Without memory for them none are kept (the window then makes them
  // itself, and says so when that fails too).
  void Prepare(const Spectrogram* spectrogram, int thread_count);
  // GUI thread: moves out the tiles made of this spectrogram in this map; false when none.
  bool Take(const Spectrogram* spectrogram, const ColorMap* map, std::vector<QImage>& tiles);
  // GUI thread, once the report of the spectrogram has been handled: every report follows
  // its tiles, so none stay behind.
  void Drop(const Spectrogram* spectrogram);

 private:
  struct Made {
    const Spectrogram* spectrogram = nullptr;
    const ColorMap* map = nullptr;
    std::vector<QImage> tiles;
  };

  const int tile_frames_;
  std::mutex mutex_;  // guards every member below
  const ColorMap* map_ = nullptr;
  std::shared_ptr<const ColorMap> map_copy_;  // read by the processing thread outside the lock
  std::vector<Made> made_;
};
