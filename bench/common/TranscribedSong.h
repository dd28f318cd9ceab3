#pragma once
// A recording taken through the whole pipeline as the program takes it (decoding, beats,
// spectrograms, notes), for the editor benchmarks to time on real music.
#include <QString>
#include <memory>

#include "app/manager/JobManager.h"

class TranscriptionJob;

struct TranscribedSong {
  std::unique_ptr<JobManager> manager;  // owns the job's processing; keep it while timing
  std::shared_ptr<TranscriptionJob> job;
};

// Runs the event loop until the job is done. Null job (with a message on stderr) when the
// recording could not be read or the run failed.
TranscribedSong TranscribeSong(const QString& path);
