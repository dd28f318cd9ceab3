#pragma once
// Turns the ensemble's beat and downbeat activations into the job's beat list: decodes a bar
// of 3 and of 4 beats on the worker pool, keeps the likelier meter, places beats at the
// activation peaks of the path's beat ranges and rebuilds the job's measure model.
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/beats/MeterModel.h"

class TranscriptionJob;

// Used on the processing thread; holds the job only during DecodeDownbeats. ProgressUpdate
// and the out-of-memory Message come from worker threads (connect directly or queued); the
// beat list is written on the calling thread after both meters have decoded.
class BeatHMMSolver : public QObject {
  Q_OBJECT
 public:
  BeatHMMSolver();
  ~BeatHMMSolver() override;

  // Appends the detected beats (frame t at t * 0.01 s after the job's start time) to the
  // job's beat list, completes it to whole bars and sets the first beat's time signature.
  // A job that is cancelled by the end of decoding gets no beats.
  void DecodeDownbeats(const std::vector<ActivationRow>& activations, std::shared_ptr<TranscriptionJob> job);

  // The frame of the largest activation in frames first .. end - 1, beat before downbeat in
  // each frame; a tie keeps the earlier candidate.
  static int PeakFrame(const std::vector<ActivationRow>& activations, int first, int end);
  // The (start, end) decoded-frame ranges where the model's path is in a beat state.
  static std::vector<std::pair<int, int>> BeatRanges(const MeterModel& model);

 signals:
  void ProgressUpdate(int finished_count);
  void Message(std::string message, bool is_fatal_error);
  void Message(std::string message);
  void LogStep(QString step);

 private:
  std::shared_ptr<TranscriptionJob> job_;
};
