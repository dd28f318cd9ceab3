#include "engine/audiodata/FlacFrames.h"

#include <algorithm>
#include <cstring>

#include "engine/audiodata/FrameChecksums.h"
#include "engine/audiodata/Mp3Frames.h"

namespace decodekit {

namespace {

// The length of the frame header at `at`, its CRC-8 not counted, and the number it codes (of
// its frame or its first sample); 0 where no whole header of a sound checksum is there.
std::size_t FrameHeaderLength(const std::uint8_t* data, std::size_t size, std::size_t at,
                              std::uint64_t& number) {
  if (at > size || size - at < 6 || data[at] != 0xFF || (data[at + 1] & 0xFE) != 0xF8) return 0;
  std::size_t length = 4;
  const std::uint8_t lead = data[at + 4];
  int extra = 0;
  while (extra < 7 && (lead & (0x80 >> extra))) ++extra;
  if (extra == 1 || extra == 7) return 0;
  const int coded = extra == 0 ? 1 : extra;
  number = extra == 0 ? lead : std::uint64_t(lead & (0x7F >> extra));
  if (size - at < length + std::size_t(coded) + 1) return 0;
  for (int i = 1; i < coded; ++i) {
    const std::uint8_t next = data[at + length + std::size_t(i)];
    if ((next & 0xC0) != 0x80) return 0;
    number = number << 6 | (next & 0x3F);
  }
  length += std::size_t(coded);
  const int block_code = data[at + 2] >> 4, rate_code = data[at + 2] & 0x0F;
  length += block_code == 6 ? 1 : block_code == 7 ? 2 : 0;
  length += rate_code == 12 ? 1 : (rate_code == 13 || rate_code == 14) ? 2 : 0;
  if (size - at < length + 1 || Crc8(0, data + at, length) != data[at + length]) return 0;
  return length;
}

}  // namespace

std::int64_t FlacFrameStartSample(const std::uint8_t* data, std::size_t size, std::size_t at,
                                  std::uint64_t fixed_block) {
  std::uint64_t number = 0;
  if (FrameHeaderLength(data, size, at, number) == 0) return -1;
  const bool variable = (data[at + 1] & 0x01) != 0;
  if (!variable && fixed_block == 0) return -1;
  return std::int64_t(variable ? number : number * fixed_block);
}

bool FlacFramePassesItsChecks(const std::uint8_t* frame, std::size_t size) {
  std::uint64_t number = 0;
  const std::size_t header = FrameHeaderLength(frame, size, 0, number);
  // The header, its CRC-8, at least a byte of subframe, and the CRC-16 of all before it.
  if (header == 0 || size < header + 1 + 1 + 2) return false;
  return Crc16(0, frame, size - 2) == (std::uint16_t(frame[size - 2]) << 8 | frame[size - 1]);
}

std::int64_t FlacFirstFrameAt(const std::uint8_t* data, std::size_t size) {
  std::size_t at = Id3v2Length(data, size);
  if (size < at || size - at < 4 || std::memcmp(data + at, "fLaC", 4) != 0) return -1;
  at += 4;
  // Each block a header of four bytes with its length and a flag on the last.
  for (bool last = false; !last;) {
    if (size - at < 4) return -1;
    last = (data[at] & 0x80) != 0;
    at += 4 + (std::size_t(data[at + 1]) << 16 | std::size_t(data[at + 2]) << 8 | data[at + 3]);
    if (at > size) return -1;
  }
  return std::int64_t(at);
}

std::uint64_t FlacSamplesHeld(std::uint64_t total, std::int64_t first_sample) {
  if (first_sample <= 0 || std::uint64_t(first_sample) >= total) return total;
  return total - std::uint64_t(first_sample);
}

std::vector<FlacStreamStart> FindFlacStreams(const std::uint8_t* data, std::size_t size, std::size_t from) {
  // "fLaC", the stream information block's header (its type 0, the last flag either way, 34
  // bytes), then the block.
  constexpr std::size_t kInfoAt = 8, kInfoBytes = 34;
  static const std::uint8_t kSignature[] = {'f', 'L', 'a', 'C'};
  std::vector<FlacStreamStart> streams;
  const std::uint8_t* const end = data + size;
  for (const std::uint8_t* at = data + std::min(from, size);
       (at = std::search(at, end, std::begin(kSignature), std::end(kSignature))) != end; ++at) {
    if (std::size_t(end - at) < kInfoAt + kInfoBytes || (at[4] & 0x7F) != 0 || at[5] != 0 || at[6] != 0 ||
        at[7] != kInfoBytes)
      continue;
    const std::uint8_t* info = at + kInfoAt;
    std::uint64_t bits = 0;
    for (int i = 10; i < 18; ++i) bits = bits << 8 | info[i];
    FlacStreamStart stream;
    stream.at = std::size_t(at - data);
    stream.sample_rate = long(bits >> 44);
    stream.channels = int((bits >> 41) & 7) + 1;
    const std::uint64_t total = bits & ((std::uint64_t(1) << 36) - 1);
    if (stream.sample_rate == 0) continue;  // no stream's information
    if (total > 0) {
      const std::uint64_t min_block = std::uint64_t(info[0]) << 8 | info[1];
      const std::uint64_t max_block = std::uint64_t(info[2]) << 8 | info[3];
      const std::int64_t frames_at = FlacFirstFrameAt(at, std::size_t(end - at));
      const std::int64_t first = frames_at < 0 ? -1
                                                : FlacFrameStartSample(at, std::size_t(end - at), std::size_t(frames_at),
                                                                       min_block == max_block ? max_block : 0);
      stream.samples = std::int64_t(FlacSamplesHeld(total, first));
    }
    streams.push_back(stream);
  }
  return streams;
}

}  // namespace decodekit
