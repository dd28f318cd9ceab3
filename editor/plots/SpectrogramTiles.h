#pragma once
// A spectrogram cut into colour-mapped tile images at one pixel per frame and bin: frames in
// columns left to right, bin 0 in the bottom row. Pixel work on plain records only, so any
// thread may make them while nobody writes the spectrogram; the plots turn them into pixmaps
// on the GUI thread. A long song's tiles take a second or more on one thread.
#include <QImage>
#include <functional>
#include <vector>

struct ColorMap;
struct Spectrogram;

// Frames in one tile: at the largest zoom a tile is at most 8190 px wide, within what raster
// engines handle.
int SpectrogramTileFrames(double max_pixels_per_cell);

// The tiles in order, made by up to thread_count threads (the calling thread when none can be
// had). Throws std::bad_alloc when memory runs out; nothing is kept then. `stopped`, when
// given, is asked before each tile from any of those threads: once it says true no more
// tiles are made and none are returned.
std::vector<QImage> MakeSpectrogramTileImages(const Spectrogram& spectrogram, const ColorMap& map,
                                              int tile_frames, int thread_count = 1,
                                              const std::function<bool()>& stopped = nullptr);
