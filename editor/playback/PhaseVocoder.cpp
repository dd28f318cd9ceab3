/*
 * Each block goes through a windowed FFT, a phase correction and an inverse FFT, and is added to
 * 32-bit accumulators that overlap by half a frame. Reset must come first, since it sets the
 * channel count that ProcessBlock loops over. The caller then repeats ProcessBlock, reads the
 * first hop of each accumulator and calls Shift. The phases kept per channel tie each block to the
 * one before it, so blocks must be processed in order.
 */
#include "editor/playback/PhaseVocoder.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

struct PlanFree {
  void operator()(kiss_fftr_cfg plan) const { std::free(plan); }
};
using Plan = std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, PlanFree>;

}  // namespace

std::vector<int32_t> PhaseVocoder::FindPeaks(const std::vector<double>& magnitude, int32_t last_bin) {
  std::vector<int32_t> peaks;
  int32_t k = 0;
  while (k <= last_bin) {
    const int32_t lo = std::max(0, k - 2);
    const int32_t hi = std::min(lo + 4, last_bin);
    bool peak = true;
    // The comparison is strict, so equal neighbours rule each other out and a silent spectrum has
    // no peaks. For k = 10 the rivals are bins 8 to 12, and after a peak there the scan goes on at
    // 13.
    for (int32_t j = lo; j <= hi && peak; ++j) peak = j == k || magnitude[k] > magnitude[j];
    if (peak) {
      peaks.push_back(k);
      k = lo + 5;
    } else {
      ++k;
    }
  }
  return peaks;
}

PhaseVocoder::PhaseVocoder() {
  window_.reserve(kWindowSize);
  // Dividing by the full window size makes values half a frame apart add up to 1, such as 0.5 at
  // both 1024 and 3072. Unmodified frames added at a hop of 2048 therefore keep their level.
  for (int32_t i = 0; i < kWindowSize; ++i) {
    window_.push_back(static_cast<float>(
        (1.0 - std::cos((static_cast<double>(i) * two_pi_) / static_cast<double>(kWindowSize))) * 0.5));
  }
}

void PhaseVocoder::Reset(int channels) {
  overlap_.assign(channels, std::vector<int32_t>(kWindowSize, 0));
  analysis_phases_.assign(channels, std::vector<double>(kWindowSize, 0.0));
  synthesis_phases_.assign(channels, std::vector<double>(kWindowSize, 0.0));
}

int32_t PhaseVocoder::AnalysisHop(double rate) {
  const double hop = kHopSize * rate + 0.5;
  if (!(hop >= 1.0)) return 1;  // also NaN
  // A rate of 0.75 gives 1536; rates of 1 and above all give 2048, which also keeps the cast
  // within range.
  return hop >= kHopSize ? kHopSize : static_cast<int32_t>(hop);
}

