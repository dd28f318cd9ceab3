#pragma once
// Raw streams of frames left to the platform decoder: ADTS AAC, AAC in LOAS (LATM), AC-3,
// E-AC-3 and MPEG audio of layers I and II (MP2) with no container around them. Nothing in
// them names the stream's length, but every frame's header names its own: a file whose last
// frame runs past its end, into text or into a run of zeros to the end was cut inside that
// frame. Tags and a writer's short padding after the last whole frame are no cut.
#include <cstddef>
#include <cstdint>

#include "engine/containers/ContainerLength.h"

namespace decodekit {

// The bytes open (after an ID3v2 tag, if any) with two frames in a row of one of these
// streams.
bool IsRawFrameStream(const std::uint8_t* data, std::size_t size);

// The stream walked frame by frame: cut when a frame that follows the one before declares
// bytes past the end, when text or the first bytes of a header follow the last frame, or when
// zeros run to the end for longer than any writer pads from inside the last frame or from a
// download's piece boundary at its end (zeros from the frame's end, or from the zeros it may
// end in, are its own and a writer's or a copy's, however many). Bytes that are no frame between two frames are missing frames: their seconds at the
// stream's byte rate are held besides the frames' own (held_seconds, missing_from_seconds
// where the first lay), an estimate (estimated) unless the stream's frames are all of one
// size; zeros to the end are held as the rest of the stream's whole length (whole_seconds),
// an estimate always. Where a frame that begins inside the one before such bytes ends where
// the stream goes on, that one was cut short by a range gone, however much went
// (frames_lost_at_seconds says where); so were frames where the MP2 frames after such bytes
// leave the padding grid of those before (see PaddingGrid). A whole stream holds and names
// no length.
ContainerLength RawFramesLength(const std::uint8_t* data, std::size_t size);

// The seconds the frames of one of these streams (but LOAS, whose frames may take their format
// from one before) that fill size bytes exactly play; -1 where they do not.
double FramesSeconds(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
