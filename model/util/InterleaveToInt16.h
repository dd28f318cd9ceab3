#pragma once
// Planar float channels to interleaved 16-bit samples, for audio that came from 16-bit
// samples (values within -32768..32767). Stateless; any thread.
#include <cstdint>
#include <vector>

// output = channels x frames values, frame-major; frames is the length of channel 0 and every
// value is truncated toward zero. No channels gives an empty output.
void InterleaveToInt16(const std::vector<std::vector<float>>& channels,
                       std::vector<int16_t>& output);

// One channel the same way, without copying it into a list of channels first.
void ToInt16(const std::vector<float>& channel, std::vector<int16_t>& output);
