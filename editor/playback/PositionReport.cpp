#include "editor/playback/PositionReport.h"

#include <chrono>
#include <cstddef>

int64_t PlayedFrames(double sample_rate, int64_t processed_usecs) {
  return static_cast<int64_t>((sample_rate / 1000000.0) * static_cast<double>(processed_usecs));
}

double SongTimeAt(std::vector<BlockTime>& times, int64_t played_frames) {
  std::size_t passed = 0;
  while (times.size() - passed >= 2 && times[passed + 1].output_frame < played_frames) ++passed;
  times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(passed));
  if (times.size() == 1) return times.front().song_time;
  const BlockTime& first = times[0];
  const BlockTime& second = times[1];
  // Across a loop's restart the song time falls back: until the output reaches the restart,
  // it still plays the end of the range, so the position holds there instead of sliding
  // backwards through the whole range.
  if (second.song_time < first.song_time) return first.song_time;
  const double t = static_cast<double>(played_frames - first.output_frame) /
                   static_cast<double>(second.output_frame - first.output_frame);
  return (1.0 - t) * first.song_time + t * second.song_time;
}

int64_t ReportedStopMs(double job_stop_time, int64_t position_ms) {
  const int64_t job_stop_ms = static_cast<int64_t>(job_stop_time * 1000.0 + 0.5);
  return job_stop_ms > position_ms ? job_stop_ms : position_ms + 1;
}

int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
