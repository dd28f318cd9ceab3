#pragma once
// Computes the spectrograms of a mono signal: a coarse preview at constant Q, from it a map
// of filter Q values, and the main spectrogram whose resonators take their Q from that map
// cell by cell. Run and Recompute work on a job; RunOnSignal does the same passes on plain
// samples (the developer tools use it). One object serves one step; the passes run on the
// worker pool and ProgressUpdate and Message may be emitted on worker threads (connect
// directly); the announcements come from the calling thread.
#include <QObject>
#include <atomic>
#include <memory>
#include <string>

#include "engine/spectrogram/ResonatorBank.h"
#include "model/job/JobTasks.h"
#include "model/job/Spectrogram.h"

class TranscriptionJob;

class AutoFocusSpectrogram : public QObject {
  Q_OBJECT
 public:
  AutoFocusSpectrogram();
  ~AutoFocusSpectrogram() override;

  // The job's spectrograms from its mono signal: preview (announced shown, not listed),
  // Q-map, main spectrogram (listed in gui_spectrograms, announced shown and listed, once).
  // Sets spectrogram_ready, also when the job was cancelled meanwhile.
  void Run(std::shared_ptr<TranscriptionJob> job);
  // Recomputes only the main spectrogram at the job's own resolution and time step with the
  // Q-map of the earlier Run, and announces it shown again (already listed).
  void Recompute(std::shared_ptr<TranscriptionJob> job);

  // The job-free step: preview, Q-map and main spectrogram (4 bins per key, 0.01 s) of the
  // range start..stop (seconds) that signal holds from its first sample on. Announces the
  // preview and the main spectrogram like Run.
  void RunOnSignal(const MonoSignal& signal, double start, double stop, int thread_count,
                   Spectrogram& preview, Spectrogram& q_map, Spectrogram& main);
  // Stops the step at its next check (and cancels the job, when there is one); any thread.
  void RequestCancel() { Cancel(); }
  bool IsCancelled() const;

 signals:
  void Message(std::string message, bool is_fatal_error);
  void ProgressUpdate(std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task, int finished,
                      int count);
  void SpectrogramReady(bool display_to_user, bool add_to_gui, const Spectrogram* spectrogram);

 private:
  // Points the step at the job's signal, spectrograms and texts.
  void BindJob(const std::shared_ptr<TranscriptionJob>& job);
  // Preview, Q-map, then the main spectrogram with its levels.
  void ComputeAll(double main_bins_per_key, double main_time_step);
  void SetupSpectrograms(double main_bins_per_key, double main_time_step);
  void ComputePreviewAndQMap();
  // Fills every bin of target on the worker pool; nothing once cancelled.
  void ComputeSpectrogram(int task, Spectrogram& target, const Spectrogram* q_map);
  void Cancel();

  std::shared_ptr<TranscriptionJob> job_;
  double low_percentile_ = 97.0;
  double high_percentile_ = 98.0;
  double base_q_ = 5.0;
  double q_divisor_ = 15.0;
  double time_step_ = 0.01;
  double preview_bins_per_key_ = 0.602;
  int32_t task_ = JobTasks::PREVIEW_SPECTROGRAM;
  int32_t pass_bin_count_ = 0;

  // The running step.
  MonoSignal signal_;
  double start_time_ = 0.0;
  double stop_time_ = 0.0;
  int thread_count_ = 1;
  Spectrogram* preview_ = nullptr;
  Spectrogram* q_map_ = nullptr;
  Spectrogram* main_ = nullptr;
  std::atomic<bool> cancelled_{false};
  std::string out_of_memory_text_;
  QString preview_name_;
  QString main_name_;
};
