/*
 * Decodes the activations once per meter on the worker pool, then turns the likelier model's state
 * path into numbered, timed beats. Each run of beat states on the path yields one beat, placed at
 * the strongest activation inside that run. The job is a shared member only while decoding runs,
 * and the beat list is touched only after the pool has finished without a cancellation.
 */
#include "engine/beats/BeatHMMSolver.h"

#include <algorithm>
#include <cmath>

#include "engine/workers/RunMultithread.h"
#include "engine/beats/CompleteBeatList.h"
#include "model/job/TranscriptionJob.h"

namespace {
constexpr double kFrameSeconds = 0.01;
constexpr int kMeters[2] = {3, 4};
}  // namespace

BeatHMMSolver::BeatHMMSolver() = default;

BeatHMMSolver::~BeatHMMSolver() = default;

// The range must hold at least one frame, as frame `first` is read before the loop. Only a
// strictly larger value moves the peak: rows {0.2, 0.6} and {0.6, 0.1} keep the first frame.
int BeatHMMSolver::PeakFrame(const std::vector<ActivationRow>& activations, int first, int end) {
  int peak = first;
  double best = std::max(static_cast<double>(activations[first][0]), static_cast<double>(activations[first][1]));
  for (int t = first; t < end; ++t) {
    for (float value : activations[t]) {
      if (static_cast<double>(value) > best) {
        best = value;
        peak = t;
      }
    }
  }
  return peak;
}

// Ranges are half open. Observation pointers 0, 1, 1, 0, 2 along the path give (1, 3) and (4, 5);
// a change from 1 to 2 without a 0 between would not split a range.
std::vector<std::pair<int, int>> BeatHMMSolver::BeatRanges(const MeterModel& model) {
  std::vector<std::pair<int, int>> ranges;
  const int frames = static_cast<int>(model.path.size());
  int start = -1;
  for (int t = 0; t < frames; ++t) {
    const bool in_range = model.observation_pointers[model.path[t]] > 0;
    if (in_range && start < 0) start = t;
    if (!in_range && start >= 0) {
      ranges.emplace_back(start, t);
      start = -1;
    }
  }
  if (start >= 0) ranges.emplace_back(start, frames);
  return ranges;
}

void BeatHMMSolver::DecodeDownbeats(const std::vector<ActivationRow>& activations,
                                    std::shared_ptr<TranscriptionJob> job) {
  job_ = std::move(job);
  const TempoStateSpace tempo;
  std::vector<std::unique_ptr<MeterModel>> models;
  for (int meter : kMeters) models.push_back(std::make_unique<MeterModel>(meter, tempo));
  {
    // Each item decodes into its own model and only reads the shared activations, so the two need
    // no lock. The item count must match kMeters.
    RunMultithread pool(2, std::max(1, job_->thread_count), [&](int item, int) { models[item]->Decode(activations); });
    connect(&pool, &RunMultithread::ProgressUpdate, this, &BeatHMMSolver::ProgressUpdate, Qt::DirectConnection);
    connect(
        &pool, &RunMultithread::OutOfMemory, this,
        [this] {
          job_->Cancel(job_);
          emit Message(job_->strings->OUT_OF_MEMORY, true);
        },
        Qt::DirectConnection);
    pool.Run();
  }
  if (job_->cancelled) {
    job_.reset();
    return;
  }

  // A tie keeps the bar of three.
  const MeterModel& chosen = models[1]->log_probability > models[0]->log_probability ? *models[1] : *models[0];
  const std::vector<int>& path = chosen.path;
  if (path.empty()) {
    emit LogStep("DwnBt path empty!");
  } else {
    emit LogStep(QString("DwnBt IDX=%1, size1=%2, size2=%3")
                     .arg(path.back())
                     .arg(path.size())
                     .arg(chosen.state_space.state_count));
  }
  for (const auto& [start, end] : BeatRanges(chosen)) {
    const int peak = PeakFrame(activations, chosen.first_frame + start, chosen.first_frame + end);
    // Path entries count from first_frame, while the peak is a frame of the whole input, hence the
    // subtraction. The whole part of the state position is the beat index: 2.4 becomes beat 3.
    const int number = static_cast<int>(std::trunc(chosen.state_space.state_positions[path[peak - chosen.first_frame]])) + 1;
    job_->beats.push_back(Beat(number, peak * kFrameSeconds + job_->start_time));
  }
  // This has to come first: it leaves a list that is not empty even when no beat was found, so
  // front() is valid and is the downbeat that carries the time signature.
  CompleteBeatList(chosen.beats_per_bar, job_);
  job_->beats.front().time_signature_top = chosen.beats_per_bar;
  job_->beats.front().time_signature_bottom = 4;
  job_->beats_analyzer.UpdateMeasures();
  job_.reset();
}
