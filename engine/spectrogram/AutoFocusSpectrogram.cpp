#include "engine/spectrogram/AutoFocusSpectrogram.h"

#include <algorithm>

#include "engine/spectrogram/QMapBuilder.h"
#include "engine/workers/RunMultithread.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/Strings.h"

namespace {
constexpr double kMainBinsPerKey = 4.0;
constexpr int kPasses = 2;
constexpr double kMainQ = 12.0;  // recorded only: the main passes take Q from the Q-map
constexpr double kPreviewTimeStep = 0.005;
constexpr double kQMapTimeStep = 0.1;
// Task code of the recompute pass; no JobTasks value, so the progress shows every weighted
// task done.
constexpr int kRecomputeTask = 7;
constexpr char kOutOfMemoryFallback[] = "Out of memory.";
}  // namespace

AutoFocusSpectrogram::AutoFocusSpectrogram() : out_of_memory_text_(kOutOfMemoryFallback) {}

AutoFocusSpectrogram::~AutoFocusSpectrogram() = default;

bool AutoFocusSpectrogram::IsCancelled() const { return cancelled_ || (job_ && job_->cancelled); }

void AutoFocusSpectrogram::Cancel() {
  cancelled_ = true;
  if (job_) job_->Cancel(job_);
}

void AutoFocusSpectrogram::Run(std::shared_ptr<TranscriptionJob> job) {
  if (job->cancelled) return;
  BindJob(job);
  // Note detection needs 4 bins per key at 0.01 s; a display-only job (or a MIDI input, whose
  // notes are known) gets the resolution it asked for.
  const bool midi = job->IsMidiFile();
  const bool own_resolution = !job->find_notes || midi;
  ComputeAll(own_resolution ? job->freq_resolution : kMainBinsPerKey,
             midi ? job->time_step / 1000.0 : time_step_);
  job->gui_spectrograms.push_back(main_);
  // Announced once: a listing receiver adds one entry per listed announcement.
  if (!IsCancelled()) emit SpectrogramReady(true, true, main_);
  job->spectrogram_ready = true;
  job_.reset();
}

void AutoFocusSpectrogram::Recompute(std::shared_ptr<TranscriptionJob> job) {
  // A cancelled job keeps the spectrogram the window already shows.
  if (job->cancelled) return;
  BindJob(job);
  main_->time_step = job->time_step / 1000.0;
  main_->Init(job->start_time, job->stop_time, job->freq_resolution);
  ComputeSpectrogram(kRecomputeTask, *main_, q_map_);
  main_->ComputeLevels();
  if (!IsCancelled()) {
    emit SpectrogramReady(true, false, main_);
    job_.reset();
  }
}

void AutoFocusSpectrogram::BindJob(const std::shared_ptr<TranscriptionJob>& job) {
  job_ = job;
  signal_ = MonoSignal{job->mono.data(), job->mono.size(), job->sample_rate};
  start_time_ = job->start_time;
  stop_time_ = job->stop_time;
  thread_count_ = std::max(1, static_cast<int>(job->thread_count));
  preview_ = &job->preview_spectrogram;
  q_map_ = &job->q_map;
  main_ = &job->spectrogram;
  const auto texts = job->strings.Get();
  out_of_memory_text_ = texts->OUT_OF_MEMORY.empty() ? kOutOfMemoryFallback : texts->OUT_OF_MEMORY;
  preview_name_ = QString::fromStdString(texts->GUI_SPECTROGRAM_NAME_PREVIEW);
  main_name_ = QString::fromStdString(texts->GUI_SPECTROGRAM_NAME_COMBINED_CHANNELS);
}

void AutoFocusSpectrogram::RunOnSignal(const MonoSignal& signal, double start, double stop,
                                       int thread_count, Spectrogram& preview,
                                       Spectrogram& q_map, Spectrogram& main) {
  if (IsCancelled()) return;
  signal_ = signal;
  start_time_ = start;
  stop_time_ = stop;
  thread_count_ = std::max(1, thread_count);
  preview_ = &preview;
  q_map_ = &q_map;
  main_ = &main;
  ComputeAll(kMainBinsPerKey, time_step_);
  if (!IsCancelled()) emit SpectrogramReady(true, true, &main);
}

