#pragma once
// One field of one FLV tag changed, as a bit flipped on a disc or in a transfer changes it:
// the tags are walked from the header, each 11 bytes of header (type, size, Timestamp, its
// TimestampExtended byte, StreamID), its data, and its size after it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testfiles {

// Where the sound tag at part of the file's sound tags begins; 0 where there is none.
template <class Bytes>
std::size_t FlvSoundTagAt(const Bytes& bytes, double part) {
  const auto byte = [&bytes](std::size_t at) { return std::uint32_t(std::uint8_t(bytes[at])); };
  if (bytes.size() < 9) return 0;
  std::size_t at = (byte(5) << 24 | byte(6) << 16 | byte(7) << 8 | byte(8)) + 4;
  std::vector<std::size_t> sounds;
  while (at + 11 <= bytes.size()) {
    if ((byte(at) & 0x1F) == 8) sounds.push_back(at);
    at += 11 + (byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3)) + 4;
  }
  if (sounds.empty()) return 0;
  return sounds[std::min(sounds.size() - 1, std::size_t(double(sounds.size()) * part))];
}

// The time of the tag at at, in seconds.
template <class Bytes>
double FlvTagSeconds(const Bytes& bytes, std::size_t at) {
  const auto byte = [&bytes](std::size_t b) { return std::uint32_t(std::uint8_t(bytes[b])); };
  return double(byte(at + 4) << 16 | byte(at + 5) << 8 | byte(at + 6) | byte(at + 7) << 24) / 1000;
}

// The file cut inside the header of the sound tag at part, a proxy's page after the cut.
template <class Bytes>
Bytes FlvPageInsideATagHeader(Bytes bytes, double part, const std::string& page) {
  bytes.resize(FlvSoundTagAt(bytes, part) + 5);
  bytes.insert(bytes.end(), page.begin(), page.end());
  return bytes;
}

// The sound tag at part, and the count - 1 tags after it, with bit (0 the lowest) of their
// 24-bit Timestamps flipped.
template <class Bytes>
Bytes FlvTimestampBitFlipped(Bytes bytes, double part, int bit, int count = 1) {
  std::size_t at = FlvSoundTagAt(bytes, part);
  for (int i = 0; i < count && at > 0 && at + 11 <= bytes.size(); ++i) {
    bytes[at + 4 + std::size_t(2 - bit / 8)] ^= char(1 << (bit % 8));
    const auto byte = [&bytes](std::size_t b) { return std::size_t(std::uint8_t(bytes[b])); };
    at += 11 + (byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3)) + 4;
  }
  return bytes;
}

// The onMetaData duration's name changed, as a file whose writer named none.
template <class Bytes>
Bytes FlvDurationUnnamed(Bytes bytes) {
  const std::string name = "duration";
  const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  if (at != bytes.end()) *at = 'D';
  return bytes;
}

// Bit (0 the lowest of its 64) of the onMetaData duration's double flipped: bits 52 to 62 are
// its exponent, where one flipped multiplies or divides the seconds it names by a power of two.
template <class Bytes>
Bytes FlvDurationBitFlipped(Bytes bytes, int bit) {
  const std::string name = "duration";
  const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  // The name, then the value's type byte (0, a number), then the double, big-endian.
  const std::size_t value = std::size_t(at - bytes.begin()) + name.size() + 1;
  if (at != bytes.end() && value + 8 <= bytes.size())
    bytes[value + std::size_t(7 - bit / 8)] ^= char(1 << (bit % 8));
  return bytes;
}

// The bytes from part a of the file to part m written where those from m to part b stood, and
// those in their place: two runs of a download's pieces each written at the other's offset.
template <class Bytes>
Bytes RunsSwapped(Bytes bytes, double a, double m, double b) {
  const auto at = [&bytes](double part) {
    return bytes.begin() + std::ptrdiff_t(double(bytes.size()) * part);
  };
  std::rotate(at(a), at(m), at(b));
  return bytes;
}

// The sound tag at part with its time moved by milliseconds.
template <class Bytes>
Bytes FlvTimestampMoved(Bytes bytes, double part, int milliseconds) {
  const std::size_t at = FlvSoundTagAt(bytes, part);
  if (at == 0) return bytes;
  const std::uint32_t ms = std::uint32_t(std::int64_t(FlvTagSeconds(bytes, at) * 1000 + 0.5) + milliseconds);
  bytes[at + 4] = char(ms >> 16);
  bytes[at + 5] = char(ms >> 8);
  bytes[at + 6] = char(ms);
  bytes[at + 7] = char(ms >> 24);
  return bytes;
}

// The sound tag at part with its TimestampExtended byte (the time's top 8 bits) set.
template <class Bytes>
Bytes FlvTimestampExtendedSet(Bytes bytes, double part, int value) {
  const std::size_t at = FlvSoundTagAt(bytes, part);
  if (at > 0) bytes[at + 7] = char(value);
  return bytes;
}

// The sound tag at part with a StreamID other than the 0 every writer gives.
template <class Bytes>
Bytes FlvStreamIdSet(Bytes bytes, double part, int value) {
  const std::size_t at = FlvSoundTagAt(bytes, part);
  if (at > 0) bytes[at + 10] = char(value);
  return bytes;
}

}  // namespace testfiles
