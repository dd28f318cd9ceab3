#pragma once
// The content of a project file of versions 1 to 5 (a fixed stream of big-endian integers in
// scaled units), read and checked whole before any of it reaches a job. Plain values; the
// reader is stateless and runs on any thread.
#include <cstdint>
#include <vector>

#include <QString>

#include "model/beats/Beat.h"
#include "model/notes/Note.h"

// One stored spectrogram, in the job's units. Its sizes agree with its axes and its bytes.
struct EarlySpectrogram {
  double start_time = 0.0;  // seconds
  double stop_time = 0.0;   // seconds
  double time_step = 0.0;   // seconds
  double bins_per_key = 0.0;
  float min_level = 0.0f;
  float max_level = 0.0f;
  std::vector<uint8_t> bytes;  // bins x frames, bin by bin
  float low_percentile = 0.0f;
  float high_percentile = 0.0f;
  float low_level = 0.0f;
  float high_level = 0.0f;
};

struct EarlyProject {
  int32_t version = 0;
  QString title;
  double start_time = 0.0;  // seconds
  double stop_time = 0.0;   // seconds
  int32_t sample_rate = 0;
  int32_t channel_count = 0;
  int32_t frame_count = 0;
  std::vector<std::vector<float>> planes;  // one per channel, 16-bit sample units
  int32_t spectrogram_count = 0;
  std::vector<EarlySpectrogram> spectrograms;
  int32_t skipped_integer_count = 0;
  bool has_volume_scale = false;  // version 5
  double volume_scale = 0.0;
  std::vector<Note> notes;
  std::vector<Note> candidates;
  int32_t meter = 0;  // beats per measure as stored (0 when unknown)
  std::vector<Beat> beats;
  int32_t skipped_pair_count = 0;
  QString source_path;
  int32_t title_length = 0;
  int32_t source_path_length = 0;
};

// Reads the whole layout of data's version. False when an item is missing (the file is cut
// short), a count is negative or larger than the bytes left, the header or a spectrogram's
// sizes do not hold together, the range ends before it starts or runs far past the audio,
// or the beats could not be completed to whole measures or lie far outside the range. Beats
// that skip a count are numbered on from the beat before.
bool ReadEarlyProject(const std::vector<uint8_t>& data, EarlyProject& out);

// Beats per measure for the completion: the largest of the stored meter, every beat number
// and 3.
int32_t EarlyMeter(const EarlyProject& project);
