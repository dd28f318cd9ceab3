#pragma once
// The FLAC frames of an MP4 track's own sample table, held against their checksums
// (FlacFrameChecks.h).
#include "engine/containers/ByteSource.h"
#include "engine/containers/Mp4Track.h"

namespace decodekit {
namespace mp4 {

// Checks the table's samples of a FLAC track in decode order, each timed by the time-to-sample
// table, into the track's flac_frames.
void CheckTableFlacFrames(Track& track, const ByteSource& file);

}  // namespace mp4
}  // namespace decodekit
