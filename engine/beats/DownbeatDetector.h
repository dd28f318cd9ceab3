#pragma once
// Beat and downbeat detection for one job: the 314 band-energy features per 10 ms frame,
// the beat-network ensemble over them, then the bar decoder, which writes the job's beats.
#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/beats/BiBeatNetEnsemble.h"
#include "engine/beats/MeterModel.h"
#include "engine/beats/TriangularFilter.h"
#include "model/job/JobTasks.h"

class TranscriptionJob;

// Lives on the processing thread and blocks it during Run. ProgressUpdate and the
// out-of-memory message may come from worker threads (connect directly or queued); Message
// and LogStep otherwise come from the calling thread. The feature operations are also used
// without a job (developer tools, tests); their out-of-memory text is then a fallback.
class DownbeatDetector : public QObject {
  Q_OBJECT
 public:
  // Feature layout: one block per resolution, band values then their positive differences.
  static constexpr int kHop = 441;  // samples of 44100 Hz audio: 100 frames per second
  static constexpr int kFeatureCount = 314;
  struct Resolution {
    int frame_size;
    int bands_per_octave;
  };
  static const Resolution kResolutions[3];

  // The parameter sets come from the parameter library, which sits above the engine.
  explicit DownbeatDetector(const BeatNetMemberLoaders& loaders);
  ~DownbeatDetector() override;

  // Detects beats for the job's mono signal and fills its beat list and measure model; a
  // cancelled job (sample rate 0, out of memory, cancelled by the user) gets no beats.
  void Run(std::shared_ptr<TranscriptionJob> job);

  // The mono signal as the integers the features frame: the last sample dropped, values
  // truncated toward zero, and doubled by midpoints for rates that round to half 44100 Hz.
  static std::vector<int> IntegerSignal(const std::vector<float>& mono, double sample_rate);
  // All three resolutions side by side: [1][frames][314], made on `threads` worker threads
  // (the same values whatever the count). std::bad_alloc from a worker is thrown here.
  Tensor Features(const std::vector<int>& signal, int threads = 1);

  // The centre frequencies between min_frequency_ and max_frequency_ at `bands_per_octave`,
  // mapped to distinct bins of a frame_size FFT, as overlapping triangles.
  void BuildFilterbank(int frame_size, int bands_per_octave, std::vector<TriangularFilter>& filterbank);
  // One row of log10(1 + band energy) per frame; every row empty when no FFT can be made.
  void BandSpectrogram(int bands_per_octave, const std::vector<std::vector<int>>& frames,
                       std::vector<std::vector<float>>& band_rows);
  // Each row followed by its positive differences to the row `lag` frames earlier (lag 2 for
  // the 91-band resolution, 1 otherwise); zeros where there is no earlier row.
  static void StackDifferences(const std::vector<std::vector<float>>& band_rows,
                               std::vector<std::vector<float>>& feature_rows);

 signals:
  void Message(std::string message, bool is_fatal_error);
  void Message(std::string message);
  void ProgressUpdate(std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task, int finished, int count);
  void LogStep(QString step);

 private:
  std::string OutOfMemoryText() const;
  // BandSpectrogram without the message: false (every row empty) when no FFT can be made.
  // Safe on several threads at once.
  bool BandRows(int bands_per_octave, const std::vector<std::vector<int>>& frames,
                std::vector<std::vector<float>>& band_rows);
  // The ensemble's beat and downbeat activations; none after an out-of-memory report.
  std::vector<ActivationRow> Activations(const Tensor& features);

  int member_steps_ = 8;
  int meter_steps_ = 2;
  int total_steps_ = 10;
  double min_frequency_ = 30.0;   // Hz
  double max_frequency_ = 17000.0;  // Hz
  std::shared_ptr<TranscriptionJob> job_;
  BeatNetMemberLoaders loaders_;
};
