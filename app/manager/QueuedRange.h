#pragma once
// The range a job was asked to process, kept when it is queued. The decoding thread fits the
// job's start_time and stop_time to the audio while the window may still be reading them for
// its log, so the window reads this copy, written and read on the thread that queues jobs.
#include "app/processor/RangeNotes.h"

class TranscriptionJob;

void KeepQueuedRange(TranscriptionJob& job);
// The kept range, or a whole song's when the job was never queued.
RequestedRange QueuedRangeOf(const TranscriptionJob& job);
