/*
 * Turns a note's onset and frequency into a loudness number by scanning two spectrogram rows. The
 * onset time becomes a window of frames, NearestBin picks the row for each harmonic, and one peak
 * is kept across both rows before it is scaled. Note::EstimateVolume only passes the note's and
 * the spectrogram's fields on.
 */
#include "model/notes/NoteVolume.h"

#include "model/notes/Note.h"
#include "model/job/Spectrogram.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kOnsetFrames = 15;

// bins must be ascending for the binary search and must not be empty, or size() - 1 would wrap
// around; the caller tests for that first.
size_t NearestBin(const std::vector<double>& bins, double target) {
  auto found = std::lower_bound(bins.begin(), bins.end(), target);
  if (found == bins.end()) return bins.size() - 1;
  if (found == bins.begin()) return 0;
  const size_t index = size_t(found - bins.begin());
  // A tie keeps the bin at or above the target.
  if (target - bins[index - 1] < bins[index] - target) return index - 1;
  return index;
}
}  // namespace

int EstimateNoteVolume(double start_time, double frequency,
                       const std::vector<double>& bin_frequencies,
                       const std::vector<double>& frame_times, double time_step,
                       int frame_count, const std::vector<std::vector<float>>& data) {
  if (bin_frequencies.empty() || data.empty() || data.front().empty()) return 1;
  const double first_time = frame_times.empty() ? 0.0 : frame_times.front();
  // Clamp in double first: a far-off onset must not overflow the frame index.
  const double onset_frame = std::trunc((start_time - first_time) / time_step);
  // An onset past the last frame gives an empty window, so the peak stays 0 and the result is 32.
  const int first = onset_frame >= frame_count ? frame_count
                    : onset_frame > 0.0        ? int(onset_frame)
                                               : 0;
  const int end = std::min(frame_count, first + kOnsetFrames);

  double peak = 0.0;
  for (int harmonic = 1; harmonic <= 2; ++harmonic) {
    const size_t bin = NearestBin(bin_frequencies, harmonic * frequency);
    if (bin >= data.size()) continue;
    const std::vector<float>& row = data[bin];
    // A row may hold fewer frames than frame_count, so its own size limits the scan too.
    const int row_end = std::min(end, int(row.size()));
    for (int frame = first; frame < row_end; ++frame) peak = std::max(peak, double(row[frame]));
  }
  // Adding 0.5 makes the truncating cast round to nearest: a peak of 8192 gives 95.25 + 32.5 =
  // 127.75, hence 127.
  return int(peak * (1.0 / 32768.0) * 127.0 * 3.0 + 32.0 + 0.5);
}

int Note::EstimateVolume(const Spectrogram& spectrogram) const {
  return EstimateNoteVolume(start_time, frequency, spectrogram.frequencies, spectrogram.times,
                            spectrogram.time_step, spectrogram.frame_count, spectrogram.data);
}
