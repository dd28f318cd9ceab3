#pragma once
// What the platform helper's tests share: a whole Matroska file of sound blocks made here,
// with or without a pause, for the helper to be handed.
#include <cstdint>
#include <iterator>
#include <vector>

namespace helper_matroska {

// A whole Matroska file of one cluster of sound blocks, one each 50 ms from 0 to to_ms, none
// from pause_ms to resume_ms: 5 s without a pause.
inline std::vector<std::uint8_t> WholeMatroska(int to_ms = 5000, int pause_ms = 0, int resume_ms = 0) {
  std::vector<std::uint8_t> cluster = {0xE7, 0x81, 0x00};  // its timestamp, 0
  for (int ms = 0; ms <= to_ms; ms += 50) {
    if (ms >= pause_ms && ms < resume_ms) continue;
    const std::uint8_t block[] = {0xA3, 0x84, 0x81, std::uint8_t(ms >> 8), std::uint8_t(ms), 0x80};
    cluster.insert(cluster.end(), std::begin(block), std::end(block));
  }
  const std::uint8_t info_and_tracks[] = {
      0x15, 0x49, 0xA9, 0x66, 0x87, 0x2A, 0xD7, 0xB1, 0x83, 0x0F, 0x42, 0x40,  // ticks of 1 ms
      0x16, 0x54, 0xAE, 0x6B, 0x88, 0xAE, 0x86, 0xD7, 0x81, 0x01, 0x83, 0x81, 0x02};
  const std::size_t segment = sizeof info_and_tracks + 6 + cluster.size();
  std::vector<std::uint8_t> bytes = {
      0x1A, 0x45, 0xDF, 0xA3, 0x87, 0x42, 0x82, 0x84, 'w', 'e', 'b', 'm',  // EBML, "webm"
      0x18, 0x53, 0x80, 0x67, std::uint8_t(0x40 | segment >> 8), std::uint8_t(segment)};
  bytes.insert(bytes.end(), std::begin(info_and_tracks), std::end(info_and_tracks));
  const std::uint8_t head[] = {0x1F, 0x43, 0xB6, 0x75, std::uint8_t(0x40 | cluster.size() >> 8),
                               std::uint8_t(cluster.size())};
  bytes.insert(bytes.end(), std::begin(head), std::end(head));
  bytes.insert(bytes.end(), cluster.begin(), cluster.end());
  return bytes;
}

}  // namespace helper_matroska
