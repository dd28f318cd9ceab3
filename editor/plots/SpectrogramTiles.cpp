/*
 * Splits the frames into runs, colours each run into an image on the calling thread or a pool, and
 * returns the images in frame order. The result vector has its full size before work starts and
 * each task writes only its own slot, so tiles may finish in any order.
 */
#include "editor/plots/SpectrogramTiles.h"

#include <QTransform>
#include <algorithm>
#include <cstdint>
#include <new>

#include "editor/colors/ColorMap.h"
#include "engine/workers/RunMultithread.h"
#include "model/job/Spectrogram.h"

namespace {

QImage MakeTile(const Spectrogram& spectrogram, const ColorMap& map, int first_frame, int frame_count) {
  const int bins = spectrogram.bin_count;
  std::vector<uint32_t> buffer;
  buffer.reserve(static_cast<size_t>(bins) * frame_count);
  const bool has_data = static_cast<int>(spectrogram.data.size()) >= bins;
  for (int f = first_frame; f < first_frame + frame_count; ++f) {
    for (int b = 0; b < bins; ++b) {
      // A record shorter than its bin count has no row b to look at.
      float v = 0.0f;
      if (has_data) {
        const std::vector<float>& row = spectrogram.data[b];
        if (f < static_cast<int>(row.size())) v = row[f];
      }
      buffer.push_back(map.ColorOf(v, spectrogram));
    }
  }
  // One row per frame, bin 0 on the left; a quarter turn counter-clockwise puts the frames
  // into columns left to right and bin 0 into the bottom row.
  const QImage image(reinterpret_cast<const uchar*>(buffer.data()), bins, frame_count, bins * 4,
                     QImage::Format_RGB32);
  // The untransformed image only borrows buffer, which dies on return; the turned copy owns its
  // pixels.
  QImage turned = image.transformed(QTransform().rotate(270), Qt::FastTransformation);
  if (turned.isNull()) throw std::bad_alloc();
  return turned;
}

}  // namespace

int SpectrogramTileFrames(double max_pixels_per_cell) {
  // At 4 pixels per cell this gives 2047 frames, 8188 pixels; above 8190 the floor of one frame
  // applies.
  return std::max(1, static_cast<int>(8190.0 / max_pixels_per_cell));
}

std::vector<QImage> MakeSpectrogramTileImages(const Spectrogram& spectrogram, const ColorMap& map,
                                              int tile_frames, int thread_count,
                                              const std::function<bool()>& stopped) {
  tile_frames = std::max(1, tile_frames);
  const int frames = spectrogram.frame_count;
  // Rounded up: 2500 frames in tiles of 1000 make 3 tiles, the last holding 500.
  const int tile_count = frames > 0 ? (frames + tile_frames - 1) / tile_frames : 0;
  std::vector<QImage> tiles(tile_count);
  auto make = [&](int tile, int) {
    if (stopped && stopped()) return;
    const int first = tile * tile_frames;
    tiles[tile] = MakeTile(spectrogram, map, first, std::min(tile_frames, frames - first));
  };
  if (thread_count <= 1 || tile_count <= 1) {
    for (int tile = 0; tile < tile_count; ++tile) make(tile, 0);
  } else {
    bool out_of_memory = false;
    RunMultithread pool(tile_count, std::min(thread_count, tile_count), make);
    // Connected before Run, since workers report exhausted memory by signal; the exception is then
    // raised again on the calling thread.
    QObject::connect(&pool, &RunMultithread::OutOfMemory, [&out_of_memory] { out_of_memory = true; });
    pool.Run();
    if (out_of_memory) throw std::bad_alloc();
  }
  // Tiles skipped after a stop are null images, so the whole set is dropped.
  if (stopped && stopped()) return {};
  return tiles;
}
