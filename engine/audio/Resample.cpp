#include "engine/audio/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <stdexcept>

#include "engine/audiodata/DecodeLimits.h"

namespace {

// Cut-off at 0.97 of the lower Nyquist frequency, 16 zero crossings of the sinc on each side
// and a Kaiser window of beta 9. From 48 kHz: flat within 0.01 dB to 18 kHz, -1.3 dB at
// 20 kHz, and what lies above 26 kHz, which would fold into the band, 90 dB down.
constexpr double kCutoff = 0.97;
constexpr int kZeroCrossings = 16;
constexpr double kKaiserBeta = 9.0;
// Kernel phases kept as a table of their own when there are at most this many weights;
// rarer rate pairs read a finely sampled kernel instead.
constexpr std::size_t kMaxTableWeights = std::size_t(1) << 21;
constexpr int kFineSteps = 4096;  // kernel samples per source frame for those

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  const double q = x * x / 4.0;
  for (int k = 1; k < 64 && term > sum * 1e-17; ++k) {
    term *= q / (double(k) * double(k));
    sum += term;
  }
  return sum;
}

class Kernel {
 public:
  Kernel(double bandwidth, double half_width)
      : bandwidth_(bandwidth), half_width_(half_width), norm_(1.0 / BesselI0(kKaiserBeta)) {}
  double half_width() const { return half_width_; }
  // The weight of a source frame d frames away from the output time.
  double operator()(double d) const {
    const double r = d / half_width_;
    if (r <= -1.0 || r >= 1.0) return 0.0;
    const double x = M_PI * bandwidth_ * d;
    const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(x) / x;
    return bandwidth_ * sinc * BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) * norm_;
  }

 private:
  double bandwidth_;   // of the source's Nyquist frequency
  double half_width_;  // source frames either side
  double norm_;
};

// The weights of the taps of one phase: output time k0 + phase / up, taps at source frames
// k0 - reach + 1 + j. Normalised to sum 1 so that a constant stays exactly constant.
void PhaseWeights(const Kernel& kernel, double fraction, int reach, double* weights) {
  double sum = 0.0;
  for (int j = 0; j < 2 * reach; ++j) {
    weights[j] = kernel(fraction + double(reach - 1 - j));
    sum += weights[j];
  }
  if (sum != 0.0)
    for (int j = 0; j < 2 * reach; ++j) weights[j] /= sum;
}

}  // namespace

void ResamplePcm16(int target_rate, int source_rate, int channels,
                   std::vector<std::int16_t>& samples) {
  if (target_rate < 1 || source_rate < 1 || channels < 1)
    throw std::invalid_argument("resampling needs positive rates and channels");
  if (target_rate == source_rate) return;
  const std::size_t ch = std::size_t(channels);
  const std::size_t frames = samples.size() / ch;
  const long long divisor = std::gcd(target_rate, source_rate);
  const long long up = target_rate / divisor;     // output frames ...
  const long long down = source_rate / divisor;   // ... per this many source frames
  const double wanted = double(frames) * double(up) / double(down);
  if (wanted * double(channels) > double(decodekit::kMaxDecodedSamples))
    throw std::length_error("resampled audio exceeds the supported length");
  const std::size_t count = std::size_t((long long)(frames) * up / down);

  const double bandwidth = kCutoff * std::min(1.0, double(target_rate) / double(source_rate));
  const Kernel kernel(bandwidth, kZeroCrossings / bandwidth);
  const int reach = int(std::ceil(kernel.half_width()));
  const std::size_t taps = std::size_t(2 * reach);

  // Weights per phase: exact when the rate pair has few phases (every common pair does),
  // else interpolated from a kernel sampled kFineSteps times per source frame.
  const bool exact = std::size_t(up) * taps <= kMaxTableWeights;
  std::vector<double> table;
  if (exact) {
    table.resize(std::size_t(up) * taps);
    for (long long p = 0; p < up; ++p)
      PhaseWeights(kernel, double(p) / double(up), reach, &table[std::size_t(p) * taps]);
  } else {
    table.resize(std::size_t(2 * reach) * kFineSteps + 2);
    for (std::size_t i = 0; i < table.size(); ++i)
      table[i] = kernel(double(i) / kFineSteps - double(reach));
  }

  std::vector<std::int16_t> out(count * ch);
  std::vector<double> fine_weights(exact ? 0 : taps);
  std::vector<double> sums(ch);
  for (std::size_t n = 0; n < count; ++n) {
    const long long position = (long long)(n) * down;
    const long long k0 = position / up;
    const long long phase = position % up;
    const double* w;
    if (exact) {
      w = &table[std::size_t(phase) * taps];
    } else {
      const double fraction = double(phase) / double(up);
      double sum = 0.0;
      for (std::size_t j = 0; j < taps; ++j) {
        const double at = (fraction + double(reach - 1) - double(j) + double(reach)) * kFineSteps;
        const std::size_t i = std::min(std::size_t(at), table.size() - 2);
        const double t = at - double(i);
        fine_weights[j] = table[i] * (1.0 - t) + table[i + 1] * t;
        sum += fine_weights[j];
      }
      if (sum != 0.0)
        for (double& v : fine_weights) v /= sum;
      w = fine_weights.data();
    }
    const long long first = k0 - reach + 1;
    const std::size_t j0 = std::size_t(std::max(0LL, -first));
    const std::size_t j1 =
        std::size_t(std::clamp((long long)(frames) - first, 0LL, (long long)(taps)));
    std::fill(sums.begin(), sums.end(), 0.0);
    for (std::size_t j = j0; j < j1; ++j) {
      const std::int16_t* frame = &samples[std::size_t(first + (long long)(j)) * ch];
      for (std::size_t c = 0; c < ch; ++c) sums[c] += w[j] * frame[c];
    }
    for (std::size_t c = 0; c < ch; ++c)
      out[n * ch + c] = std::int16_t(std::clamp(std::lround(sums[c]), -32768L, 32767L));
  }
  samples.swap(out);
}
