#include "engine/spectrogram/ResonatorBank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "engine/workers/SubnormalFlush.h"
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

// Four bins side by side, one SSE register; a group is two of them, so that two independent
// recursions hide each other's latency. Written out in halves because compilers lower wider
// generic vectors poorly where AVX is not enabled.
typedef float Quad __attribute__((vector_size(4 * sizeof(float))));
static_assert(kResonatorLanes == 8, "a group is two quads");

struct Lanes {
  Quad half[2];
  float operator[](int lane) const { return half[lane >> 2][lane & 3]; }
};

// Filtered samples are consumed by the envelope soon after they are made, so only a window of
// them is kept: enough for the search around a frame plus one chunk of filtering.
constexpr long long kChunk = 256;

// The band-pass coefficients of four bins for the current frame. b1 is 0 and b2 is -b0, so
// b0 x[k] + b1 x[k-1] + b2 x[k-2] equals alpha x[k] - alpha x[k-2] exactly (up to the sign
// of a zero, which no magnitude sees).
struct QuadCoefficients {
  Quad alpha, a0, a1, a2;
};

// y[k] of four bins from x[k], x[k-2], y[k-1] and y[k-2], in single precision.
inline Quad Step(const QuadCoefficients& c, Quad in, Quad in2, Quad out1, Quad out2) {
  return (c.alpha * in - c.alpha * in2 - c.a1 * out1 - c.a2 * out2) / c.a0;
}

// Two past inputs and outputs of one pass; every pass starts from rest.
struct FilterState {
  Quad x1[2]{}, x2[2]{}, y1[2]{}, y2[2]{};
};

// Per-bin constants, single precision as the filter runs.
struct BinSetup {
  float s[kResonatorLanes];   // sin(w0) / 2
  float a1[kResonatorLanes];  // -2 cos(w0)
  int period[kResonatorLanes];  // samples per cycle
  // Row position in the Q-map.
  int r0[kResonatorLanes];
  int r1[kResonatorLanes];
  double fr[kResonatorLanes];
};

class BinGroup {
 public:
  BinGroup(const MonoSignal& signal, Spectrogram& target, const Spectrogram* q_map, int first_bin,
           int bin_count)
      : x_(signal.samples),
        n_(static_cast<long long>(signal.count)),
        fs_(signal.sample_rate),
        target_(target),
        q_map_(q_map),
        first_bin_(first_bin),
        bins_(bin_count),
        frames_(target.frame_count),
        step_(target.time_step),
        passes_(std::max(1, target.passes)) {}

  void Run() {
    Prepare();
    states_.assign(passes_, FilterState{});
    long long next = 0;
    int next_envelope = 0;
    for (int i = 0; i < frames_; ++i) {
      const long long end = SegmentEnd(i);
      if (next > end) continue;
      SetCoefficients(i);
      while (next <= end) {
        // A chunk never wraps around the end of the ring.
        const long long chunk_end = std::min({end, next + kChunk - 1, next | mask_});
        Filter(next, chunk_end);
        // The flag of a sample needs its successor: the chunk's last sample waits.
        MarkTurningPoints(std::max(next - 1, 1LL), chunk_end - 1);
        next = chunk_end + 1;
        while (next_envelope < frames_ && EnvelopeReach(next_envelope) <= chunk_end) {
          Envelope(next_envelope++);
        }
      }
    }
    while (next_envelope < frames_) Envelope(next_envelope++);
  }

 private:
  void Prepare() {
    max_period_ = 0;
    for (int l = 0; l < kResonatorLanes; ++l) {
      // Lanes past the group repeat its last bin; their results are dropped.
      const int bin = first_bin_ + std::min(l, bins_ - 1);
      const float f = static_cast<float>(target_.frequencies[bin]);
      setup_.period[l] = static_cast<int>(fs_ / f + 0.5);
      const float w0 = f * 6.28318530717958647692f / static_cast<float>(fs_);
      setup_.s[l] = std::sin(w0) / 2.0f;
      setup_.a1[l] = -2.0f * std::cos(w0);
      if (l < bins_) max_period_ = std::max(max_period_, setup_.period[l]);
      setup_.r0[l] = setup_.r1[l] = 0;
      setup_.fr[l] = 0.0;
      if (q_map_ != nullptr) {
        const int map_bins = q_map_->bin_count;
        const double p = target_.bin_count > 1
                             ? static_cast<double>(bin) / (target_.bin_count - 1) * (map_bins - 1)
                             : 0.0;
        const int r0 = static_cast<int>(p);
        setup_.r0[l] = r0;
        if (r0 + 1 < map_bins) {
          setup_.r1[l] = r0 + 1;
          setup_.fr[l] = p - r0;
        } else {
          setup_.r1[l] = r0;
        }
      }
    }
    half_ = static_cast<long long>(fs_ * step_ * 0.5);
    long long span = kChunk + 2LL * max_period_ + 4;
    long long size = 1;
    while (size < span) size <<= 1;
    ring_.assign(static_cast<size_t>(size), Lanes{});
    turning_.assign(static_cast<size_t>(size), 0);
    mask_ = size - 1;
    for (int l = 0; l < kResonatorLanes; ++l) {
      coefficients_[l >> 2].a1[l & 3] = setup_.a1[l];
    }
  }

