#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "editor/colors/ColorMap.h"
#include "editor/plots/SpectrogramTiles.h"
#include "model/job/Spectrogram.h"

namespace {

// A colour switch stops a tile maker between tiles: once `stopped` says true, no tile more is
// made. The map below holds its weakest colour alone, so a tile of any louder cell throws:
// the first three tiles are silent, the later ones loud, and `stopped` turns true before the
// fourth.
TEST(SpectrogramTiles, TheMakerMakesNoTileOnceStopped) {
  constexpr int kTileFrames = 4;
  constexpr int kTiles = 8;
  constexpr int kMadeBeforeTheStop = 3;
  Spectrogram s;
  s.bin_count = 5;
  s.frame_count = kTiles * kTileFrames;
  s.low_level = 0.5f;
  s.high_level = 1.0f;
  s.max_level = 4.0f;
  s.data.assign(s.bin_count, std::vector<float>(s.frame_count, s.max_level));
  for (auto& row : s.data) std::fill(row.begin(), row.begin() + kMadeBeforeTheStop * kTileFrames, 0.0f);
  ColorMap map(256, {{0, 0}, {1.0, 255}}, {{0, 0}}, {{0, 0}}, false, 0.0f);
  map.colors.resize(1);  // a loud cell's colour is past the table's end: its tile throws

  int asked = 0;
  const auto stopped = [&asked] { return ++asked > kMadeBeforeTheStop; };
  std::vector<QImage> tiles;
  EXPECT_NO_THROW(tiles = MakeSpectrogramTileImages(s, map, kTileFrames, 1, stopped))
      << "a tile was made after the stop";
  EXPECT_TRUE(tiles.empty());

  // Not stopped, the same maker makes every tile: the loud ones reach the map's end.
  EXPECT_THROW(MakeSpectrogramTileImages(s, map, kTileFrames, 1, [] { return false; }), std::out_of_range);
}

}  // namespace
