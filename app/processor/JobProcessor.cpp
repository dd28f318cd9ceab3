/*
 * Takes one job at a time from its input to its outputs. ProcessJob picks up newly published
 * preferences, then runs the installed pipeline or the built-in one, which sends project files,
 * MIDI files and audio down separate roads. The steps themselves are mostly replaceable drivers
 * that work on the shared job, and results leave as signals. Cancelling is cooperative: steps set
 * a flag on the job, and the roads test it between steps and return early, so the order of steps
 * and tests matters.
 */
#include "app/processor/JobProcessor.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <new>

#include "app/language/LanguageStrings.h"
#include "app/processor/RangeNotes.h"
#include "engine/audio/JobMemory.h"
#include "model/job/TranscriptionJob.h"
#include "model/util/PathText.h"

namespace {

double NowMs() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()); }

}  // namespace

// Built without a parent because Qt refuses to move an object that has one to another thread.
JobProcessor::JobProcessor(LanguageStrings* language_strings, const Preferences* preferences,
                           AppPaths* app_paths)
    : QObject(nullptr),
      language_strings_(language_strings),
      preferences_(*preferences),
      app_paths_(app_paths),
      drivers_(PipelineDrivers::Standard(app_paths)) {}

// The copy is made before the lock is taken, which keeps the wait short. A copy not yet picked up
// is replaced, so the next job sees only the newest.
void JobProcessor::PublishPreferences(const Preferences& copy) {
  auto published = std::make_unique<Preferences>(copy);
  std::lock_guard<std::mutex> lock(published_mutex_);
  published_ = std::move(published);
}

// Only the pointer changes hands under the lock; preferences_ itself belongs to the processing
// thread and is assigned outside it. With nothing published, the old preferences stay.
void JobProcessor::TakePublishedPreferences() {
  std::unique_ptr<Preferences> published;
  {
    std::lock_guard<std::mutex> lock(published_mutex_);
    published = std::move(published_);
  }
  if (published) preferences_ = std::move(*published);
}

