#pragma once
// Colour tables for drawing spectrograms: `count` packed 0x00RRGGBB colours built once from
// three piecewise-linear channel curves, and the rule that turns a magnitude into a table
// index. Plain values; built and read on the GUI thread, constant once built.
#include <cstdint>
#include <vector>

struct Spectrogram;

// One point of a channel curve: a place along the table (0 first entry, 1 last) and a value.
struct ColorStop {
  double position = 0.0;
  uint8_t value = 0;
};

struct ColorMap {
  // Fills `colors` from the three stop lists (each starting at 0, rising, at least one entry
  // step apart). Throws std::out_of_range for an empty list, std::invalid_argument for a count
  // below 2 or above 256.
  ColorMap(int count, const std::vector<ColorStop>& red, const std::vector<ColorStop>& green,
           const std::vector<ColorStop>& blue, bool log_scale, float log_offset);

  // Table index of a magnitude of `spectrogram` (its level statistics must be known).
  uint8_t IndexOf(float magnitude, const Spectrogram& spectrogram) const;
  // The colour of a magnitude, as a 32-bit RGB pixel.
  uint32_t ColorOf(float magnitude, const Spectrogram& spectrogram) const {
    return colors.at(IndexOf(magnitude, spectrogram));
  }

  int count = 0;  // entries (also called size)
  std::vector<uint32_t> colors;  // 0x00RRGGBB, entry 0 for the weakest magnitude
  bool log_scale = false;
  float log_offset = 0.0f;
};

// The four maps the window offers, in its order: rainbow, blue, green, orange. Each appends
// one 256-entry linear map.
void AddRainbowColorMap(std::vector<ColorMap>& maps);
void AddBlueColorMap(std::vector<ColorMap>& maps);
void AddGreenColorMap(std::vector<ColorMap>& maps);
void AddOrangeColorMap(std::vector<ColorMap>& maps);
