#pragma once
// The decoding kit's output record and its file buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace decodekit {

// One decoded sound: interleaved float samples, nominally within -1..1. A record with
// channel_count 0 holds nothing (a failed or not yet finished decode).
struct DecodedAudio {
  int channel_count = 0;
  int sample_rate = 0;  // frames per second
  std::vector<float> samples;
};

// The whole bytes of an encoded file, as read before decoding.
struct FileBuffer {
  std::vector<std::uint8_t> buffer;
  std::size_t size = 0;
};

}  // namespace decodekit
