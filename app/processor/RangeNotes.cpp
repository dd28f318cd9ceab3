/*
 * Builds the notes for a range request that was not met, with an empty string meaning there is
 * nothing to tell. The request is copied from the job first and later compared with the times the
 * job then holds.
 */
#include "app/processor/RangeNotes.h"

#include <cmath>

#include "model/job/TranscriptionJob.h"

namespace {

// Half a millisecond: 12.3404 s against 12.34 s counts as unmoved, 12.341 s as moved.
constexpr double kToleranceSeconds = 0.0005;  // the command line counts in milliseconds

std::string Ms(double seconds) { return std::to_string(std::llround(seconds * 1000.0)) + " ms"; }

std::string RangeText(double start, double stop) {
  return Ms(start) + " to " + (stop > 0.0 ? Ms(stop) : std::string("the end"));
}

}  // namespace

RequestedRange RequestedRangeOf(const TranscriptionJob& job) {
  return {job.whole_song, job.start_time, job.stop_time};
}

std::string RangeChangeNote(const RequestedRange& asked, const TranscriptionJob& job) {
  if (asked.whole_song) return std::string();
  const bool start_moved = std::abs(job.start_time - asked.start_time) > kToleranceSeconds;
  // A requested stop of 0 is open-ended, so whatever stop the job ends up with is no change.
  const bool stop_moved =
      asked.stop_time > 0.0 && std::abs(job.stop_time - asked.stop_time) > kToleranceSeconds;
  if (!start_moved && !stop_moved) return std::string();
  // Without the recording's own length, a range that does not fit ends at the end of the audio.
  const double length = job.audio_length > 0.0 ? job.audio_length : job.stop_time;
  // Asking for 5 to 200 s of a 180 s recording reports 5000 ms to 200000 ms as requested and 5000
  // ms to 180000 ms as processed.
  return "Note: the requested range " + RangeText(asked.start_time, asked.stop_time) +
         " does not fit the audio (" + Ms(length) + " long); " +
         RangeText(job.start_time, job.stop_time) + " was processed instead.";
}

std::string ProjectRangeNote(const RequestedRange& asked) {
  if (asked.whole_song) return std::string();
  return "Note: start and end times apply to recordings only; the whole project was processed.";
}
