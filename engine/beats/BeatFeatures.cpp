// The beat features of DownbeatDetector: filterbanks, band spectrograms and differences.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <complex>
#include <new>

#include "engine/beats/DownbeatDetector.h"
#include "engine/beats/FrameSignal.h"
#include "engine/nn/RealFft.h"
#include "engine/workers/RunMultithread.h"

namespace {

constexpr double kReferenceFrequency = 440.0;  // Hz
constexpr double kBinRate = 44100.0;           // bin frequencies always assume 44100 Hz
// Folded into the window in BandRows, so that samples are scaled and windowed by one
// multiplication.
constexpr double kSampleScale = 32767.0;       // the signal is in 16-bit sample units
// Frames one worker frames and transforms at once: 4 MB of 4096-sample frames.
constexpr int kFramesPerBlock = 256;
constexpr double kPi = 3.14159265358979323846;

// Binary search for the bin closest to f. The list must be ascending and not empty; a frequency
// above the last bin gives the last one, and one at or below the first gives bin 0.
int NearestBin(const std::vector<double>& bin_frequencies, double f) {
  const auto it = std::lower_bound(bin_frequencies.begin(), bin_frequencies.end(), f);
  if (it == bin_frequencies.end()) return static_cast<int>(bin_frequencies.size()) - 1;
  const int j = static_cast<int>(it - bin_frequencies.begin());
  if (j == 0) return 0;
  // A tie goes to the upper bin.
  return std::abs(bin_frequencies[j] - f) > std::abs(bin_frequencies[j - 1] - f) ? j - 1 : j;
}

}  // namespace

// Places triangular filters on the FFT bins nearest to frequencies spaced evenly in octaves around
// 440 Hz, and appends them to `filterbank`. Bin k stands for k * 44100 / frame_size Hz, so a frame
// of 4096 samples has bins about 10.77 Hz apart.
void DownbeatDetector::BuildFilterbank(int frame_size, int bands_per_octave,
                                       std::vector<TriangularFilter>& filterbank) {
  const double b = bands_per_octave;
  // Floor and ceil widen the index range to whole bands; the frequency test in the loop drops
  // those that fall outside the limits.
  const int i_low = static_cast<int>(std::floor(std::log2(min_frequency_ / kReferenceFrequency) * b));
  const int i_high = static_cast<int>(std::ceil(std::log2(max_frequency_ / kReferenceFrequency) * b));
  const int bin_count = frame_size / 2;
  std::vector<double> bin_frequencies(bin_count);
  for (int k = 0; k < bin_count; ++k) bin_frequencies[k] = k * (kBinRate / frame_size);

  std::vector<int> bins;
  for (int i = i_low; i < i_high; ++i) {
    // The exponent is a single-precision quotient: the trained networks saw these bins.
    const float exponent = static_cast<float>(i) / static_cast<float>(bands_per_octave);
    const double f = kReferenceFrequency * std::pow(2.0, static_cast<double>(exponent));
    if (f < min_frequency_ || f > max_frequency_) continue;
    const int bin = NearestBin(bin_frequencies, f);
    // Low bands can lie closer together than the bins. With 4096 samples and 12 bands per octave,
    // 55 Hz and 58.3 Hz both land on bin 5, which is kept once. The frequencies ascend, so
    // comparing with the last bin finds every repeat.
    if (bins.empty() || bins.back() != bin) bins.push_back(bin);
  }
  // Each filter spans from the bin before its centre to the bin after it, so neighbours overlap
  // and N distinct bins give N - 2 filters. Fewer than three bins give none.
  for (size_t i = 1; i + 1 < bins.size(); ++i) filterbank.emplace_back(bins[i - 1], bins[i], bins[i + 1]);
}

void DownbeatDetector::BandSpectrogram(int bands_per_octave, const std::vector<std::vector<int>>& frames,
                                       std::vector<std::vector<float>>& band_rows) {
  // On failure `band_rows` still has one entry per frame, but each is empty.
  if (!BandRows(bands_per_octave, frames, band_rows)) emit Message(OutOfMemoryText(), true);
}

