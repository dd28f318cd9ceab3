#pragma once
// A size table's entries that a damaged field made larger than the bytes between their chunk
// and the next: the chunks' offsets say how large such a sample is. The platform decoder,
// handed the file as it stands, reads past the end for it and stops at a point of its own
// timing, a different length at every run; handed the sizes put right, it reads every sample.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/containers/Mp4Track.h"
#include "engine/containers/ResumedStream.h"

namespace decodekit {
namespace mp4 {

// A size table entry put right: where its four bytes stand in the file, and the size.
struct SizeRepair {
  std::uint64_t at = 0;
  std::uint32_t size = 0;
};

// The entries of the tracks' tables (read from movie_bytes, which stand in the file from
// movie_at) to put right. media: the media data boxes' bodies, each as its start and end, all
// within the file: a chunk is bounded by the next chunk's offset of any track, or by the end of
// the box it lies in. Only a chunk whose bytes lie whole in the file is looked at, one entry
// of it at most: a file cut short is no damaged size.
std::vector<SizeRepair> DamagedSizes(const std::vector<Track>& tracks, const std::uint8_t* movie_bytes,
                                     std::uint64_t movie_at,
                                     const std::vector<std::pair<std::uint64_t, std::uint64_t>>& media);

// The file of file_size bytes with the entries put right, for the platform decoder; empty
// where there are none.
ResumedStream WithSizesRepaired(std::uint64_t file_size, const std::vector<SizeRepair>& repairs);

}  // namespace mp4
}  // namespace decodekit
