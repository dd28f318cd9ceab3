// The four colour tables and the magnitude-to-index rule.
#include <gtest/gtest.h>

#include "editor/colors/ColorMap.h"
#include "model/job/Spectrogram.h"

namespace {

// The order of these calls fixes the map numbers used below: 0 rainbow, 1 blue, 2 green, 3 orange.
std::vector<ColorMap> Maps() {
  std::vector<ColorMap> maps;
  AddRainbowColorMap(maps);
  AddBlueColorMap(maps);
  AddGreenColorMap(maps);
  AddOrangeColorMap(maps);
  return maps;
}

struct Entry {
  int map;
  int index;
  uint32_t rgb;
};

TEST(ColorMapTest, EntriesOfThePredefinedMaps) {
  const std::vector<ColorMap> maps = Maps();
  // Colours are packed as red, green, blue from the high byte down. In {1, 2} green 26.96 becomes
  // 26 (0x1a) and blue 79.71 becomes 79 (0x4f); rounding would give 0x1b and 0x50.
  const Entry entries[] = {
      {0, 0, 0x00007f},   {0, 255, 0x7f0000}, {0, 64, 0x0080ff},  {0, 128, 0x7dff79},
      {1, 0, 0x00194b},   {1, 255, 0xc8ffff}, {1, 2, 0x001a4f},   // 26.96 and 79.71 truncated
      {2, 0, 0x004b00},   {2, 255, 0xffffff}, {2, 128, 0x01ff00},
      {3, 0, 0x4b0000},   {3, 255, 0xffffff}, {3, 128, 0xff0100},  // single-precision 128/255
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << "map " << e.map << " entry " << e.index);
    ASSERT_EQ(maps[e.map].colors.size(), 256u);
    EXPECT_EQ(maps[e.map].colors[e.index] & 0xffffffu, e.rgb) << std::hex << maps[e.map].colors[e.index];
    EXPECT_EQ(maps[e.map].colors[e.index] >> 24, 0u);
  }
}

TEST(ColorMapTest, AStopMetExactlyIsPassedAtThatEntry) {
  // Entry 204 lies on the blue stop at 0.8 in single precision: blue is still 0 there.
  const std::vector<ColorMap> maps = Maps();
  // Blue climbs from 0 at entry 204 to 255 at entry 255, so each entry adds 255 / 51 = 5.
  for (int map : {2, 3}) {
    EXPECT_EQ(maps[map].colors[204] & 0xff, 0u);
    EXPECT_EQ(maps[map].colors[205] & 0xff, 5u);
    EXPECT_EQ(maps[map].colors[206] & 0xff, 10u);
  }
}

TEST(ColorMapTest, RainbowChannelsReachZeroWhereTheirStopsSay) {
  // This has to be a copy, because the vector returned by Maps() is gone after the statement.
  const ColorMap rainbow = Maps()[0];
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = rainbow.colors[i];
    SCOPED_TRACE(i);
    // Comparing two conditions checks both directions: red is zero up to entry 89 and nonzero from
    // 90 on.
    EXPECT_EQ(((c >> 16) & 0xff) == 0, i <= 89);
    EXPECT_EQ(((c >> 8) & 0xff) == 0, i <= 32 || i >= 232);
    EXPECT_EQ((c & 0xff) == 0, i >= 166);
  }
}

TEST(ColorMapTest, EmptyStopListsAreRefused) {
  EXPECT_THROW(ColorMap(256, {}, {{0, 1}}, {{0, 1}}, false, 0.0f), std::out_of_range);
  // The stop lists are filled here; it is the table of one entry that is refused, with a different
  // exception type.
  EXPECT_THROW(ColorMap(1, {{0, 1}}, {{0, 1}}, {{0, 1}}, false, 0.0f), std::invalid_argument);
}

TEST(ColorMapTest, MagnitudesMapLinearlyOrLogarithmically) {
  Spectrogram s;
  s.low_level = 0.5f;
  s.high_level = 1.0f;
  s.max_level = 4.0f;
  s.min_level = 0.0f;
  const ColorMap linear = Maps()[0];
  // 0.5 falls in the middle, 127.5 cut to 127. 2.25 is halfway from 0.5 to the maximum 4.0 and
  // gives 0.75 * 255 = 191.25, so 191.
  const std::pair<float, int> linear_cases[] = {{0.0f, 0}, {0.5f, 127}, {2.25f, 191}, {4.0f, 255}};
  for (const auto& [v, index] : linear_cases) EXPECT_EQ(linear.IndexOf(v, s), index) << v;

  s.max_level = 3.0f;
  const ColorMap log_map(256, {{0, 0}, {1.0, 255}}, {{0, 0}}, {{0, 0}}, true, 1.0f);
  const std::pair<float, int> log_cases[] = {{0.5f, 75}, {0.0f, 0}, {3.0f, 255}};
  for (const auto& [v, index] : log_cases) EXPECT_EQ(log_map.IndexOf(v, s), index) << v;
}

}  // namespace
