#pragma once
// The samples of a fragmented MP4 file (movie fragments after a movie box without samples of
// its own), and what its movie extends box and segment indexes say it holds whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/containers/ByteSource.h"
#include "engine/containers/Mp4Track.h"

namespace decodekit {
namespace mp4 {

// Reads an mvex box's body: each track's sample defaults (trex), and the whole duration the
// fragments play in the movie's timescale (mehd; 0 where none).
void ReadMovieExtends(const std::uint8_t* data, std::size_t size, std::vector<Track>& tracks,
                      std::uint64_t& fragment_duration);

// Adds the samples of a moof box's body to the tracks they belong to, each placed by its run's
// data offset in the file, the box itself standing at moof_at in it; a FLAC track's samples of
// their own sizes are checked (FlacFrameChecks.h), at their decode times after those before.
// False, the tracks left as they were, where a box inside it is damaged (it runs past its
// parent, or a track fragment's header is not whole or names no track): the platform decoder
// stops at such a fragment, and none of it can be placed.
bool TallyFragment(const std::uint8_t* data, std::size_t size, std::uint64_t moof_at, const ByteSource& file,
                   std::vector<Track>& tracks);

// What a segment index (a sidx box's body) says: the track it indexes and the seconds to its
// last subsegment's end. False where the box does not hold that.
bool ReadSegmentIndex(const std::uint8_t* data, std::size_t size, std::uint32_t& track_id, double& end_seconds);

}  // namespace mp4
}  // namespace decodekit
