#pragma once
// Bytes a download resumed from before where it stopped wrote twice: the file holds a run of
// its own bytes again, and every element after the copy stands that run's length later than
// the sizes before it say. Left out, the file is whole again.
#include <cstdint>
#include <functional>

#include "engine/containers/ByteSource.h"

namespace decodekit {

// The farthest back a run written twice is sought: resumed downloads fetch again a few pieces
// before where they stopped.
constexpr std::uint64_t kMostWrittenTwiceBytes = 256 * 1024;

// Where a walk lost its place at at, the bytes there repeat those a run's length before, as
// the copy of a run that ended between the two: the least such length, within most bytes
// back, after which follows(at + length) holds (the walk's next element lies there). 0 where
// there is none, or where the bytes at at are too alike (zeros, silence) to tell a copy by.
// Leaving out the run's length before at makes the file whole.
std::uint64_t RunWrittenTwice(const ByteSource& file, std::uint64_t at, std::uint64_t most,
                              const std::function<bool(std::uint64_t)>& follows);

}  // namespace decodekit
