#pragma once
// An AVI's damaged stretches made chunks of its sound stream that hold silence for the sound
// each stretch held: the platform decoder reads the movie list chunk by chunk and times each
// chunk of sound by the ones before it (by their count, or by their bytes at a constant rate),
// so the music after a stretch keeps its time, where leaving the stretch out would move it
// early. Unless bytes went missing, the stream keeps the file's length, and every chunk after a
// stretch stays where the file's index says.
#include <cstdint>
#include <vector>

#include "engine/containers/ResumedStream.h"

namespace decodekit {

// A damaged stretch of the movie list, at..end of the file, and the units of the sound stream's
// header (chunks, or blocks of sample_size bytes) it held.
struct SilentStretch {
  std::uint64_t at = 0;
  std::uint64_t end = 0;
  std::uint64_t units = 0;
};

// The sound stream's chunks: their id ("01wb"), and the bytes of one unit; 0 where a chunk is
// one unit whatever its size (a frame a chunk, as variable rates store it), and then the bytes
// such a chunk holds on average (2 at the least: a chunk of none may count for none).
struct SoundChunkForm {
  std::uint8_t id[4] = {'0', '0', 'w', 'b'};
  std::uint32_t sample_size = 0;
  std::uint64_t chunk_bytes = 2;
  std::uint8_t silence = 0;  // the byte whose runs are silence (0x80 in unsigned 8-bit samples)
  // Of MP3, a frame header of the stream: each chunk of a frame then opens with a silent frame,
  // after which the decoder keeps the next frame, whose bit reservoir it takes from it.
  std::vector<std::uint8_t> mp3_header;
};

// The file of file_size bytes with each stretch (rising and apart, of an even length, as chunks
// lie at even offsets) replaced by as many chunks of silence as hold its units, and a JUNK chunk
// for the rest of its bytes. A stretch too short for its units takes up to spare bytes more, in
// all, for them (where bytes went missing, the file falls short of its sizes by that much), and
// holds what fits, its units set to those. Empty where a stretch lies outside the file or has an
// odd length.
ResumedStream WithStretchesSilentChunks(std::uint64_t file_size,
                                        std::vector<SilentStretch>& stretches,
                                        const SoundChunkForm& form, std::uint64_t spare = 0);

}  // namespace decodekit
