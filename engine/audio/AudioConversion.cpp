/*
 * Folds surplus channels, picks the range of frames to process and averages channels to mono. The
 * functions share no state: FoldChannels changes its arguments in place, and its new channel count
 * is the one MonoMix needs for the same samples. ChooseCropWindow only works out numbers; cutting
 * the samples is left to the caller.
 */
#include "engine/audio/AudioConversion.h"

#include <algorithm>

void FoldChannels(int target_channels, int& channels, std::vector<std::int16_t>& samples) {
  if (channels <= target_channels) return;
  const std::size_t frames = samples.size() / std::size_t(channels);
  std::vector<int> feeders(std::size_t(target_channels), 0);
  // Outputs can have unequal numbers of sources: 5 channels into 2 give 3 and 2.
  for (int c = 0; c < channels; ++c) ++feeders[std::size_t(c % target_channels)];
  std::vector<std::int16_t> folded(frames * std::size_t(target_channels), 0);
  for (std::size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      const int out = c % target_channels;
      // Dividing before adding keeps each sum within 16 bits: three sources at 32767 add 10922
      // each, 32766 in all.
      folded[f * target_channels + out] += std::int16_t(
          samples[f * std::size_t(channels) + std::size_t(c)] / feeders[std::size_t(out)]);
    }
  samples.swap(folded);
  channels = target_channels;
}

CropWindow ChooseCropWindow(double sample_rate, std::int32_t frame_count, bool whole_song,
                            double start_time, double stop_time) {
  CropWindow w;
  w.duration = double(frame_count) / sample_rate;
  w.start_time = start_time;
  w.stop_time = stop_time;
  if (whole_song) {
    w.start_time = 0.0;
    w.stop_time = w.duration;
  }
  if (w.start_time < 0.0) w.start_time = 0.0;
  if (w.start_time > w.duration) w.start_time = w.duration;
  // A stop before the start is taken as the end of the audio.
  if (w.start_time > w.stop_time) w.stop_time = w.duration;
  if (w.stop_time > w.duration) w.stop_time = w.duration;

  if (!whole_song && frame_count > 0) {
    auto frame_at = [&](double t) {
      double f = sample_rate * t;
      // Clamped as a double, since converting one out of the integer's range is undefined.
      return std::int32_t(std::clamp(f, 0.0, double(frame_count - 1)));
    };
    const std::int32_t first = frame_at(w.start_time);
    const std::int32_t last = frame_at(w.stop_time);
    if (first < last) {
      w.first_frame = first;
      // Both ends are kept: 2 to 5 s of a 10 s clip at 100 Hz is frames 200 to 500, 301 in all.
      w.frame_count = last - first + 1;
      w.duration = w.stop_time - w.start_time;
      return w;
    }
  }
  w.start_time = 0.0;
  w.stop_time = w.duration;
  w.first_frame = 0;
  w.frame_count = frame_count;
  return w;
}

std::vector<float> MonoMix(const std::vector<std::int16_t>& samples, int channels,
                           std::int32_t frame_count) {
  // Bounds the reads by the samples present, whatever frame_count says.
  const std::size_t whole_frames = channels > 0 ? samples.size() / std::size_t(channels) : 0;
  std::vector<float> mono(std::min(std::size_t(std::max(frame_count, 0)), whole_frames));
  for (std::size_t f = 0; f < mono.size(); ++f) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c)
      sum += float(samples[f * std::size_t(channels) + std::size_t(c)]);
    mono[f] = sum / float(channels);
  }
  return mono;
}
