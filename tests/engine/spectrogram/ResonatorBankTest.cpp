// The lane-parallel, streaming resonator bank against a plain one-bin-at-a-time filter that
// keeps the whole output, and the magnitudes it gives for simple signals.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/spectrogram/ResonatorBank.h"
#include "model/job/Spectrogram.h"

namespace {

// One bin, written as directly as possible: every pass filters the whole signal in place,
// then each frame's value is read from the turning points around its sample.
std::vector<float> ReferenceRow(const std::vector<float>& x, double fs, const Spectrogram& t,
                                const Spectrogram* qmap, int bin) {
  const long long n = static_cast<long long>(x.size());
  const int frames = t.frame_count;
  std::vector<float> row(frames, 0.0f);
  // The zero row is returned early because interpolating over time divides by frames - 1, and a
  // turning point needs a neighbour on each side.
  if (frames < 2 || n < 3) return row;
  const float f = static_cast<float>(t.frequencies[bin]);
  // One period in whole samples, rounded: 44100 / 55 = 801.8 gives 802. It limits how far the
  // search for turning points may go.
  const long long period = static_cast<long long>(fs / f + 0.5);
  const float w0 = f * 6.28318530717958647692f / static_cast<float>(fs);
  const float s = std::sin(w0) / 2.0f;
  const float a1 = -2.0f * std::cos(w0);
  // Half a frame step in samples, cut to a whole number: 44100 * 0.01 * 0.5 = 220.5 gives 220.
  const long long half = static_cast<long long>(fs * t.time_step * 0.5);
  int r0 = 0, r1 = 0;
  double fr = 0;
  if (qmap) {
    // Stretches the bins over the map's rows, so the first bin meets the first row and the last
    // bin the last row. There r1 falls back to r0 with weight 0, so no row past the end is read.
    const double p = static_cast<double>(bin) / (t.bin_count - 1) * (qmap->bin_count - 1);
    r0 = static_cast<int>(p);
    r1 = r0 + 1 < qmap->bin_count ? r0 + 1 : r0;
    fr = r0 + 1 < qmap->bin_count ? p - r0 : 0.0;
  }
  std::vector<float> y(x);
  for (int pass = 0; pass < t.passes; ++pass) {
    // Each pass starts from rest, but within a pass this state carries over from frame to frame
    // while the coefficients change.
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    long long next = 0;
    for (int i = 0; i < frames; ++i) {
      // Frame i's Q holds up to half a step past its sample. With a 0.01 s step, frame 0 covers
      // samples 0 to 220 and frame 1 (sample 441) covers 221 to 661. The last frame takes
      // everything left, so the whole signal is filtered.
      long long e = n - 1;
      if (i < frames - 1) {
        long long pos = std::min(static_cast<long long>(i * t.time_step * fs), n - 1);
        e = std::min(pos + half, n - 1);
      }
      float q = static_cast<float>(t.q);
      if (qmap) {
        const int qf = qmap->frame_count;
        const double pf = static_cast<double>(i) / (frames - 1) * (qf - 1);
        const int c0 = static_cast<int>(pf);
        const int c1 = c0 + 1 < qf ? c0 + 1 : qf - 1;
        const double ft = c0 + 1 < qf ? pf - c0 : 0.0;
        const auto& Q = qmap->data;
        // Blends the two rows first, weighted by fr, then the two map frames, weighted by ft.
        q = static_cast<float>((Q[r1][c1] * fr + Q[r0][c1] * (1 - fr)) * ft +
                               (Q[r1][c0] * fr + Q[r0][c0] * (1 - fr)) * (1 - ft));
      }
      const float alpha = s / q;
      // A band-pass with gain 1 at its centre frequency, which is why a tone's amplitude can be
      // read directly from its bin. A larger q makes alpha smaller and the band narrower.
      const float b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a2 = 1 - alpha;
      for (; next <= e; ++next) {
        const float in = y[next];
        // The result is later compared for exact equality, so regrouping these terms or changing
        // float to double can alter the rounding and fail the test.
        const float out = (b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = out;
        // Overwrites the input in place, which makes this pass's output the next pass's input; the
        // old value is already kept in x1.
        y[next] = out;
      }
    }
  }
  auto turning = [&](long long k) {
    // Strict on both sides, so a flat stretch has no turning point and silence leaves the row at
    // zero.
    return (y[k] > y[k - 1] && y[k] > y[k + 1]) || (y[k] < y[k - 1] && y[k] < y[k + 1]);
  };
  for (int i = 0; i < frames; ++i) {
    long long c = static_cast<long long>(i * t.time_step * fs);
    // Keeps the start of the search off both ends of the signal, where turning would read outside
    // y.
    c = std::max(1LL, std::min(c, n - 2));
    const long long lo = std::max(c - period, 1LL);
    const long long hi = std::min(c + period, n - 1);
    long long k = c;
    while (k > lo && !turning(k)) --k;
    // No turning point within a period before the sample, or below within a period after it,
    // leaves the frame at zero.
    if (k <= lo) continue;
    long long j = c + 1;
    while (j < hi && !turning(j)) ++j;
    if (j >= hi) continue;
    // Since k <= c < j, tt lies in [0, 1). With k = 100, j = 300 and c = 150 it is 0.25, so the
    // value is 0.75 * |y[100]| + 0.25 * |y[300]|. Absolute values are needed because neighbouring
    // turning points are usually a crest and a trough.
    const float tt = static_cast<float>(c - k) / static_cast<float>(j - k);
    row[i] = (1 - tt) * std::fabs(y[k]) + tt * std::fabs(y[j]);
  }
  return row;
}

Spectrogram Target(double stop, double bins_per_key, double step, int passes, double q = 5) {
  Spectrogram s;
  s.time_step = step;
  s.passes = passes;
  s.q = q;
  // Init is not passed the step, yet the number of frames depends on it, so time_step has to be
  // set first.
  s.Init(0, stop, bins_per_key);
  return s;
}

// Returns void because ASSERT_TRUE requires it; a failure leaves only this helper, not the calling
// test. The last group may reach past bin_count, as the full lane count is always passed.
void ComputeAll(const std::vector<float>& x, Spectrogram& t, const Spectrogram* qmap) {
  const MonoSignal signal{x.data(), x.size(), 44100.0};
  for (int b = 0; b < t.bin_count; b += kResonatorLanes) {
    ASSERT_TRUE(ComputeResonatorBins(signal, t, qmap, b, kResonatorLanes));
  }
}

std::vector<float> Sine(double hz, double seconds, float amplitude) {
  std::vector<float> x(static_cast<size_t>(seconds * 44100));
  for (size_t k = 0; k < x.size(); ++k)
    x[k] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * k / 44100.0));
  return x;
}

}  // namespace

