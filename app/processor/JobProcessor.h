#pragma once
// Carries each job through the pipeline on the JobManager's processing thread, one job at a
// time. Lives inside the JobManager; its pointers name services the JobManager declares
// before it, so they outlive it. Everything it reports leaves through its signals.
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/processor/PipelineDrivers.h"
#include "model/job/JobTasks.h"
#include "model/settings/Preferences.h"

class AppPaths;
class LanguageStrings;
struct RequestedRange;
struct Spectrogram;
class TranscriptionJob;

// One entry of a job's progress table: a task and its share of the whole job.
struct TaskWeight {
  JobTasks::Tasks task;
  double weight;
};

class JobProcessor : public QObject {
  Q_OBJECT

 public:
  // The pipeline run for each job that is not cancelled when it arrives.
  using Pipeline = std::function<void(JobProcessor& processor, std::shared_ptr<TranscriptionJob> job)>;

  // Keeps a copy of the preferences: the GUI thread changes the record while jobs run.
  JobProcessor(LanguageStrings* language_strings, const Preferences* preferences, AppPaths* app_paths);

  // Processing thread (or before the processor moves there): the preferences the pipeline
  // reads from now on.
  void UsePreferences(const Preferences& copy) { preferences_ = copy; }
  // Any thread (JobManager::PublishPreferences): the preferences the pipeline reads from its
  // next job on. A std::mutex hands them over, which race checkers can follow, unlike a
  // queued call through Qt's event loop.
  void PublishPreferences(const Preferences& copy);
  const Preferences& PreferencesInUse() const { return preferences_; }

  QTemporaryDir* TempDir() { return &temp_dir_; }
  // Replaces the whole pipeline; tests use it to fake the processing of a job.
  void SetPipeline(Pipeline pipeline) { pipeline_ = std::move(pipeline); }
  // Replaces the steps the pipeline calls; tests use it to fake single steps.
  void SetDrivers(PipelineDrivers drivers) { drivers_ = std::move(drivers); }
  PipelineDrivers& Drivers() { return drivers_; }

  // Announces the job and chooses its progress table; nothing for a cancelled job.
  void StartJob(std::shared_ptr<TranscriptionJob> job);
  void SetTaskWeights(std::vector<TaskWeight> weights) { task_weights_ = std::move(weights); }
  const std::vector<TaskWeight>& TaskWeights() const { return task_weights_; }
  static std::vector<TaskWeight> WeightsWithoutNotes();
  static std::vector<TaskWeight> WeightsWithGpuNotes();
  static std::vector<TaskWeight> WeightsWithProcessorNotes();

  // Pipeline steps, processing thread. Both return false when the job is cancelled after them.
  bool DetectBeats(std::shared_ptr<TranscriptionJob> job);
  bool LoadSpectrograms(bool recompute, std::shared_ptr<TranscriptionJob> job);
  void LoadProject(const QString& path, std::shared_ptr<TranscriptionJob> job);
  // Ends a project-file or MIDI job: reports, outputs, finished and saved.
  void CompleteAlternateFile(std::shared_ptr<TranscriptionJob> job);

  // Output writers. SaveOutputs runs on the processing thread and may wait there for the
  // main thread to render the PDF; the others run on the caller's thread, and all report
  // their failures through Message; each writer is true when its file was written.
  void SaveOutputs(std::shared_ptr<TranscriptionJob> job);
  bool SaveSheetMusic(std::shared_ptr<TranscriptionJob> job, bool open_when_done,
                      bool print_when_done);
  // The project file's slow half (audio, spectrogram, the file write) goes through run_slow
  // when one is given, which may run it on another thread and returns its result.
  using SlowStep = std::function<bool()>;
  using SlowStepRunner = std::function<bool(const SlowStep& step)>;
  bool SaveProject(std::shared_ptr<TranscriptionJob> job, const SlowStepRunner& run_slow = nullptr);
  bool SaveMidi(std::shared_ptr<TranscriptionJob> job);
  bool WriteSpectrogramCsv(std::shared_ptr<TranscriptionJob> job);
  // Whether anything shows the score that a job writes to be opened after processing (a
  // window does); when nothing does, no such score is written. Before the processing starts.
  void SetScoresShown(bool shown) { scores_shown_ = shown; }
  // How long the processing thread waits for a PDF before it gives up on it (ms).
  void SetPdfTimeoutMs(int ms) { pdf_timeout_ms_ = ms; }
  // Any thread: a PDF wait in progress, and every later one, ends at once (shutdown).
  void AbandonPdfWaits() { abandon_pdf_waits_ = true; }

 public slots:
  void ProcessJob(std::shared_ptr<TranscriptionJob> job);
  void CalculateProgress(std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task, int current,
                         int max);

 signals:
  void StartedJob(std::shared_ptr<TranscriptionJob> job);
  void ProgressUpdate(std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task, int task_current,
                      int task_max, double job_fraction);
  void AudioReady(std::shared_ptr<TranscriptionJob> job);
  // The job travels with its spectrogram, so the picture outlives the queued hop even when
  // the job is dropped meanwhile.
  void SpectrogramReady(bool display_to_user, bool add_to_gui, const Spectrogram* spectrogram,
                        std::shared_ptr<TranscriptionJob> job);
  void NotesReady(std::shared_ptr<TranscriptionJob> job);
  void SheetMusicReady(bool open_when_done, bool print_when_done, QString sheet_music_filename,
                       std::shared_ptr<TranscriptionJob> job);
  void FinishedJob(std::shared_ptr<TranscriptionJob> job);
  void Message(std::string message, bool is_fatal_error = false);
  // What was done instead of what was asked, or how an input was read: not a failure.
  void Notice(std::string message);
  void LogStep(QString message);
  void SavePdf(std::shared_ptr<TranscriptionJob> job);

 private:
  // The whole road of one job: input, beats, spectrograms, notes, outputs.
  void RunPipeline(std::shared_ptr<TranscriptionJob> job);
  void RunAudioRoad(std::shared_ptr<TranscriptionJob> job);
  void RunMidiRoad(std::shared_ptr<TranscriptionJob> job);
  // A notice when the decoded part differs from the range the job asked for.
  void ReportRange(const RequestedRange& asked, const std::shared_ptr<TranscriptionJob>& job);
  // False, with a message and the job cancelled, when the input is there but not a file, or
  // is a score (a MusicXML file, told by its content too), which is not transcribed.
  bool InputIsReadable(const std::shared_ptr<TranscriptionJob>& job);
  // The score file of a job without a MusicXML path: its input's base name in a folder of
  // its own inside the temporary folder, so saves of same-named inputs never swap scores.
  QString TempSheetMusicPath(const std::shared_ptr<TranscriptionJob>& job);
  void WaitForPdf(const std::shared_ptr<TranscriptionJob>& job);
  // SaveOutputs; false when a requested project file could not be written.
  bool WriteOutputs(std::shared_ptr<TranscriptionJob> job);
  void ReportWriteFailure(const QString& path);
  // Before each job: the preferences published since the last one, if any.
  void TakePublishedPreferences();

  QTemporaryDir temp_dir_;
  bool scores_shown_ = true;
  std::vector<TaskWeight> task_weights_;
  LanguageStrings* language_strings_;
  Preferences preferences_;
  std::mutex published_mutex_;
  std::unique_ptr<Preferences> published_;
  AppPaths* app_paths_;
  Pipeline pipeline_;
  PipelineDrivers drivers_;
  std::atomic<int> temp_score_count_{0};
  int pdf_timeout_ms_ = 120000;
  std::atomic<bool> abandon_pdf_waits_{false};
};
