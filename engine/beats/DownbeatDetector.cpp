/*
 * Runs the beat detection of a job from end to end: the mono signal becomes features, the ensemble
 * turns these into activations, and the solver writes beats into the job. Cancellation is checked
 * between the stages, and signals of the ensemble and solver are passed on through direct
 * connections. The job is held in a member during Run because those handlers need it.
 */
#include "engine/beats/DownbeatDetector.h"

#include <algorithm>

#include "engine/beats/BeatHMMSolver.h"
#include "model/job/TranscriptionJob.h"

// Frame size and bands per octave. The order fixes where each resolution's columns stand in the
// feature rows, so the trained networks depend on it.
const DownbeatDetector::Resolution DownbeatDetector::kResolutions[3] = {{1024, 3}, {2048, 6}, {4096, 12}};

DownbeatDetector::DownbeatDetector(const BeatNetMemberLoaders& loaders) : loaders_(loaders) {}

DownbeatDetector::~DownbeatDetector() = default;

std::string DownbeatDetector::OutOfMemoryText() const {
  // Without a job there are no translated strings, so a plain text stands in.
  if (job_) return job_->strings->OUT_OF_MEMORY;
  return "Out of memory";
}

// Needs job_ to be set, for the thread count and the handlers. When the ensemble runs out of
// memory its output has no rows, so the result is empty.
std::vector<ActivationRow> DownbeatDetector::Activations(const Tensor& features) {
  BiBeatNetEnsemble ensemble(loaders_);
  connect(
      &ensemble, &BiBeatNetEnsemble::ProgressUpdate, this,
      [this](int finished) { emit ProgressUpdate(job_, JobTasks::RHYTHM, finished, total_steps_); },
      Qt::DirectConnection);
  connect(&ensemble, qOverload<std::string, bool>(&BiBeatNetEnsemble::Message), this,
          qOverload<std::string, bool>(&DownbeatDetector::Message), Qt::DirectConnection);
  connect(
      &ensemble, &BiBeatNetEnsemble::OutOfMemory, this,
      [this] {
        // Cancelling is what stops Run from going on to the solver with empty activations.
        job_->Cancel(job_);
        emit Message(OutOfMemoryText(), true);
      },
      Qt::DirectConnection);
  const Tensor output = ensemble.Run(features, std::max(1, job_->thread_count));
  // Column 0 is the no-beat probability, which the decoder does not read.
  std::vector<ActivationRow> rows;
  rows.reserve(output.data.at(0).size());
  for (const std::vector<float>& row : output.data.at(0)) rows.push_back({row.at(1), row.at(2)});
  return rows;
}

void DownbeatDetector::Run(std::shared_ptr<TranscriptionJob> job) {
  job_ = std::move(job);
  // Checked before any work, since IntegerSignal would take a rate of 0 as factor 1 and carry on.
  if (job_->sample_rate == 0.0) {
    emit Message(job_->strings->INVALID_SAMPLE_RATE, false);
    job_->Cancel(job_);
    job_.reset();
    return;
  }
  const Tensor features = Features(IntegerSignal(job_->mono, job_->sample_rate), std::max(1, job_->thread_count));
  // A job cancelled meanwhile (by the user or for lack of memory) goes no further.
  std::vector<ActivationRow> activations;
  if (!job_->cancelled) activations = Activations(features);
  if (!job_->cancelled) {
    BeatHMMSolver solver;
    connect(
        &solver, &BeatHMMSolver::ProgressUpdate, this,
        [this](int finished) { emit ProgressUpdate(job_, JobTasks::RHYTHM, finished + member_steps_, total_steps_); },
        Qt::DirectConnection);
    connect(&solver, qOverload<std::string, bool>(&BeatHMMSolver::Message), this,
            qOverload<std::string, bool>(&DownbeatDetector::Message), Qt::DirectConnection);
    connect(&solver, &BeatHMMSolver::LogStep, this, &DownbeatDetector::LogStep, Qt::DirectConnection);
    solver.DecodeDownbeats(activations, job_);
  }
  // Gives up this object's share of the job, so that a finished job is not kept alive until the
  // next run.
  job_.reset();
}