// Windows, transforms and filters each frame into one row of log band magnitudes. The first
// frame's length sets the FFT size, window and filterbank, so all frames must share it. False
// means the FFT could not be allocated; nothing is emitted here, which leaves the report to the
// caller, since Features calls this from workers.
bool DownbeatDetector::BandRows(int bands_per_octave, const std::vector<std::vector<int>>& frames,
                                std::vector<std::vector<float>>& band_rows) {
  band_rows.assign(frames.size(), {});
  if (frames.empty()) return true;
  const int n = static_cast<int>(frames[0].size());
  std::unique_ptr<RealFft> fft;
  try {
    fft = std::make_unique<RealFft>(n, false);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::vector<double> window(n);
  // A Hann window that reaches zero at both ends, divided by 32767 to bring 16-bit units to about
  // -1..1.
  for (int i = 0; i < n; ++i) window[i] = (0.5 - 0.5 * std::cos((i * 2.0 * kPi) / (n - 1))) / kSampleScale;
  std::vector<TriangularFilter> filterbank;
  BuildFilterbank(n, bands_per_octave, filterbank);

  std::vector<float> x(n);
  std::vector<std::complex<float>> spectrum(n / 2 + 1);
  // One value fewer than the spectrum: the topmost bin is left out, as in BuildFilterbank. A frame
  // of 1024 samples gives 513 complex values and 512 magnitudes.
  std::vector<float> magnitudes(n / 2);
  for (size_t t = 0; t < frames.size(); ++t) {
    const std::vector<int>& frame = frames[t];
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>(static_cast<double>(frame[i]) * window[i]);
    fft->Forward(x.data(), spectrum.data());
    for (int k = 0; k < n / 2; ++k) {
      const float re = spectrum[k].real(), im = spectrum[k].imag();
      magnitudes[k] = std::sqrt(re * re + im * im);
    }
    std::vector<float>& row = band_rows[t];
    row.resize(filterbank.size());
    for (size_t f = 0; f < filterbank.size(); ++f) {
      const TriangularFilter& filter = filterbank[f];
      float sum = 0.0f;
      for (size_t k = 0; k < filter.coefficients.size(); ++k)
        sum += magnitudes[filter.start_bin + k] * filter.coefficients[k];
      // Adding 1 maps a band without energy to 0 instead of minus infinity.
      row[f] = static_cast<float>(std::log10(static_cast<double>(sum) + 1.0));
    }
  }
  return true;
}

// Doubles each row's width: the band values first, then how much each band rose since an earlier
// frame. The first `lag` frames have nothing to compare with and keep zeros in the second half.
void DownbeatDetector::StackDifferences(const std::vector<std::vector<float>>& band_rows,
                                        std::vector<std::vector<float>>& feature_rows) {
  feature_rows.assign(band_rows.size(), {});
  if (band_rows.empty()) return;
  const size_t n = band_rows[0].size();
  // The lag hangs on the number of bands alone, so a change to the filterbank that alters a count
  // of 91 also changes which frames are compared.
  const size_t lag = n == 91 ? 2 : 1;
  for (size_t i = 0; i < band_rows.size(); ++i) {
    std::vector<float>& row = feature_rows[i];
    row.assign(2 * n, 0.0f);
    std::copy(band_rows[i].begin(), band_rows[i].end(), row.begin());
    if (i < lag) continue;
    // Only rises count: from 0.2 to 0.5 gives 0.3, while a fall gives 0.
    for (size_t k = 0; k < n; ++k) row[n + k] = std::max(0.0f, band_rows[i][k] - band_rows[i - lag][k]);
  }
}

// Truncates the samples to integers, doubling the rate by linear interpolation when the factor is
// 2. A rate of 22050 gives 2 (2.5 truncated) and 44100 gives 1; 96000 would give 0 and is raised
// to 1.
std::vector<int> DownbeatDetector::IntegerSignal(const std::vector<float>& mono, double sample_rate) {
  int factor = sample_rate > 0.0 ? static_cast<int>(44100.0 / sample_rate + 0.5) : 1;
  if (factor == 0) factor = 1;
  std::vector<int> signal;
  if (mono.size() < 2) return signal;
  signal.reserve((mono.size() - 1) * (factor == 2 ? 2 : 1));
  // The last sample serves only as the right neighbour of the one before it, so N samples give N -
  // 1 values, or 2 * (N - 1) when doubled.
  for (size_t i = 0; i + 1 < mono.size(); ++i) {
    signal.push_back(static_cast<int>(mono[i]));
    if (factor == 2) signal.push_back(static_cast<int>((mono[i] + mono[i + 1]) * 0.5f));
  }
  return signal;
}

// Builds one row per hop, with the stacked features of the three resolutions side by side in the
// order of kResolutions. The pool fills the band rows; differences are taken afterwards on the
// calling thread, because they reach back across block borders.
Tensor DownbeatDetector::Features(const std::vector<int>& signal, int threads) {
  const int frames = FrameCount(kHop, signal.size());
  Tensor features({1, frames, kFeatureCount});
  constexpr int kResolutionCount = 3;
  // Every block of frames of every resolution is one item of the worker pool: framed,
  // transformed and dropped by one worker, so that only a few blocks' frames are held at once.
  // Each frame's row is the same whichever block or thread makes it.
  std::array<std::vector<std::vector<float>>, kResolutionCount> band_rows;
  // Sized before the pool starts, so that each worker writes only its own block's rows and no lock
  // is needed.
  for (auto& rows : band_rows) rows.resize(frames);
  std::array<std::atomic<bool>, kResolutionCount> failed{};
  std::atomic<bool> out_of_memory{false};
  const int blocks = (frames + kFramesPerBlock - 1) / kFramesPerBlock;
  {
    RunMultithread pool(blocks * kResolutionCount, std::max(1, threads), [&](int item, int) {
      // The long frames first, so that the last items to finish are short ones.
      const int r = kResolutionCount - 1 - item / blocks;
      const int first = (item % blocks) * kFramesPerBlock;
      // Once one block of a resolution has failed its rows are discarded later, so the remaining
      // blocks are not worth computing.
      if (failed[r]) return;
      std::vector<std::vector<int>> block;
      FrameSignalRange(kResolutions[r].frame_size, kHop, signal, first, kFramesPerBlock, block);
      std::vector<std::vector<float>> block_rows;
      if (!BandRows(kResolutions[r].bands_per_octave, block, block_rows)) {
        failed[r] = true;
        return;
      }
      for (size_t i = 0; i < block_rows.size(); ++i) band_rows[r][first + i] = std::move(block_rows[i]);
    });
    // A direct connection sets the flag in the emitting thread; a queued one would wait for an
    // event loop and could miss the check after the pool has run.
    connect(&pool, &RunMultithread::OutOfMemory, this, [&out_of_memory] { out_of_memory = true; },
            Qt::DirectConnection);
    pool.Run();
  }
  if (out_of_memory) throw std::bad_alloc();
  int offset = 0;
  for (int r = 0; r < kResolutionCount; ++r) {
    // A resolution whose FFT could not be made contributes no values at all.
    if (failed[r]) {
      emit Message(OutOfMemoryText(), true);
      // Also discards rows that other blocks had finished, so the width stays 0 for this
      // resolution.
      band_rows[r].assign(frames, {});
    }
    std::vector<std::vector<float>> feature_rows;
    StackDifferences(band_rows[r], feature_rows);
    // Frees the band rows once they are stacked, before the next resolution's features are
    // allocated.
    band_rows[r].clear();
    size_t width = 0;
    for (size_t t = 0; t < feature_rows.size(); ++t) {
      const std::vector<float>& row = feature_rows[t];
      const size_t fits = std::min(row.size(), static_cast<size_t>(kFeatureCount - offset));
      std::copy(row.begin(), row.begin() + fits, features.data[0][t].begin() + offset);
      width = row.size();
    }
    offset += static_cast<int>(width);
  }
  return features;
}
