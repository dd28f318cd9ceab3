/*
 * Builds a job's content in dependency order: the beats are stored before the measures are updated
 * from them, and the magnitudes are written before their levels are computed.
 */
#include "tests/editor/ShownJob.h"

#include <vector>

#include "model/job/TranscriptionJob.h"

namespace editor_test {

void FillShownJob(TranscriptionJob& job, double seconds) {
  job.start_time = 0.0;
  job.stop_time = seconds;
  std::vector<Beat> beats;
  int number = 1;
  for (double t = 0.0; t <= seconds + 1e-9; t += 0.5) {
    beats.emplace_back(number, t, number == 1 && t == 0.0 ? 4 : 0, number == 1 && t == 0.0 ? 4 : 0,
                       t == 0.0 ? 120 : 0, t == 0.0 ? 0 : Beat::kKeyUnchanged);
    number = number % 4 + 1;
  }
  // The list closes with a downbeat.
  while (beats.back().number != 1) {
    // With 3 seconds the last beat is number 3 at 3.0, so this adds 4 at 3.5 and 1 at 4.0, past
    // the stop time.
    const double t = beats.back().time + 0.5;
    beats.emplace_back(number, t);
    number = number % 4 + 1;
  }
  job.beats = beats;
  job.beats_analyzer.UpdateMeasures();
  job.beats_ready = true;
  Spectrogram& s = job.spectrogram;
  s.time_step = 0.01;
  s.Init(0.0, seconds, 4.0);
  for (int b = 0; b < s.bin_count; ++b) {
    for (int f = 0; f < s.frame_count; ++f) s.data[b][f] = static_cast<float>(f) / s.frame_count;
  }
  s.ComputeLevels();
  job.spectrogram_ready = true;
}

}  // namespace editor_test
