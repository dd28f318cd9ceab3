#pragma once
// The FLAC frames of an MP4 track, one a sample, held against their own checksums: the platform
// decoder drops a frame that fails them without a word, and the music after it comes early.
#include <cstdint>

#include "engine/containers/ByteSource.h"
#include "engine/containers/Mp4Track.h"

namespace decodekit {
namespace mp4 {

// The decode time, in ticks of the track's media, of the first of its table's samples in the
// file that fails its frame's checks; -1 where none does. Read a sample at a time.
double FirstFailingFlacFrame(const Track& track, const ByteSource& file);

}  // namespace mp4
}  // namespace decodekit
