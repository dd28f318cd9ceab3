#include "engine/containers/W64Length.h"

#include <algorithm>
#include <cstring>

namespace decodekit {

namespace {

constexpr std::size_t kChunkHeader = 24;
// The identifiers' last twelve bytes: "riff"'s own, and the one every other chunk shares.
const std::uint8_t kRiffTail[12] = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6,
                                    0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
const std::uint8_t kChunkTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                     0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// The most chunks walked before the data chunk: writers put a few.
constexpr int kMostChunks = 64;
// A data size from which a writer that cannot seek back never came to fill it in: all ones,
// or the largest signed size.
constexpr std::uint64_t kUnwrittenFrom = 0x7FFFFFFFFFFFFFFFu;

std::uint64_t Little(const std::uint8_t* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes; i-- > 0;) value = value << 8 | p[i];
  return value;
}

bool Named(const std::uint8_t* id, const char* name) {
  return std::memcmp(id, name, 4) == 0 && std::memcmp(id + 4, kChunkTail, 12) == 0;
}

}  // namespace

bool IsW64File(const std::uint8_t* data, std::size_t size) {
  return size >= 40 && std::memcmp(data, "riff", 4) == 0 &&
         std::memcmp(data + 4, kRiffTail, 12) == 0 && Named(data + 24, "wave");
}

ContainerLength W64Length(const ByteSource& file) {
  ContainerLength length;
  const std::uint64_t size = file.Size();
  std::uint64_t at = 40;
  std::uint64_t frame_bytes = 0;
  std::uint64_t rate = 0;
  for (int n = 0; n < kMostChunks && at + kChunkHeader <= size; ++n) {
    std::uint8_t h[kChunkHeader + 16];
    const std::size_t got = file.Read(at, h, sizeof h);
    if (got < kChunkHeader) break;
    const std::uint64_t chunk = Little(h + 16, 8);
    if (chunk < kChunkHeader) break;
    if (Named(h, "fmt ") && got >= kChunkHeader + 14) {
      rate = Little(h + kChunkHeader + 4, 4);
      frame_bytes = Little(h + kChunkHeader + 12, 2);  // the block alignment
    } else if (Named(h, "data")) {
      if (frame_bytes == 0 || rate == 0) break;
      const std::uint64_t declared = chunk - kChunkHeader;
      const std::uint64_t body = at + kChunkHeader;
      const std::uint64_t present = std::min(declared, size - body);
      const double byte_seconds = 1.0 / double(rate) / double(frame_bytes);
      length.held_seconds = double(present) * byte_seconds;
      // Written to a pipe, the samples run to the end of the file, whose length none names.
      if (chunk >= kUnwrittenFrom) break;
      length.whole_seconds = double(declared) * byte_seconds;
      length.cut = present < declared;
      break;
    }
    at += (chunk + 7) / 8 * 8;
  }
  return length;
}

}  // namespace decodekit
