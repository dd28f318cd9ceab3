#pragma once
// An ASF (WMA) file edited as damage leaves it: the payload opening the data packet at a part
// of them claiming a media object of 4 GB, as a size misread past a range written twice or
// runs swapped reads. The packets are ffmpeg's, each with the same fields in front of its
// first payload, whose replicated data opens with its object's size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace testfiles {

// False where the file is not laid out so.
template <class Bytes>
bool ClaimAHugeMediaObject(Bytes& bytes, double part) {
  using Byte = typename Bytes::value_type;
  const std::uint8_t data_object[] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  const auto same = [](auto a, std::uint8_t b) { return std::uint8_t(a) == b; };
  const auto found =
      std::search(bytes.begin(), bytes.end(), std::begin(data_object), std::end(data_object), same);
  const std::size_t data = std::size_t(found - bytes.begin());
  const auto u32 = [&bytes](std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
    return value;
  };
  // Its GUID, its size, the file's id and the packets' count, then the packets, of one size.
  constexpr std::size_t kHead = 50;
  if (bytes.size() - data < kHead) return false;
  const std::uint32_t packets = u32(data + 40);
  if (packets == 0 || u32(data + 16) < kHead) return false;
  const std::size_t packet_size = (u32(data + 16) - kHead) / packets;
  const std::size_t packet = data + kHead + packet_size * std::size_t(packets * part);
  if (packet + 24 > bytes.size()) return false;
  // Error correction; several payloads, a byte of padding length; its payloads' field widths;
  // the padding, send time, duration and payload flags; then the first payload's stream,
  // object number, offset and replicated data's length: its object's size and time.
  const auto at = [&](std::size_t offset) { return std::uint8_t(bytes[packet + offset]); };
  if (at(0) != 0x82 || at(3) != 0x09 || at(4) != 0x5D || at(19) != 8) return false;
  const std::uint8_t four_gb[] = {0x00, 0x00, 0x00, 0xF0};
  for (std::size_t i = 0; i < 4; ++i) bytes[packet + 20 + i] = Byte(four_gb[i]);
  return true;
}

}  // namespace testfiles