TEST(ResonatorBank, MatchesOneBinAtATimeExactly) {
  // The fixed seed gives the same noise and Q values on every run, so a mismatch can be
  // reproduced.
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0.0f, 3000.0f);
  // Noise plus a low tone, and a signal longer than the analysed range (a long last segment).
  std::vector<float> x(static_cast<size_t>(0.5 * 44100));
  for (size_t k = 0; k < x.size(); ++k)
    x[k] = noise(random) + 8000.0f * static_cast<float>(std::sin(2 * M_PI * 55.0 * k / 44100.0));

  Spectrogram qmap = Target(0.35, 0.602, 0.1, 2);
  std::uniform_real_distribution<float> q_values(5.0f, 40.0f);
  for (auto& row : qmap.data)
    for (float& v : row) v = q_values(random);

  struct Case {
    double bins_per_key;
    double step;
    int passes;
    bool with_qmap;
  };
  // The cases mix one, two and three passes, with and without a map. A step of 0.013 s is 573.3
  // samples, so frames fall between samples and the rounding of positions is compared too.
  for (const Case& c : {Case{1, 0.01, 2, true}, Case{0.602, 0.005, 2, false},
                        Case{0.5, 0.013, 1, false}, Case{1, 0.02, 3, true}}) {
    Spectrogram t = Target(0.35, c.bins_per_key, c.step, c.passes);
    const Spectrogram* map = c.with_qmap ? &qmap : nullptr;
    ComputeAll(x, t, map);
    for (int b = 0; b < t.bin_count; ++b) {
      ASSERT_EQ(t.data[b], ReferenceRow(x, 44100, t, map, b))
          << "bin " << b << " of " << c.bins_per_key << " bins per key, step " << c.step;
    }
  }
}

