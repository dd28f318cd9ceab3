#pragma once
// Task codes carried by every ProgressUpdate of a pipeline step; the progress accounting
// weighs them in this order. Codes outside the enumeration (the spectrogram recompute sends
// 7) count as past every weighted task.
namespace JobTasks {
enum Tasks {
  LOADING_AUDIO = 0,
  RHYTHM = 1,
  PREVIEW_SPECTROGRAM = 2,
  LEFT_SPECTROGRAM = 3,
  RIGHT_SPECTROGRAM = 4,
  FINDING_NOTES = 5,
  SAVING_FILE = 6,
};
}  // namespace JobTasks
