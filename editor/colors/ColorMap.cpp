/*
 * Builds colour tables by interpolating between stops, separately for red, green and blue, and
 * maps spectrogram levels to table entries. The constructor walks the table upwards once, with one
 * segment index per channel. IndexOf then picks an entry on a linear or a logarithmic scale, and
 * the Add functions append ready-made linear maps to a list.
 */
#include "editor/colors/ColorMap.h"

#include <cmath>
#include <stdexcept>

#include "model/job/Spectrogram.h"

namespace {

// One channel's value at table position p, advancing its segment index by at most one stop.
uint32_t ChannelValue(const std::vector<ColorStop>& stops, size_t& k, double p) {
  const size_t n = stops.size();
  // k carries over between calls, so p must rise from call to call and stops must lie at least one
  // table step apart, or the index falls behind.
  if (k + 1 < n && stops.at(k + 1).position <= p) ++k;
  const ColorStop& s = stops.at(k);
  // From the last stop on, the value stays constant: the rainbow's blue ends at 0.65 and is 0 for
  // the rest of the table.
  if (k + 1 >= n) return s.value;
  const ColorStop& next = stops.at(k + 1);
  const double t = (p - s.position) / (next.position - s.position);
  // The fraction is cut off. Rainbow red at entry 100: p = 100/255 = 0.392, t = 0.042/0.31 =
  // 0.136, 255 * t = 34.7, stored as 34.
  return static_cast<uint32_t>(s.value * (1.0 - t) + next.value * t);
}

}  // namespace

ColorMap::ColorMap(int count_in, const std::vector<ColorStop>& red,
                   const std::vector<ColorStop>& green, const std::vector<ColorStop>& blue,
                   bool log_scale_in, float log_offset_in)
    : count(count_in), log_scale(log_scale_in), log_offset(log_offset_in) {
  if (red.empty() || green.empty() || blue.empty()) throw std::out_of_range("empty colour stop list");
  // Indices are stored in one byte when drawing, so a map has at most 256 entries.
  if (count < 2 || count > 256) throw std::invalid_argument("colour map count must be 2..256");
  colors.reserve(count);
  size_t kr = 0, kg = 0, kb = 0;
  for (int i = 0; i < count; ++i) {
    // Single precision on purpose: entries on a stop depend on the rounding of i / (n - 1).
    const double p = static_cast<double>(static_cast<float>(i) / static_cast<float>(count - 1));
    uint32_t rgb = ChannelValue(red, kr, p);
    // Packs the channels as 0xRRGGBB; a stop value above 255 would spill into the channel to its
    // left. The rainbow's first entry is 0x00007F, its last 0x7F0000.
    rgb = (rgb << 8) + ChannelValue(green, kg, p);
    rgb = (rgb << 8) + ChannelValue(blue, kb, p);
    colors.push_back(rgb);
  }
}

uint8_t ColorMap::IndexOf(float v, const Spectrogram& s) const {
  const float top = static_cast<float>(count - 1);
  if (!log_scale) {
    const float c = s.CompressLevel(v);
    // Cut off rather than rounded: with 256 entries, a ratio of 0.5 gives 127.5 and so entry 127.
    const float index = top * (c / s.high_level);
    // Guard against levels that would make the quotient meaningless (a silent spectrogram).
    if (!(index > 0.0f)) return 0;
    return static_cast<uint8_t>(static_cast<int>(std::min(index, top)));
  }
  const float low = std::log(log_offset + s.min_level);
  const float high = std::log(log_offset + s.max_level);
  const float r = (std::log(log_offset + v) - low) / (high - low);
  // Rounded to the nearest entry, unlike the linear branch: r = 0.5 with 256 entries gives 127.5 +
  // 0.5, entry 128. At max_level the sum is 255.5, which the cap below brings back to 255.
  const double index = static_cast<double>(r * top) + 0.5;
  // Written as a negation so that NaN also lands on entry 0, as when v, min_level and max_level
  // are equal and r is 0/0.
  if (!(index > 0.0)) return 0;
  return static_cast<uint8_t>(static_cast<int>(std::min(index, static_cast<double>(top))));
}

void AddRainbowColorMap(std::vector<ColorMap>& maps) {
  maps.push_back(ColorMap(256, {{0, 0}, {0.35, 0}, {0.66, 255}, {0.89, 255}, {1.0, 127}},
                          {{0, 0}, {0.125, 0}, {0.375, 255}, {0.64, 255}, {0.91, 0}},
                          {{0, 127}, {0.11, 255}, {0.34, 255}, {0.65, 0}}, false, 0.0f));
}

// Runs from 0x00194B to 0xC8FFFF; red stays 0 up to position 0.6.
void AddBlueColorMap(std::vector<ColorMap>& maps) {
  maps.push_back(ColorMap(256, {{0, 0}, {0.6, 0}, {1.0, 200}}, {{0, 25}, {0.3, 100}, {1.0, 255}},
                          {{0, 75}, {0.3, 255}, {1.0, 255}}, false, 0.0f));
}

void AddGreenColorMap(std::vector<ColorMap>& maps) {
  maps.push_back(ColorMap(256, {{0, 0}, {0.5, 0}, {1.0, 255}}, {{0, 75}, {0.5, 255}, {1.0, 255}},
                          {{0, 0}, {0.8, 0}, {1.0, 255}}, false, 0.0f));
}

// The green map with its red and green stops exchanged; both end in white.
void AddOrangeColorMap(std::vector<ColorMap>& maps) {
  maps.push_back(ColorMap(256, {{0, 75}, {0.5, 255}, {1.0, 255}}, {{0, 0}, {0.5, 0}, {1.0, 255}},
                          {{0, 0}, {0.8, 0}, {1.0, 255}}, false, 0.0f));
}
