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

// A run written twice inside one element, whose size then names a place a run's length before
// where the next element stands: where the copy begins, and its length; 0 0 where none.
struct RunInside {
  std::uint64_t at = 0;
  std::uint64_t length = 0;
};

// Where a walk lost its place at at, the end its size names of an element whose body begins
// at body (a large block, a video's keyframe): a run of the body's bytes written again at once
// after itself, within most bytes, whose length after at follows(at + length) holds. The
// bytes at at repeat none then: the copy lies inside the element. Found by probes of the body
// a few KiB apart; a run whose bytes repeat on past the copy's end (a tone's periods, a
// pattern) is no copy.
RunInside RunWrittenTwiceInside(const ByteSource& file, std::uint64_t body, std::uint64_t at,
                                std::uint64_t most,
                                const std::function<bool(std::uint64_t)>& follows);

}  // namespace decodekit
