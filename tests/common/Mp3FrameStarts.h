#pragma once
// Where each frame of a layer 3 file at a constant bit rate starts, for tests that cut and
// join encoded songs frame by frame.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testfiles {

// A frame is 144 (MPEG 1) or 72 (MPEG 2) * kbps * 1000 / rate bytes, one more when padded;
// the walk stops at the first byte that opens no frame.
template <typename Byte>
std::vector<std::size_t> Mp3FrameStarts(const std::vector<Byte>& mp3, int kbps) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 4 <= mp3.size() && std::uint8_t(mp3[at]) == 0xFF;) {
    starts.push_back(at);
    const bool mpeg1 = std::uint8_t(mp3[at + 1]) >> 3 & 1;
    const int rates[] = {44100, 48000, 32000, 0};
    const int rate = rates[std::uint8_t(mp3[at + 2]) >> 2 & 3] >> (mpeg1 ? 0 : 1);
    if (rate == 0) break;
    at += std::size_t((mpeg1 ? 144 : 72) * kbps * 1000 / rate +
                      (std::uint8_t(mp3[at + 2]) >> 1 & 1));
  }
  return starts;
}

}  // namespace testfiles
