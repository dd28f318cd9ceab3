#pragma once
// How far the song has got at an output position: the table that pairs block boundaries of
// the output with the song time reached there, and the stop time the editor is told.
#include <cstdint>
#include <vector>

// One block boundary: output frames rendered since Play, and the song time (seconds) at which
// the next block's analysis frame begins.
struct BlockTime {
  int32_t output_frame = 0;
  double song_time = 0.0;
};

// Output frames played after `processed_usecs` at `sample_rate`, truncated.
int64_t PlayedFrames(double sample_rate, int64_t processed_usecs);

// Drops the entries the output has passed (never the last one) and returns the song time at
// played_frames, interpolated between the first two entries (held at the first across a
// loop's restart). times must not be empty.
double SongTimeAt(std::vector<BlockTime>& times, int64_t played_frames);

// Now on the steady clock, in nanoseconds since its epoch: when a position report was taken,
// and how long ago, on any thread.
int64_t SteadyNowNs();

// The job's stop time in whole milliseconds (halves up), or position_ms + 1 when that is not
// later than the position, so the reported stop always lies after the position.
int64_t ReportedStopMs(double job_stop_time, int64_t position_ms);