  long long SegmentEnd(int i) const {
    if (i == frames_ - 1) return n_ - 1;
    long long pos = static_cast<long long>(i * step_ * fs_);
    pos = std::min(pos, n_ - 1);
    return std::min(pos + half_, n_ - 1);
  }

  // The frame's sample, kept where both neighbours exist.
  long long FrameCentre(int i) const {
    const long long c = static_cast<long long>(i * step_ * fs_);
    return std::clamp(c, 1LL, n_ - 2);
  }

  // The last sample the envelope of frame i reads.
  long long EnvelopeReach(int i) const { return std::min(FrameCentre(i) + max_period_, n_ - 1); }

  float FrameQ(int i, int lane) const {
    if (q_map_ == nullptr) return static_cast<float>(target_.q);
    const int map_frames = q_map_->frame_count;
    const double pf = static_cast<double>(i) / (frames_ - 1) * (map_frames - 1);
    const int c0 = static_cast<int>(pf);
    int c1 = map_frames - 1;
    double ft = 0.0;
    if (c0 + 1 < map_frames) {
      c1 = c0 + 1;
      ft = pf - c0;
    }
    const auto& q = q_map_->data;
    const int r0 = setup_.r0[lane];
    const int r1 = setup_.r1[lane];
    const double fr = setup_.fr[lane];
    const double value = (q[r1][c1] * fr + q[r0][c1] * (1.0 - fr)) * ft +
                         (q[r1][c0] * fr + q[r0][c0] * (1.0 - fr)) * (1.0 - ft);
    return static_cast<float>(value);
  }

  void SetCoefficients(int i) {
    for (int l = 0; l < kResonatorLanes; ++l) {
      const float alpha = setup_.s[l] / FrameQ(i, l);
      QuadCoefficients& c = coefficients_[l >> 2];
      c.alpha[l & 3] = alpha;
      c.a0[l & 3] = 1.0f + alpha;
      c.a2[l & 3] = 1.0f - alpha;
    }
  }

  // Runs every pass over samples from..to (which lie in one stretch of the ring), pass after
  // pass in place.
  void Filter(long long from, long long to) {
    Lanes* y = &ring_[static_cast<size_t>(from & mask_)];
    const long long length = to - from + 1;
    if (states_.size() == 2) {
      FilterTwoPasses(y, from, length);
      return;
    }
    for (long long k = 0; k < length; ++k) {
      const float v = x_[from + k];
      y[k].half[0] = Quad{v, v, v, v};
      y[k].half[1] = Quad{v, v, v, v};
    }
    for (FilterState& state : states_) {
      for (int h = 0; h < 2; ++h) {
        const QuadCoefficients c = coefficients_[h];
        Quad x1 = state.x1[h], x2 = state.x2[h], y1 = state.y1[h], y2 = state.y2[h];
        for (long long k = 0; k < length; ++k) {
          const Quad in = y[k].half[h];
          const Quad out = Step(c, in, x2, y1, y2);
          x2 = x1;
          x1 = in;
          y2 = y1;
          y1 = out;
          y[k].half[h] = out;
        }
        state.x1[h] = x1;
        state.x2[h] = x2;
        state.y1[h] = y1;
        state.y2[h] = y2;
      }
    }
  }

  // The usual cascade of two passes in one sweep: the second pass at sample k needs only the
  // first pass's output up to k, so four independent recursions overlap. Same arithmetic.
  void FilterTwoPasses(Lanes* y, long long from, long long length) {
    const QuadCoefficients ca = coefficients_[0], cb = coefficients_[1];
    FilterState& first = states_[0];
    FilterState& second = states_[1];
    // Both halves see the same input, so the input history is shared.
    Quad x1 = first.x1[0], x2 = first.x2[0];
    Quad y1a = first.y1[0], y2a = first.y2[0], y1b = first.y1[1], y2b = first.y2[1];
    Quad z1a = second.y1[0], z2a = second.y2[0], z1b = second.y1[1], z2b = second.y2[1];
    for (long long k = 0; k < length; ++k) {
      const float v = x_[from + k];
      const Quad in = Quad{v, v, v, v};
      const Quad ya = Step(ca, in, x2, y1a, y2a);
      const Quad yb = Step(cb, in, x2, y1b, y2b);
      const Quad za = Step(ca, ya, y2a, z1a, z2a);
      const Quad zb = Step(cb, yb, y2b, z1b, z2b);
      x2 = x1;
      x1 = in;
      y2a = y1a;
      y1a = ya;
      y2b = y1b;
      y1b = yb;
      z2a = z1a;
      z1a = za;
      z2b = z1b;
      z1b = zb;
      y[k].half[0] = za;
      y[k].half[1] = zb;
    }
    first = FilterState{{x1, x1}, {x2, x2}, {y1a, y1b}, {y2a, y2b}};
    second = FilterState{{y1a, y1b}, {y2a, y2b}, {z1a, z1b}, {z2a, z2b}};
  }

