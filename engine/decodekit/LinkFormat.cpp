#include "engine/decodekit/LinkFormat.h"

#include <algorithm>

#include "engine/audiodata/DecodeLimits.h"

namespace decodekit {

void LinkFormat::Append(const char* codec, DecodedAudio& out, const float* samples, long frames,
                        long channels, long rate, int link) {
  if (out.channel_count == 0) SetOrCheckFormat(codec, out, channels, rate);
  if (frames <= 0) return;
  CheckStreamFormat(codec, channels, rate);
  const std::size_t to = std::size_t(out.channel_count);
  const std::size_t from = std::size_t(channels);
  const std::size_t count = std::size_t(frames);
  if (from == to && rate == out.sample_rate) {
    link_ = link;
    AppendSamples(out, samples, count * to);
    return;
  }
  // Mono from the mean of all; more from the channel of the same place, or mono spread.
  mixed_.assign(count * to, 0.0f);
  for (std::size_t i = 0; i < count; ++i) {
    const float* frame = samples + i * from;
    float* mixed = mixed_.data() + i * to;
    if (to == 1) {
      float sum = 0;
      for (std::size_t c = 0; c < from; ++c) sum += frame[c];
      mixed[0] = sum / float(from);
    } else {
      for (std::size_t c = 0; c < to; ++c) mixed[c] = c < from ? frame[c] : from == 1 ? frame[0] : 0.0f;
    }
  }
  if (rate == out.sample_rate) {
    link_ = link;
    AppendSamples(out, mixed_.data(), mixed_.size());
    return;
  }
  if (link != link_ || rate != rate_ || prev_.size() != to) {
    // The link's first frame stands at its start.
    link_ = link;
    rate_ = rate;
    prev_.assign(mixed_.begin(), mixed_.begin() + std::ptrdiff_t(to));
    at_ = 1;
  }
  // Place 0 is prev_, place i the block's frame i - 1: each output frame lies between the
  // two places around it.
  const double step = double(rate) / double(out.sample_rate);
  fitted_.clear();
  for (; at_ < double(count); at_ += step) {
    const auto i = std::size_t(at_);
    const float part = float(at_ - double(i));
    const float* before = i == 0 ? prev_.data() : mixed_.data() + (i - 1) * to;
    const float* after = mixed_.data() + i * to;
    for (std::size_t c = 0; c < to; ++c) fitted_.push_back(before[c] + (after[c] - before[c]) * part);
  }
  at_ -= double(count);
  std::copy_n(mixed_.end() - std::ptrdiff_t(to), to, prev_.begin());
  AppendSamples(out, fitted_.data(), fitted_.size());
}

}  // namespace decodekit
