#pragma once
// The sample arithmetic of audio input: resampling 16-bit audio (Resample.h), folding channels,
// choosing the processed time range and mixing to mono. Pure functions on plain data, any thread.
#include <cstdint>
#include <vector>

#include "engine/audio/Resample.h"

// Folds more than target_channels channels into target_channels: source channel c adds
// sample / n into output channel c mod target_channels, n being the number of source channels
// feeding that output (integer division per term). Fewer channels are left as they are.
void FoldChannels(int target_channels, int& channels, std::vector<std::int16_t>& samples);

// The processed range of a decoded file, in seconds and frames.
struct CropWindow {
  double start_time = 0.0;
  double stop_time = 0.0;
  double duration = 0.0;  // of what is kept
  std::int32_t first_frame = 0;
  std::int32_t frame_count = 0;  // kept frames, starting at first_frame
};

// Clamps the requested range into the audio; a whole-song request, or a range of one frame or
// none, keeps everything with start 0 and stop at the end.
CropWindow ChooseCropWindow(double sample_rate, std::int32_t frame_count, bool whole_song,
                            double start_time, double stop_time);

// One value per frame: the mean of its channels at raw 16-bit scale.
std::vector<float> MonoMix(const std::vector<std::int16_t>& samples, int channels,
                           std::int32_t frame_count);
