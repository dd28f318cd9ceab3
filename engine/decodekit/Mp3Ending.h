#pragma once
// How an MP3's bytes end after the stream's last frame. A writer ends on a whole frame, with
// tags or a little padding after it; a download left unfinished ends inside a frame, its rest
// zeros to the end (a file made at its full size first) or the page a proxy wrote where the
// next frame should begin.
#include <cstdint>

#include "engine/audiodata/DownloadPieces.h"
#include "engine/audiodata/Mp3Frames.h"

namespace decodekit {

// Zero bytes after the last whole frame that still read as a writer's padding. Measured:
// lame 3.100 (CBR with and without its Info frame, VBR, ABR, mono, MPEG 2), ffmpeg's
// libmp3lame and mp2 and GStreamer's lamemp3enc leave no byte after their last frame, and
// their frames end in at most 4 zero bytes but for the frame-count frame in front. Tools
// that round a file up to a disk or CD sector add under 2,048; a page of 4 KiB and then as
// much again is left for those that round up further.
constexpr std::int64_t kWritersPaddingBytes = 8192;

// Zeros that open where a frame's own bytes should go: more than a frame's stuffing ever is.
constexpr std::int64_t kZeroedFrameBytes = 32;

// A run of text at least this long where a frame should begin is a page written after a cut.
constexpr std::int64_t kTextBytes = 16;

struct Mp3Ending {
  // The stream stops before the file's bytes do: what follows is no frame, tag or padding.
  bool cut = false;
  // Of a cut, the zero bytes after the last frame to the end, which stand for the frames that
  // should be there; 0 when the rest is not zeros.
  std::int64_t zero_bytes = 0;
};

// The bytes in [last_start, end) after the stream's last frame, which begins at last_start
// and ends at last_end; first_frame says whether it is the stream's first (whose frame count
// is mostly zeros).
Mp3Ending JudgeMp3Ending(FrameBytes& bytes, std::int64_t last_start, std::int64_t last_end,
                         std::int64_t end, bool first_frame);

}  // namespace decodekit
