#pragma once
// A job's audio as a processed song of quiet mono audio, which a project file can hold.
#include <cstddef>

#include "model/job/TranscriptionJob.h"

inline void GiveQuietSong(TranscriptionJob& job, int seconds) {
  job.sample_rate = 44100;
  job.channel_count = 1;
  job.frame_count = seconds * 44100;
  job.duration = job.stop_time = seconds;
  job.samples.assign(std::size_t(job.frame_count), 0);
  job.mono.assign(std::size_t(job.frame_count), 0.0f);
}
