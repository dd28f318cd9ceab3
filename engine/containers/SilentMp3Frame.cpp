#include "engine/containers/SilentMp3Frame.h"

#include <algorithm>

#include "engine/audiodata/Mp3Frames.h"

namespace decodekit {

std::vector<std::uint8_t> SilentMp3Frame(const std::uint8_t* header, std::size_t most_bytes) {
  const MpegFrame stream = ParseMpegFrame(header);
  if (!stream.valid || stream.layer != 3) return {};
  std::uint8_t h[4] = {header[0], std::uint8_t(header[1] | 1), header[2], header[3]};
  // From the highest bit rate down, padded or not: the first that fits is the longest.
  for (int index = 14; index >= 1; --index) {
    for (int padding = 1; padding >= 0; --padding) {
      h[2] = std::uint8_t(index << 4 | (header[2] & 0x0C) | padding << 1);
      const MpegFrame frame = ParseMpegFrame(h);
      if (!frame.valid || std::size_t(frame.bytes) > most_bytes) continue;
      std::vector<std::uint8_t> bytes(std::size_t(frame.bytes), 0);
      std::copy(h, h + 4, bytes.begin());
      return bytes;
    }
  }
  return {};
}

}  // namespace decodekit
