#pragma once
// One log-frequency magnitude image over the 88 piano keys: the axes, the [bin][frame]
// matrix, the filter settings that made it and its level statistics for display. A plain
// record copied by value; it never filters audio. Each bin's row is a vector of its own so
// that workers may fill different rows at once without locking.
#include <QString>
#include <cstdint>
#include <vector>

struct Spectrogram {
  Spectrogram() = default;

  // Lays out the time axis from start to stop (seconds) in steps of time_step, the frequency
  // axis at bins_per_key, and a zeroed matrix. Set q, time_step and passes first.
  void Init(double start, double stop, double bins_per_key);
  // Frequency axis: bin trunc(b / 2) is A0 and, when 87 * b is whole, bin trunc(b / 2) + 87 * b
  // is C8; round(88 * b) bins.
  void SetFrequencyAxis(double bins_per_key);
  // Minimum, maximum and the low/high percentiles (of every second bin and frame).
  void ComputeLevels();
  // Empties axes and matrix and forgets levels and gain; settings, counts and name stay.
  void Clear();
  // Display mapping: magnitudes above low_level are squeezed linearly from
  // [low_level, max_level] into [low_level, high_level].
  float CompressLevel(float x) const;
  // Multiplies every magnitude (and the levels, when known) by factor; gain records it.
  void Scale(double factor);

  double q = 1.0;                // Q of the resonators (the Q-map: its base Q)
  double bins_per_key = 0;       // bins per semitone, not necessarily whole
  double bins_per_octave = 1.0;  // of the laid-out axis
  double time_step = 1.0;        // seconds between frames
  int32_t passes = 1;            // resonator passes in cascade
  std::vector<double> frequencies;     // Hz per bin, ascending
  std::vector<double> times;           // seconds per frame, ascending
  std::vector<std::vector<float>> data;  // [bin][frame]
  int32_t bin_count = 0;
  int32_t frame_count = 0;
  double a0_position = 0;  // centre of the A0 bin as a fraction of bin_count
  double c8_position = 0;  // centre of the C8 bin as a fraction of bin_count
  std::vector<double> harmonic_offsets;  // bins from a fundamental to harmonic 1..20
  float min_level = 0;
  float max_level = 0;
  float low_level = 0;
  float high_level = 0;
  float low_percentile = 0;   // percent
  float high_percentile = 0;  // percent
  bool levels_known = false;
  double gain = 1.0;  // product of every Scale factor since the last Clear
  double start_time = 0;
  double stop_time = 0;
  QString name;
};
