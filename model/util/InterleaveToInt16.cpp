#include "model/util/InterleaveToInt16.h"

#include <algorithm>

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
      // Clamped first: converting an out-of-range float to an integer is undefined.
      const float value = i < available ? std::clamp(channel[i], -32768.0f, 32767.0f) : 0.0f;
      output[i * channel_count + c] = static_cast<int16_t>(value);
    }
  }
}