bool PhaseVocoder::ProcessBlock(const std::vector<int16_t>& samples, int32_t frame_count,
                                int32_t read_frame, double gain, int32_t analysis_hop,
                                bool first_block, const std::atomic<bool>& play_audio) {
  constexpr int32_t n = kWindowSize;
  constexpr int32_t last_bin = n / 2;
  Plan forward(kiss_fftr_alloc(n, 0, nullptr, nullptr));
  Plan inverse(kiss_fftr_alloc(n, 1, nullptr, nullptr));
  if (!forward || !inverse) return false;

  const int channels = Channels();
  const double ha = analysis_hop;
  const double hs = kHopSize;
  std::vector<float> signal(n);
  std::vector<kiss_fft_cpx> spectrum(last_bin + 1);
  std::vector<kiss_fft_cpx> modified(last_bin + 1);
  std::vector<double> magnitude(last_bin + 1);
  // Near the end of the sound the rest of the frame stays zero, and a read_frame at or past the
  // end gives a count of zero or less, hence silence.
  int64_t count = static_cast<int64_t>(frame_count) - read_frame;
  if (count > n) count = n;

  for (int c = 0; c < channels; ++c) {
    std::fill(signal.begin(), signal.end(), 0.0f);
    if (play_audio) {
      for (int64_t i = 0; i < count; ++i) {
        const float s = samples[static_cast<size_t>((read_frame + i) * channels + c)];
        signal[i] = static_cast<float>(static_cast<double>(s * window_[i]) * gain);
      }
    }
    kiss_fftr(forward.get(), signal.data(), spectrum.data());
    for (int32_t k = 0; k <= last_bin; ++k) {
      const float re = spectrum[k].r, im = spectrum[k].i;
      magnitude[k] = std::sqrt(re * re + im * im);
    }
    // Needed for every channel: a later block without peaks writes no bins, and the previous
    // channel's spectrum would sound again.
    std::fill(modified.begin(), modified.end(), kiss_fft_cpx{0.0f, 0.0f});
    std::vector<double>& analysis = analysis_phases_[c];
    std::vector<double>& synthesis = synthesis_phases_[c];

    if (first_block) {
      for (int32_t k = 0; k <= last_bin; ++k) {
        modified[k] = spectrum[k];
        const double phase = std::atan2(spectrum[k].i, spectrum[k].r);
        analysis[k] = phase;
        synthesis[k] = phase;
      }
    } else {
      const std::vector<int32_t> peaks = FindPeaks(magnitude, last_bin);
      int32_t region_start = 0;
      for (size_t p = 0; p < peaks.size(); ++p) {
        const int32_t k = peaks[p];
        const double omega = (k * two_pi_) / n;
        const double phase = std::atan2(spectrum[k].i, spectrum[k].r);
        // How far the measured phase strays from what the bin's centre frequency predicts over one
        // analysis hop, wrapped to within half a turn. For k = 10 and a hop of 1024 the prediction
        // is 5 pi; a measured advance of pi gives -4 pi, which wraps to 0, so theta advances by
        // exactly 10 pi over the synthesis hop.
        double delta = (phase - analysis[k]) - ha * omega;
        while (delta > pi_) delta -= two_pi_;
        while (delta < -pi_) delta += two_pi_;
        const double theta = hs * (delta / ha + omega) + synthesis[k];
        const double rho = theta - phase;
        const double cos_rho = std::cos(rho), sin_rho = std::sin(rho);
        // Regions meet at the quietest bin between two peaks, which goes to the upper one: with
        // peaks at 10 and 20 and the minimum at 14, bin 13 turns with 10 and bin 14 with 20. The
        // last region runs through last_bin.
        int32_t region_end = last_bin + 1;
        if (p + 1 < peaks.size()) {
          region_end = k + 1;
          for (int32_t r = k + 2; r < peaks[p + 1]; ++r)
            if (magnitude[r] < magnitude[region_end]) region_end = r;
        }
        for (int32_t r = region_start; r < region_end; ++r) {
          const double re = spectrum[r].r, im = spectrum[r].i;
          modified[r].r = static_cast<float>(re * cos_rho - im * sin_rho);
          modified[r].i = static_cast<float>(im * cos_rho + re * sin_rho);
          // Every bin of the region stores the peak's phases, so a peak that moves to a
          // neighbouring bin in the next block continues from them.
          analysis[r] = phase;
          synthesis[r] = theta;
        }
        region_start = region_end;
      }
    }

    // The kiss_fftr forward and inverse pair is unscaled and multiplies the signal by n.
    const float scale = static_cast<float>(n);
    for (kiss_fft_cpx& bin : modified) {
      bin.r /= scale;
      bin.i /= scale;
    }
    kiss_fftri(inverse.get(), modified.data(), signal.data());
    std::vector<int32_t>& accumulator = overlap_[c];
    for (int32_t i = 0; i < n; ++i)
      accumulator[i] = static_cast<int32_t>(static_cast<float>(accumulator[i]) + signal[i]);
  }
  return true;
}

void PhaseVocoder::Shift() {
  for (std::vector<int32_t>& accumulator : overlap_) {
    // Call this only after the first hop has been read, as it is overwritten here. The zeroed
    // second half receives the next frame's tail.
    std::copy(accumulator.begin() + kHopSize, accumulator.end(), accumulator.begin());
    std::fill(accumulator.begin() + kHopSize, accumulator.end(), 0);
  }
}
