#pragma once
// A kissfft real-transform plan of one size and direction, owned and freed by this object.
#include <complex>

struct kiss_fftr_state;

// Forward: N reals -> N/2+1 complex bins; inverse: the reverse. Both unscaled. N must be even.
// A plan that cannot be made throws std::bad_alloc, so the worker pool around the network
// reports it instead of leaving an output silently empty. Not copyable; one thread at a time.
class RealFft {
 public:
  RealFft(int size, bool inverse);
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  int size() const { return size_; }
  void Forward(const float* time, std::complex<float>* bins) const;
  void Inverse(const std::complex<float>* bins, float* time) const;

 private:
  int size_;
  kiss_fftr_state* plan_;
};
