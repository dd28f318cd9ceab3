#pragma once
// Carries each job through the pipeline on the JobManager's processing thread, one job at a
// time. Lives inside the JobManager; its pointers name services the JobManager declares
// before it, so they outlive it. Everything it reports leaves through its signals.
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/JobTasks.h"

class AppPaths;
class LanguageStrings;
struct Preferences;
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

  JobProcessor(LanguageStrings* language_strings, Preferences* preferences, AppPaths* app_paths);

  QTemporaryDir* TempDir() { return &temp_dir_; }
  // Replaces the pipeline; tests use it to fake the processing steps.
  void SetPipeline(Pipeline pipeline) { pipeline_ = std::move(pipeline); }

  // Announces the job and chooses its progress table; nothing for a cancelled job.
  void StartJob(std::shared_ptr<TranscriptionJob> job);
  void SetTaskWeights(std::vector<TaskWeight> weights) { task_weights_ = std::move(weights); }

 public slots:
  void ProcessJob(std::shared_ptr<TranscriptionJob> job);
  void CalculateProgress(std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task, int current,
                         int max);

 signals:
  void StartedJob(std::shared_ptr<TranscriptionJob> job);
  void ProgressUpdate(std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task, int task_current,
                      int task_max, double job_fraction);
  void AudioReady(std::shared_ptr<TranscriptionJob> job);
  void SpectrogramReady(bool display_to_user, bool add_to_gui, const Spectrogram* spectrogram);
  void NotesReady(std::shared_ptr<TranscriptionJob> job);
  void SheetMusicReady(bool open_when_done, bool print_when_done, QString sheet_music_filename,
                       std::shared_ptr<TranscriptionJob> job);
  void FinishedJob(std::shared_ptr<TranscriptionJob> job);
  void Message(std::string message, bool is_fatal_error = false);
  void LogStep(QString message);
  void SavePdf(std::shared_ptr<TranscriptionJob> job);

 private:
  // The whole road of one job: input, beats, spectrograms, notes, outputs.
  void RunPipeline(std::shared_ptr<TranscriptionJob> job);

  QTemporaryDir temp_dir_;
  std::vector<TaskWeight> task_weights_;
  LanguageStrings* language_strings_;
  Preferences* preferences_;
  AppPaths* app_paths_;
  Pipeline pipeline_;
};
