#pragma once
// Where a WavPack file's blocks lie, found as the WavPack library finds them: each header at
// the end of the block before it, or else the next header further on that passes the
// library's checks. Each stream's blocks number their samples on from where the one before
// ended; a stream that starts again, its own samples told, is a file joined after it
// (`cat a.wv b.wv`).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace decodekit {

// A block that opens a run of samples (the first of a multichannel set, with audio).
struct WavPackBlock {
  std::size_t at = 0;      // where its header lies in the file
  std::int64_t index = 0;  // its first sample's, in its stream
  std::int64_t samples = 0;
  std::int64_t End() const { return index + samples; }
};

// One stream: a file of its own.
struct WavPackPart {
  std::size_t at = 0;  // its bytes: [at, end)
  std::size_t end = 0;
  std::int64_t total = -1;  // the samples its first header says its stream holds, -1 unknown
  std::vector<WavPackBlock>
      blocks;  // in the order the library reads them, each later than the one before
};

// The file's streams in their order; the first begins at the file's start and the last ends
// at its end, whatever bytes lie before and after their blocks. None when no block is found.
std::vector<WavPackPart> WalkWavPackBlocks(const std::uint8_t* data, std::size_t size);

// The samples lost in front of the file's first stream, where its first header was damaged:
// the first header found lies past bytes that are no header, and is a later block's,
// numbered past the stream's start and carrying the total the block after it carries. A
// stream copy from the middle of a song is numbered so too, but its first header starts the
// file, its total written anew with the copy's length (or kept, written to a pipe). 0 where
// nothing tells a loss.
std::int64_t LostInFront(const std::uint8_t* data, std::size_t size, const WavPackPart& first);

}  // namespace decodekit