void AutoFocusSpectrogram::ComputeAll(double main_bins_per_key, double main_time_step) {
  SetupSpectrograms(main_bins_per_key, main_time_step);
  ComputePreviewAndQMap();
  ComputeSpectrogram(JobTasks::LEFT_SPECTROGRAM, *main_, q_map_);
  main_->ComputeLevels();
}

void AutoFocusSpectrogram::SetupSpectrograms(double main_bins_per_key, double main_time_step) {
  main_->passes = kPasses;
  main_->q = kMainQ;
  main_->time_step = main_time_step;
  main_->Init(start_time_, stop_time_, main_bins_per_key);

  preview_->passes = kPasses;
  preview_->q = base_q_;
  preview_->time_step = kPreviewTimeStep;
  preview_->Init(start_time_, stop_time_, preview_bins_per_key_);

  q_map_->q = preview_->q;
  q_map_->bins_per_key = preview_->bins_per_key;
  q_map_->bins_per_octave = preview_->bins_per_octave;
  q_map_->passes = preview_->passes;
  q_map_->time_step = kQMapTimeStep;
  q_map_->Init(start_time_, stop_time_, preview_bins_per_key_);

  for (Spectrogram* s : {preview_, main_}) {
    s->low_percentile = static_cast<float>(low_percentile_);
    s->high_percentile = static_cast<float>(high_percentile_);
  }
  preview_->name = preview_name_;
  q_map_->name = QStringLiteral("Q-map");
  main_->name = main_name_;
}

void AutoFocusSpectrogram::ComputePreviewAndQMap() {
  ComputeSpectrogram(JobTasks::PREVIEW_SPECTROGRAM, *preview_, nullptr);
  preview_->ComputeLevels();
  // The Q-map rule reads magnitudes relative to the preview's 98th percentile.
  preview_->Scale(1.0 / preview_->high_level);
  if (IsCancelled()) return;
  emit SpectrogramReady(true, false, preview_);
  BuildQMap(*preview_, *q_map_, base_q_, q_divisor_);
}

void AutoFocusSpectrogram::ComputeSpectrogram(int task, Spectrogram& target,
                                              const Spectrogram* q_map) {
  if (IsCancelled()) return;
  // Without a computed Q-map (none was made for this job) every frame takes target.q.
  if (q_map != nullptr && (q_map->data.empty() || q_map->frame_count < 1)) q_map = nullptr;
  task_ = task;
  pass_bin_count_ = target.bin_count;
  const int groups = (target.bin_count + kResonatorLanes - 1) / kResonatorLanes;
  std::atomic<bool> out_of_memory{false};
  RunMultithread pool(groups, thread_count_, [&](int group, int) {
    // Bins after a cancellation stay zero; the step ends quickly.
    if (IsCancelled()) return;
    const int first = group * kResonatorLanes;
    const int count = std::min(kResonatorLanes, target.bin_count - first);
    if (!ComputeResonatorBins(signal_, target, q_map, first, count)) out_of_memory = true;
  });
  connect(
      &pool, &RunMultithread::ProgressUpdate, this,
      [this](int finished_groups) {
        const int finished = std::min(finished_groups * kResonatorLanes, pass_bin_count_);
        emit ProgressUpdate(job_, static_cast<JobTasks::Tasks>(task_), finished, pass_bin_count_);
      },
      Qt::DirectConnection);
  connect(
      &pool, &RunMultithread::OutOfMemory, this,
      [this, &out_of_memory] {
        out_of_memory = true;
        Cancel();
      },
      Qt::DirectConnection);
  pool.Run();
  // A bin whose buffer could not be had keeps zeros and the pass goes on; the user hears of
  // it once per pass, not once per bin.
  if (out_of_memory) emit Message(out_of_memory_text_, true);
}
