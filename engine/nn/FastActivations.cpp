#include "engine/nn/FastActivations.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The vector helpers below are internal and inlined: the note on how a wide vector would be
// passed between files does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Eight lanes written as one vector; the compiler lowers it to the registers the chosen clone
// has (two SSE registers, or one AVX register).
typedef float V8 __attribute__((vector_size(8 * sizeof(float))));
typedef int32_t I8 __attribute__((vector_size(8 * sizeof(int32_t))));
typedef uint32_t U8 __attribute__((vector_size(8 * sizeof(uint32_t))));
constexpr int kLanes = 8;

inline V8 Splat(float v) { return V8{v, v, v, v, v, v, v, v}; }
inline V8 Select(I8 mask, V8 a, V8 b) { return mask ? a : b; }

// e^x for x within [-87.3, 88.7] (outside it the argument is clamped, which keeps the
// sigmoid's and tanh's limits): x = n ln 2 + r with |r| <= ln 2 / 2, e^r by a degree-6
// polynomial, 2^n put into the exponent bits.
inline V8 ExpClamped(V8 x) {
  // Comparisons are false for NaN, which goes through unchanged.
  x = Select(x > Splat(88.7f), Splat(88.7f), x);
  x = Select(x < Splat(-87.3f), Splat(-87.3f), x);
  // Rounded to the nearest integer by the 1.5 x 2^23 shift, which leaves n in the low bits.
  const V8 shifted = x * 1.44269504088896341f + 12582912.0f;
  const V8 n = shifted - 12582912.0f;
  V8 r = x - n * 0.693359375f;
  r = r - n * -2.12194440e-4f;
  const V8 r2 = r * r;
  V8 p = Splat(1.9875691500e-4f);
  p = p * r + 1.3981999507e-3f;
  p = p * r + 8.3334519073e-3f;
  p = p * r + 4.1665795894e-2f;
  p = p * r + 1.6666665459e-1f;
  p = p * r + 5.0000001201e-1f;
  p = p * r2 + r + 1.0f;
  // n + 127 is within 1 .. 255 (NaN gives some value, and p stays NaN): 2^n as two factors,
  // so that 2^128 needs no exponent past the largest.
  const U8 e = ((U8)shifted - 0x4B400000u + 127u) & 0xFFu;
  const U8 half = e >> 1;
  const U8 bits_a = (half + 64u) << 23;
  const U8 bits_b = (e - half + 63u) << 23;
  return p * (V8)bits_a * (V8)bits_b;
}

inline V8 Sigmoid(V8 x) { return 1.0f / (ExpClamped(-x) + 1.0f); }

// tanh: an odd polynomial near 0, where 1 - 2 / (e^2x + 1) would lose the low bits, and the
// exponential form elsewhere; both computed and one taken, so there is no branch.
inline V8 Tanh(V8 x) {
  const V8 a = Select(x < 0.0f, -x, x);
  const V8 z = x * x;
  V8 p = Splat(-5.70498872745e-3f);
  p = p * z + 2.06390887954e-2f;
  p = p * z - 5.37397155531e-2f;
  p = p * z + 1.33314422036e-1f;
  p = p * z - 3.33332819422e-1f;
  const V8 small = x * (p * z + 1.0f);  // keeps the sign of a zero
  const V8 large_abs = 1.0f - 2.0f / (ExpClamped(a + a) + 1.0f);
  const V8 large = Select(x < 0.0f, -large_abs, large_abs);
  return Select(a < 0.625f, small, large);
}

template <V8 (*F)(V8)>
inline void Apply(const float* in, float* out, int count) {
  int i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    V8 v;
    std::memcpy(&v, in + i, sizeof v);
    v = F(v);
    std::memcpy(out + i, &v, sizeof v);
  }
  if (i < count) {
    V8 v = Splat(0.0f);
    std::memcpy(&v, in + i, sizeof(float) * (count - i));
    v = F(v);
    std::memcpy(out + i, &v, sizeof(float) * (count - i));
  }
}

}  // namespace

// Wider registers where the processor has them, chosen at run time; the arithmetic is the same
// (no fused multiply-add in either). Not under ThreadSanitizer: the choice is made while the
// program is being loaded, before the race checker has started, and its instrumented chooser
// would crash every executable there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define PX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PX_VECTOR_CLONES
#endif

PX_VECTOR_CLONES void SigmoidArray(const float* in, float* out, int count) {
  Apply<Sigmoid>(in, out, count);
}

PX_VECTOR_CLONES void TanhArray(const float* in, float* out, int count) {
  Apply<Tanh>(in, out, count);
}

float FastExp(float x) { return ExpClamped(Splat(x))[0]; }
float FastSigmoid(float x) { return Sigmoid(Splat(x))[0]; }
float FastTanh(float x) { return Tanh(Splat(x))[0]; }
