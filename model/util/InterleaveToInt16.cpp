#include "model/util/InterleaveToInt16.h"

#include <algorithm>

namespace {

// Clamped first: converting an out-of-range float to an integer is undefined.
int16_t ClampToInt16(float value) { return static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f)); }

}  // namespace

void InterleaveToInt16(const std::vector<std::vector<float>>& channels,
                       std::vector<int16_t>& output) {
  const size_t channel_count = channels.size();
  const size_t frames = channel_count == 0 ? 0 : channels[0].size();
  output.resize(channel_count * frames);
  for (size_t c = 0; c < channel_count; ++c) {
    const std::vector<float>& channel = channels[c];
    // A shorter channel would be a caller's fault; its missing frames stay silent.
    const size_t available = std::min(frames, channel.size());
    for (size_t i = 0; i < frames; ++i) {
      output[i * channel_count + c] = i < available ? ClampToInt16(channel[i]) : 0;
    }
  }
}

void ToInt16(const std::vector<float>& channel, std::vector<int16_t>& output) {
  output.resize(channel.size());
  std::transform(channel.begin(), channel.end(), output.begin(), ClampToInt16);
}