void JobProcessor::ProcessJob(std::shared_ptr<TranscriptionJob> job) {
  TakePublishedPreferences();
  if (!job || job->cancelled) return;
  const double now = NowMs();
  job->started_ms = now;
  // Stands in until a road sets the real end, so a job that stops early has a running time of
  // zero.
  job->finished_ms = now;
  try {
    if (pipeline_) {
      pipeline_(*this, job);
    } else {
      RunPipeline(job);
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory ends this job only: the message is not fatal, and the processor can
    // take the next one.
    job->Cancel(job);
    emit Message(language_strings_->Snapshot()->OUT_OF_MEMORY, false);
  }
}

std::vector<TaskWeight> JobProcessor::WeightsWithoutNotes() {
  return {{JobTasks::LOADING_AUDIO, 0.08},
          {JobTasks::RHYTHM, 0.23},
          {JobTasks::PREVIEW_SPECTROGRAM, 0.15},
          {JobTasks::LEFT_SPECTROGRAM, 0.54}};
}

// The shares without notes scaled by 0.9 (0.08 becomes 0.072), leaving 0.1 for the notes; the sum
// stays 1.
std::vector<TaskWeight> JobProcessor::WeightsWithGpuNotes() {
  return {{JobTasks::LOADING_AUDIO, 0.072},
          {JobTasks::RHYTHM, 0.207},
          {JobTasks::PREVIEW_SPECTROGRAM, 0.135},
          {JobTasks::LEFT_SPECTROGRAM, 0.486},
          {JobTasks::FINDING_NOTES, 0.1}};
}

// Here the same shares are halved, as finding the notes takes the other half.
std::vector<TaskWeight> JobProcessor::WeightsWithProcessorNotes() {
  return {{JobTasks::LOADING_AUDIO, 0.04},
          {JobTasks::RHYTHM, 0.115},
          {JobTasks::PREVIEW_SPECTROGRAM, 0.075},
          {JobTasks::LEFT_SPECTROGRAM, 0.27},
          {JobTasks::FINDING_NOTES, 0.5}};
}

void JobProcessor::StartJob(std::shared_ptr<TranscriptionJob> job) {
  if (job->cancelled) return;
  emit StartedJob(job);
  if (!job->find_notes) {
    task_weights_ = WeightsWithoutNotes();
  } else if (drivers_.gpu_available && drivers_.gpu_available()) {
    task_weights_ = WeightsWithGpuNotes();
  } else {
    task_weights_ = WeightsWithProcessorNotes();
  }
}

// Entries before the task count as done, so the table must list tasks in the order they run.
// Without notes, RHYTHM at 50 of 100 gives 0.08 + 0.5 * 0.23 = 0.195. A max of 0 means no progress
// within the task is known and avoids a division by zero.
void JobProcessor::CalculateProgress(std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task,
                                     int current, int max) {
  double fraction = 0.0;
  for (const TaskWeight& entry : task_weights_) {
    if (entry.task == task) {
      if (max > 0) fraction += static_cast<double>(current) / max * entry.weight;
      break;
    }
    fraction += entry.weight;
  }
  emit ProgressUpdate(job, task, current, max, fraction);
}

void JobProcessor::RunPipeline(std::shared_ptr<TranscriptionJob> job) {
  job->input_type = FileTypeOfFile(job->input_filename);
  // Needs input_type, set just above. A refused input ends here, before StartedJob is sent.
  if (!InputIsReadable(job)) return;
  QStringList folders;
  for (const QString& path : job->OutputPaths()) folders << path;
  MakeParentFolders(folders);
  StartJob(job);
  if (job->IsPvxdFile()) {
    const std::string note = ProjectRangeNote(RequestedRangeOf(*job));
    if (!note.empty()) emit Notice(note);
    LoadProject(job->input_filename, job);
    CompleteAlternateFile(job);
  } else if (job->IsMidiFile()) {
    RunMidiRoad(job);
  } else {
    RunAudioRoad(job);
  }
}

void JobProcessor::ReportRange(const RequestedRange& asked,
                               const std::shared_ptr<TranscriptionJob>& job) {
  const std::string note = RangeChangeNote(asked, *job);
  if (!note.empty()) emit Notice(note);
}

bool JobProcessor::InputIsReadable(const std::shared_ptr<TranscriptionJob>& job) {
  // A named pipe, a device or a folder would block a reader or give it no end; a missing
  // file is left to the readers, which say so in their own words.
  const QFileInfo input(job->input_filename);
  const auto texts = language_strings_->Snapshot();
  if (!input.exists()) return true;
  if (input.isFile() && job->input_type != INPUT_MUSICXML) return true;
  if (input.isFile()) {
    emit Message(texts->SCORE_NOT_RECORDING, false);
  } else {
    emit Message((input.isDir() ? texts->INPUT_IS_FOLDER : texts->FILE_READ_FAILED) + " " +
                     job->input_filename.toStdString(),
                 false);
  }
  job->Cancel(job);
  return false;
}

void JobProcessor::RunMidiRoad(std::shared_ptr<TranscriptionJob> job) {
  // Taken before the import, so that ReportRange can compare the request with what the job holds
  // afterwards.
  const RequestedRange asked = RequestedRangeOf(*job);
  drivers_.import_midi(*this, job);
  if (job->cancelled) return;
  ReportRange(asked, job);
  if (!DetectBeats(job)) return;
  if (!LoadSpectrograms(false, job)) return;
  drivers_.analyse_music(*this, job);
  CompleteAlternateFile(job);
}

void JobProcessor::RunAudioRoad(std::shared_ptr<TranscriptionJob> job) {
  emit LogStep(QStringLiteral("Loading audio"));
  CalculateProgress(job, JobTasks::LOADING_AUDIO, 0, 0);
  const RequestedRange asked = RequestedRangeOf(*job);
  drivers_.decode_audio(*this, job);
  if (job->cancelled) return;
  ReportRange(asked, job);
  // Comes before the later steps read export_settings, such as the smallest-note value below.
  job->sheet_overrides.ApplyTo(job->export_settings);
  if (job->cancelled) return;
  emit AudioReady(job);
  // Encoded while the analysis runs rather than after it: a long song's stream takes many
  // seconds, and the project file would wait for them at the end.
  if (drivers_.start_project_audio && !job->output_paths[TranscriptionJob::kSlotProject].isEmpty())
    drivers_.start_project_audio(job);
  if (!DetectBeats(job)) return;
  if (!LoadSpectrograms(false, job)) return;
  if (job->find_notes) {
    emit LogStep(QStringLiteral("Loading notes"));
    drivers_.find_notes(*this, job);
    job_memory::ReturnFreedMemory();
  }
  if (job->cancelled) return;
  // Set ahead of analyse_music so the analysis works with it; zero or less leaves the note data's
  // own value.
  if (job->export_settings.smallest_notes_per_quarter > 0) {
    job->note_data.SetSmallestNotesPerQuarter(job->export_settings.smallest_notes_per_quarter);
  }
  drivers_.analyse_music(*this, job);
  job->notes_ready = true;
  emit NotesReady(job);
  job->SetHasUnsavedChanges(true, true);
  SaveOutputs(job);
  // The second pass, with recompute set, waits until the notes are announced and the outputs
  // saved. A time_step of 5 asks for it; a freq_resolution of 4.0 with a time_step of 10 does not.
  if (job->find_notes && (job->freq_resolution > 4.0 || job->time_step < 10)) {
    LoadSpectrograms(true, job);
  }
  job->actions.Clear();
  job->finished_ms = NowMs();
  // Set before the signal, so that whoever receives it finds the job already marked finished.
  job->finished = true;
  emit FinishedJob(job);
}
