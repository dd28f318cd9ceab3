// The beat, spectrogram, project-loading and completion steps of JobProcessor.
#include <QDateTime>

#include "app/processor/JobProcessor.h"
#include "engine/audio/JobMemory.h"
#include "model/job/TranscriptionJob.h"

bool JobProcessor::DetectBeats(std::shared_ptr<TranscriptionJob> job) {
  emit LogStep(QStringLiteral("Detecting beats"));
  // The fraction moves to the start of beat detection before the detector's first report.
  CalculateProgress(job, JobTasks::RHYTHM, 0, drivers_.beat_progress_total);
  drivers_.detect_beats(*this, job);
  job_memory::ReturnFreedMemory();
  if (job->cancelled) return false;
  emit LogStep(QStringLiteral("Found %1 beats, %2 measures")
                   .arg(job->beats.size())
                   .arg(job->beats_analyzer.measures_.size()));
  return true;
}

bool JobProcessor::LoadSpectrograms(bool recompute, std::shared_ptr<TranscriptionJob> job) {
  emit LogStep(QStringLiteral("Loading spectrograms"));
  drivers_.spectrograms(*this, recompute, job);
  job_memory::ReturnFreedMemory();
  return !job->cancelled;
}

void JobProcessor::LoadProject(const QString& path, std::shared_ptr<TranscriptionJob> job) {
  const int version = drivers_.load_project(*this, path, job);
  if (job->cancelled) return;
  if (job->beats.empty()) DetectBeats(job);
  if (!job->spectrogram_ready) LoadSpectrograms(false, job);
  emit LogStep(QStringLiteral("Read PVXD: version=%1, current_version=%2")
                   .arg(version)
                   .arg(drivers_.project_current_version));
}

void JobProcessor::CompleteAlternateFile(std::shared_ptr<TranscriptionJob> job) {
  if (job->cancelled) return;
  job->sheet_overrides.ApplyTo(job->export_settings);
  emit SpectrogramReady(true, true, &job->spectrogram, job);
  job->notes_ready = true;
  emit NotesReady(job);
  const bool project_written = WriteOutputs(job);
  // From now on a save writes back to the project file the job was opened from.
  if (job->IsPvxdFile()) job->output_paths[TranscriptionJob::kSlotProject] = job->input_filename;
  job->actions.Clear();
  job->finished = true;
  job->finished_ms = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
  // A project file that could not be written leaves the job unsaved, so it is not lost.
  if (project_written) job->SetHasUnsavedChanges(false, true);
  emit FinishedJob(job);
}
