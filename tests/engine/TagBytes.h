#pragma once
// The tags taggers put before and after an MP3 stream, as bytes: an ID3v2 tag padded with
// zeros, an ID3v1 tag, and the extended ID3v1 block before one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tagbytes {

// An ID3v2.3 tag of size bytes, its padding zeros.
inline std::vector<std::uint8_t> PaddedId3v2(std::size_t size) {
  const std::size_t body = size - 10;
  std::vector<std::uint8_t> tag = {'I', 'D', '3', 3, 0, 0, std::uint8_t(body >> 21 & 0x7F),
                                   std::uint8_t(body >> 14 & 0x7F), std::uint8_t(body >> 7 & 0x7F),
                                   std::uint8_t(body & 0x7F)};
  tag.resize(size, 0);
  return tag;
}

// An ID3v1 tag, its fields spaces.
inline std::vector<std::uint8_t> Id3v1() {
  const std::string tag = "TAG" + std::string(125, ' ');
  return std::vector<std::uint8_t>(tag.begin(), tag.end());
}

// An extended ID3v1 block, its fields padded with spaces as taggers write them, and the ID3v1
// tag it stands before.
inline std::vector<std::uint8_t> ExtendedId3v1() {
  std::string block = "TAG+";
  for (const std::string field : {"A long title", "A long artist", "A long album"})
    block += field + std::string(60 - field.size(), ' ');
  block += std::string(1, '\0') + "Classical" + std::string(21, ' ') + "000:00000:00";
  std::vector<std::uint8_t> bytes(block.begin(), block.end());
  const std::vector<std::uint8_t> id3v1 = Id3v1();
  bytes.insert(bytes.end(), id3v1.begin(), id3v1.end());
  return bytes;
}

}  // namespace tagbytes
