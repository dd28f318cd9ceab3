/*
 * Keeps the range as dynamic properties on the job itself, so queueing it again overwrites the
 * earlier copy.
 */
#include "app/manager/QueuedRange.h"

#include <QVariant>

#include "model/job/TranscriptionJob.h"

namespace {

constexpr char kWhole[] = "queued_whole_song";
constexpr char kStart[] = "queued_start_time";
constexpr char kStop[] = "queued_stop_time";

}  // namespace

void KeepQueuedRange(TranscriptionJob& job) {
  job.setProperty(kWhole, job.whole_song);
  job.setProperty(kStart, job.start_time);
  job.setProperty(kStop, job.stop_time);
}

RequestedRange QueuedRangeOf(const TranscriptionJob& job) {
  RequestedRange range;
  // A job never queued gives an invalid QVariant, whose toBool() is false, hence the isValid()
  // test.
  range.whole_song = job.property(kWhole).toBool() || !job.property(kWhole).isValid();
  range.start_time = job.property(kStart).toDouble();
  range.stop_time = job.property(kStop).toDouble();
  return range;
}