  float Y(long long k, int lane) const { return ring_[static_cast<size_t>(k & mask_)][lane]; }

  // One bit per lane: the filtered sample is a crest or a trough (strictly above or below
  // both neighbours). The searches of the envelope then scan bytes instead of samples.
  void MarkTurningPoints(long long from, long long to) {
    for (long long k = from; k <= to; ++k) {
      const Lanes& before = ring_[static_cast<size_t>((k - 1) & mask_)];
      const Lanes& here = ring_[static_cast<size_t>(k & mask_)];
      const Lanes& after = ring_[static_cast<size_t>((k + 1) & mask_)];
      unsigned bits = 0;
      for (int h = 0; h < 2; ++h) {
        const auto crest = (here.half[h] > before.half[h]) & (here.half[h] > after.half[h]);
        const auto trough = (here.half[h] < before.half[h]) & (here.half[h] < after.half[h]);
        bits |= LaneBits(crest | trough) << (4 * h);
      }
      turning_[static_cast<size_t>(k & mask_)] = static_cast<uint8_t>(bits);
    }
  }

  template <typename Mask>
  static unsigned LaneBits(const Mask& m) {
#if defined(__SSE__)
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(m)));
#else
    return (m[0] & 1u) | (m[1] & 2u) | (m[2] & 4u) | (m[3] & 8u);
#endif
  }

  bool IsTurningPoint(long long k, int lane) const {
    return (turning_[static_cast<size_t>(k & mask_)] >> lane) & 1u;
  }

  void Envelope(int i) {
    const long long c = FrameCentre(i);
    for (int l = 0; l < bins_; ++l) {
      const long long period = setup_.period[l];
      const long long lo = std::max(c - period, 1LL);
      const long long hi = std::min(c + period, n_ - 1);
      float value = 0.0f;
      long long k = c;
      while (k > lo && !IsTurningPoint(k, l)) --k;
      if (k > lo) {
        long long j = c + 1;
        while (j < hi && !IsTurningPoint(j, l)) ++j;
        if (j < hi) {
          const float t = static_cast<float>(c - k) / static_cast<float>(j - k);
          value = (1.0f - t) * std::fabs(Y(k, l)) + t * std::fabs(Y(j, l));
        }
      }
      target_.data[first_bin_ + l][i] = value;
    }
  }

  const float* x_;
  long long n_;
  double fs_;
  Spectrogram& target_;
  const Spectrogram* q_map_;
  int first_bin_;
  int bins_;
  int frames_;
  double step_;
  int passes_;
  long long half_ = 0;
  int max_period_ = 0;
  BinSetup setup_{};
  std::vector<FilterState> states_;
  std::vector<Lanes> ring_;
  std::vector<uint8_t> turning_;  // lanes with a turning point, per ring slot
  long long mask_ = 0;
  QuadCoefficients coefficients_[2]{};
};

}  // namespace

bool ComputeResonatorBins(const MonoSignal& signal, Spectrogram& target, const Spectrogram* q_map,
                          int first_bin, int bin_count) {
  bin_count = std::min({bin_count, kResonatorLanes, target.bin_count - first_bin});
  for (int b = first_bin; b < first_bin + bin_count; ++b) {
    std::fill(target.data[b].begin(), target.data[b].end(), 0.0f);
  }
  const bool usable_rate = signal.sample_rate > 0.0 && std::isfinite(signal.sample_rate);
  if (bin_count <= 0 || target.frame_count < 2 || signal.count < 3 || !usable_rate) return true;
  // A resonator decaying in silence after loud input would otherwise run among subnormal
  // values for as long as the silence lasts, at many times the cost, on any caller's thread.
  const SubnormalsFlushedScope flushed;
  try {
    BinGroup group(signal, target, q_map, first_bin, bin_count);
    group.Run();
  } catch (const std::bad_alloc&) {
    for (int b = first_bin; b < first_bin + bin_count; ++b) {
      std::fill(target.data[b].begin(), target.data[b].end(), 0.0f);
    }
    return false;
  }
  return true;
}
