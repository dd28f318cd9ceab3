#pragma once
// The pieces download managers and torrent clients fetch a file in, each from a multiple of
// the piece's size: a download made at its full size and stopped ends in zeros from the
// boundary of one. The smallest is 16 KiB; a larger one (a power of two) begins at such a
// boundary too.
#include <cstdint>

namespace decodekit {

constexpr std::uint64_t kDownloadPieceBytes = 16 * 1024;

// The first boundary of a piece at at or after it.
constexpr std::uint64_t PieceBoundaryFrom(std::uint64_t at) {
  return (at + kDownloadPieceBytes - 1) / kDownloadPieceBytes * kDownloadPieceBytes;
}

}  // namespace decodekit
