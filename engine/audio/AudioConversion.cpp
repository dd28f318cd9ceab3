#include "engine/audio/AudioConversion.h"

#include <algorithm>
#include <stdexcept>

#include "engine/decodekit/DecodeLimits.h"

void ResamplePcm16(int target_rate, int source_rate, int channels,
                   std::vector<std::int16_t>& samples) {
  if (target_rate < 1 || source_rate < 1 || channels < 1)
    throw std::invalid_argument("resampling needs positive rates and channels");
  if (target_rate == source_rate) return;
  const double step = double(source_rate) / double(target_rate);
  const std::size_t frames = samples.size() / std::size_t(channels);
  if (frames == 0) {
    samples.clear();
    return;
  }
  const double wanted = double(frames) / step;
  if (wanted * channels > double(decodekit::kMaxDecodedSamples))
    throw std::length_error("resampled audio exceeds the supported length");
  const std::size_t count = std::size_t(wanted);
  const std::size_t ch = std::size_t(channels);

  if (target_rate < source_rate) {
    // Output frame i reads input frames at i × step >= i, so writing from the front never
    // overwrites input still needed.
    for (std::size_t i = 0; i < count; ++i) {
      const double p = double(i) * step;
      const std::size_t i0 = std::size_t(p);
      const std::size_t i1 = std::min(i0 + 1, frames - 1);
      const double w = p - double(i0);
      for (std::size_t c = 0; c < ch; ++c)
        samples[i * ch + c] =
            std::int16_t(samples[i0 * ch + c] * (1.0 - w) + samples[i1 * ch + c] * w);
    }
    samples.resize(count * ch);
    return;
  }
  // Upsampling: grow first, then write from the back, where output frame n reads input at
  // n × step <= n.
  samples.resize(count * ch);
  for (std::size_t n = count; n-- > 0;) {
    const std::size_t i0 = std::size_t(double(n) * step);
    std::size_t i1 = i0 + 1;
    double w = double(n) * step - double(i0);
    if (i1 > frames - 1) {
      i1 = frames - 1;
      w = 0.0;
    }
    for (std::size_t c = 0; c < ch; ++c)
      samples[n * ch + c] =
          std::int16_t(samples[i0 * ch + c] * (1.0 - w) + samples[i1 * ch + c] * w);
  }
}

void FoldChannels(int target_channels, int& channels, std::vector<std::int16_t>& samples) {
  if (channels <= target_channels) return;
  const std::size_t frames = samples.size() / std::size_t(channels);
  std::vector<int> feeders(std::size_t(target_channels), 0);
  for (int c = 0; c < channels; ++c) ++feeders[std::size_t(c % target_channels)];
  std::vector<std::int16_t> folded(frames * std::size_t(target_channels), 0);
  for (std::size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      const int out = c % target_channels;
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
  if (w.start_time > w.stop_time) w.stop_time = w.duration;
  if (w.stop_time > w.duration) w.stop_time = w.duration;

  if (!whole_song && frame_count > 0) {
    auto frame_at = [&](double t) {
      double f = sample_rate * t;
      return std::int32_t(std::clamp(f, 0.0, double(frame_count - 1)));
    };
    const std::int32_t first = frame_at(w.start_time);
    const std::int32_t last = frame_at(w.stop_time);
    if (first < last) {
      w.first_frame = first;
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
