#include "engine/decodekit/WavPackBlocks.h"

#include <cstring>

#include "engine/audiodata/LittleEndian.h"

namespace decodekit {
namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::uint32_t kInitialBlock = 0x800;
// The library gives up its search for the next header past a megabyte of other bytes.
constexpr std::size_t kMostSkipped = 1024 * 1024;

// The checks the library makes of a header before it takes it: an even block size under
// 16 MB that holds its header's rest, a stream version it reads, fewer than 196,608 samples.
bool IsHeader(const std::uint8_t* b) {
  return std::memcmp(b, "wvpk", 4) == 0 && !(b[4] & 1) && b[6] < 16 && b[7] == 0 &&
         (b[6] || b[5] || b[4] >= 24) && b[9] == 4 && b[8] >= 0x02 && b[8] <= 0x10 && b[22] < 3 &&
         b[23] == 0;
}

// The next header at or after from, as the library searches for it; size when there is none.
std::size_t NextHeader(const std::uint8_t* data, std::size_t size, std::size_t from) {
  for (std::size_t at = from; at + kHeaderBytes <= size && at - from <= kMostSkipped; ++at)
    if (IsHeader(data + at)) return at;
  return size;
}

// Forty-bit counts: a low word and a high byte.
std::int64_t BlockIndex(const std::uint8_t* b) {
  return std::int64_t(LittleEndian(b + 16, 4)) + (std::int64_t(b[10]) << 32);
}
std::int64_t TotalSamples(const std::uint8_t* b) {
  const std::uint64_t low = LittleEndian(b + 12, 4);
  if (low == 0xFFFFFFFFu) return -1;
  return std::int64_t(low) + (std::int64_t(b[11]) << 32) - b[11];
}

}  // namespace

std::vector<WavPackPart> WalkWavPackBlocks(const std::uint8_t* data, std::size_t size) {
  std::vector<WavPackPart> parts;
  for (std::size_t at = NextHeader(data, size, 0); at < size;) {
    const std::uint8_t* header = data + at;
    const std::size_t next = at + 8 + std::size_t(LittleEndian(header + 4, 4));
    const std::int64_t samples = std::int64_t(LittleEndian(header + 20, 4));
    if (samples > 0 && (LittleEndian(header + 24, 4) & kInitialBlock)) {
      const WavPackBlock block{at, BlockIndex(header), samples};
      WavPackPart* part = parts.empty() ? nullptr : &parts.back();
      if (part && !part->blocks.empty() && block.index < part->blocks.back().End()) {
        // Numbered back: a new stream where the one before has come to its end or this one
        // starts again at or before its start; else a block the library passes over.
        const bool ended = part->total < 0 || part->blocks.back().End() >= part->total;
        if (ended || block.index <= part->blocks.front().index) {
          part->end = at;
          part = nullptr;
        }
      }
      if (!part) {
        parts.push_back(WavPackPart{parts.empty() ? 0 : at, size, TotalSamples(header), {}});
        part = &parts.back();
      }
      if (part->blocks.empty() || block.index >= part->blocks.back().End())
        part->blocks.push_back(block);
    }
    if (next > size) break;
    at = NextHeader(data, size, next);
  }
  return parts;
}

std::int64_t LostInFront(const std::uint8_t* data, std::size_t size, const WavPackPart& first) {
  if (first.at != 0 || first.blocks.size() < 2) return 0;
  const WavPackBlock& block = first.blocks[0];
  // A copy written to a pipe keeps its first block's header as it was: it starts the file.
  // Another channel's block of the first samples may lie before it: then nothing is lost.
  if (block.at == 0 || NextHeader(data, size, 0) != block.at || block.index <= 0) return 0;
  const bool total_as_after =
      TotalSamples(data + block.at) == TotalSamples(data + first.blocks[1].at);
  return total_as_after ? block.index : 0;
}

}  // namespace decodekit
