// The vectorised sigmoid, tanh and exponential against libm's, on random inputs over the
// range the networks see and beyond, and on the edges: zero, the switch between tanh's two
// forms, the clamped ends, infinities and NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/nn/FastActivations.h"

namespace {

// Distance in representable floats (finite values of one sign).
float UlpDistance(float a, float b) {
  const float scale = std::nextafter(std::fabs(b), std::numeric_limits<float>::infinity()) - std::fabs(b);
  return std::fabs(a - b) / scale;
}

std::vector<float> Inputs() {
  std::vector<float> x;
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> near(-10.0f, 10.0f), wide(-100.0f, 100.0f);
  for (int i = 0; i < 20000; ++i) x.push_back(near(rng));
  for (int i = 0; i < 2000; ++i) x.push_back(wide(rng));
  for (float e : {0.0f, -0.0f, 1e-30f, -1e-30f, 1e-7f, 0.6249999f, 0.625f, -0.625f, 0.6250001f, 1.0f,
                  9.0f, 20.0f, 44.35f, 87.0f, 87.3f, 88.0f, 88.7f, 89.0f, 1e10f})
    x.insert(x.end(), {e, -e});
  return x;
}

}  // namespace

TEST(FastActivations, MatchLibmWithinAFewUlps) {
  const std::vector<float> x = Inputs();
  std::vector<float> sigmoid(x.size()), tanh_values(x.size());
  SigmoidArray(x.data(), sigmoid.data(), static_cast<int>(x.size()));
  TanhArray(x.data(), tanh_values.data(), static_cast<int>(x.size()));
  float worst_sigmoid = 0, worst_tanh = 0, worst_exp = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const float v = x[i];
    const float s = 1.0f / (std::exp(-v) + 1.0f);
    // Where libm's sigmoid leaves the normal range (below about -87) only a tiny absolute
    // error is asked: the fast form clamps there.
    if (s >= std::numeric_limits<float>::min()) worst_sigmoid = std::max(worst_sigmoid, UlpDistance(sigmoid[i], s));
    else EXPECT_LT(sigmoid[i], 1e-37f) << v;
    ASSERT_EQ(sigmoid[i], FastSigmoid(v)) << v;
    const float t = std::tanh(v);
    if (t != 0.0f) worst_tanh = std::max(worst_tanh, UlpDistance(tanh_values[i], t));
    else EXPECT_EQ(tanh_values[i], 0.0f) << v;
    ASSERT_EQ(tanh_values[i], FastTanh(v)) << v;
    EXPECT_EQ(std::signbit(tanh_values[i]), std::signbit(t)) << v;
    if (v >= -87.3f && v <= 88.7f) worst_exp = std::max(worst_exp, UlpDistance(FastExp(v), std::exp(v)));
  }
  EXPECT_LE(worst_sigmoid, 4.0f);
  EXPECT_LE(worst_tanh, 4.0f);
  EXPECT_LE(worst_exp, 4.0f);
}

TEST(FastActivations, LimitsInfinitiesAndNaN) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> x = {inf, -inf, nan, 1000.0f, -1000.0f};
  std::vector<float> s(x.size()), t(x.size());
  SigmoidArray(x.data(), s.data(), 5);
  TanhArray(x.data(), t.data(), 5);
  EXPECT_EQ(s[0], 1.0f);
  EXPECT_LT(s[1], 1e-37f);
  EXPECT_GE(s[1], 0.0f);
  EXPECT_TRUE(std::isnan(s[2]));
  EXPECT_EQ(s[3], 1.0f);
  EXPECT_EQ(t[0], 1.0f);
  EXPECT_EQ(t[1], -1.0f);
  EXPECT_TRUE(std::isnan(t[2]));
  EXPECT_EQ(t[3], 1.0f);
  EXPECT_EQ(t[4], -1.0f);
  // In place, and a count of zero touches nothing.
  std::vector<float> y = {0.0f, 2.0f};
  SigmoidArray(y.data(), y.data(), 2);
  EXPECT_EQ(y[0], 0.5f);
  TanhArray(y.data(), y.data(), 0);
  EXPECT_EQ(y[0], 0.5f);
}
