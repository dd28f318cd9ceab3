/*
 * Wraps kissfft's real transforms, passing std::complex bins to the library without copying. A
 * plan serves one direction, so Forward needs an object built with inverse = false and Inverse one
 * built with true.
 */
#include "engine/nn/RealFft.h"

#include <kiss_fftr.h>

#include <new>

static_assert(sizeof(kiss_fft_cpx) == sizeof(std::complex<float>), "kissfft bins must be float pairs");

RealFft::RealFft(int size, bool inverse) : size_(size), plan_(nullptr) {
  if (size < 2 || size % 2 != 0) throw std::bad_alloc();
  plan_ = kiss_fftr_alloc(size, inverse ? 1 : 0, nullptr, nullptr);
  if (!plan_) throw std::bad_alloc();
}

RealFft::~RealFft() { kiss_fftr_free(plan_); }

void RealFft::Forward(const float* time, std::complex<float>* bins) const {
  kiss_fftr(plan_, time, reinterpret_cast<kiss_fft_cpx*>(bins));
}

// A forward and inverse pair of size 8 goes through 5 bins and returns the samples multiplied by
// 8, so the caller must scale.
void RealFft::Inverse(const std::complex<float>* bins, float* time) const {
  kiss_fftri(plan_, reinterpret_cast<const kiss_fft_cpx*>(bins), time);
}