TEST(ResonatorBank, SinePeaksAtItsKeyWithUnitGain) {
  const std::vector<float> x = Sine(440.0, 0.5, 10000.0f);
  Spectrogram t = Target(0.5, 4, 0.01, 2, 12);
  ComputeAll(x, t, nullptr);
  const int a4 = 2 + 48 * 4;
  // These frames lie at 0.2, 0.3 and 0.45 s, long after the resonator has built up, so the
  // amplitude can be held to 3 percent.
  for (int frame : {20, 30, 45}) {
    int best = 0;
    for (int b = 0; b < t.bin_count; ++b)
      if (t.data[b][frame] > t.data[best][frame]) best = b;
    EXPECT_EQ(best, a4) << "frame " << frame;
    EXPECT_NEAR(t.data[a4][frame], 10000.0f, 300.0f) << "frame " << frame;
  }
}

TEST(ResonatorBank, DegenerateInputsGiveZeroRows) {
  const std::vector<float> x = Sine(440.0, 0.2, 10000.0f);
  Spectrogram single = Target(0.0, 1, 0.01, 2);
  ASSERT_EQ(single.frame_count, 1);
  // A leftover value planted in the row: the call has to write zeros, not merely skip a target
  // that is too short.
  single.data[48][0] = 5.0f;
  ComputeAll(x, single, nullptr);
  for (const auto& row : single.data) EXPECT_EQ(row, std::vector<float>(1, 0.0f));

  Spectrogram short_signal = Target(0.2, 1, 0.01, 2);
  // Two samples are one fewer than a turning point needs, although the target itself has many
  // frames.
  const std::vector<float> two = {1.0f, -1.0f};
  ComputeAll(two, short_signal, nullptr);
  for (const auto& row : short_signal.data)
    EXPECT_EQ(row, std::vector<float>(short_signal.frame_count, 0.0f));
}

TEST(ResonatorBank, SilenceAfterLoudMusicDecaysToZeroNotSubnormals) {
  // A loud low chord, then digital silence long enough for every resonator's ring to fall
  // below the normal float range; computed on this thread, whatever its mode.
  std::vector<float> x = Sine(55.0, 0.5, 20000.0f);
  const std::vector<float> high = Sine(1760.0, 0.5, 10000.0f);
  for (size_t k = 0; k < x.size(); ++k) x[k] += high[k];
  // The lowest key's ring (27.5 Hz at Q 12) takes about 14 s to fall past the normal range.
  x.resize(static_cast<size_t>(16.5 * 44100), 0.0f);
  Spectrogram t = Target(16.5, 0.5, 0.01, 2, 12);
  ComputeAll(x, t, nullptr);
  int subnormal = 0;
  float loudest_end = 0.0f;
  for (const auto& row : t.data) {
    // The comparison adds 1 for each subnormal value, so one anywhere in the matrix is enough to
    // fail.
    for (float v : row) subnormal += std::fpclassify(v) == FP_SUBNORMAL;
    loudest_end = std::max(loudest_end, row.back());
  }
  EXPECT_EQ(subnormal, 0);
  EXPECT_LT(loudest_end, 1e-30f);
  // The ring still shows right after the music.
  int a1 = 0;
  for (int b = 0; b < t.bin_count; ++b)
    if (std::fabs(t.frequencies[b] - 55.0) < std::fabs(t.frequencies[a1] - 55.0)) a1 = b;
  // Frame 55 is at 0.55 s, 0.05 s after the chord stops. This rules out reaching zero at the end
  // by simply cutting the ring off.
  EXPECT_GT(t.data[a1][55], 1000.0f);
}
