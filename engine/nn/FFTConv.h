#pragma once
// Convolution with a one-dimensional kernel (one row or one column) through real FFTs.
#include <complex>
#include <memory>
#include <vector>

#include "engine/nn/Layer.h"
#include "engine/nn/RealFft.h"

// Refers to a kernel [out][in][K][1] (along the rows) or [out][in][1][K] (along the columns,
// also for 1 x 1) and a bias owned elsewhere; copies share them but make their own kernel
// spectra and plans. OutputShape makes the spectra for the current line length, so it must run
// (Run does this) before any channel. One instance is used by one thread at a time, except for
// the channel-parallel path of Layer::Run. FFT plans that cannot be made throw std::bad_alloc.
class FFTConv : public Layer {
 public:
  FFTConv(const ConvKernel& kernel, const std::vector<float>& bias, int activation, bool same);
  FFTConv(const FFTConv& other);
  FFTConv& operator=(const FFTConv& other);
  FFTConv(FFTConv&&) = default;
  FFTConv& operator=(FFTConv&&) = default;

  std::vector<int> OutputShape(const std::vector<Tensor*>& inputs) override;
  void ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) override;

  int fft_size() const { return fft_size_; }
  // How many times this instance has made its kernel spectra.
  int spectra_made() const { return spectra_made_; }

 protected:
  bool ComputeAllChannels(const std::vector<Tensor*>& inputs, Tensor* output) override;

 private:
  void MakeSpectra();
  // Copies `count` lines of input channel `ci` from `first_line` on into zeroed time buffers
  // of fft_size_ values each, at input_offset_.
  void LoadLines(const Tensor& input, int ci, int first_line, int count, float* times) const;
  // Writes `count` inverse transforms (already scaled) plus the bias to output channel `channel`.
  void StoreLines(const float* times, float bias, int channel, int first_line, int count, Tensor* output) const;

  std::vector<int> dims_;  // {out channels, in channels, kernel rows, kernel columns}
  const ConvKernel* kernel_;
  const std::vector<float>* bias_;
  bool same_;
  int fft_size_ = 0;
  int kernel_offset_ = 0;
  int input_offset_ = 0;
  int kernel_length_ = 0;
  bool along_rows_ = false;
  int line_length_ = 0;
  int line_count_ = 0;
  // Kernel spectra, N/2+1 bins per [out][in] pair, stored bin-major: [bin][out][in].
  std::vector<std::complex<float>> spectra_;
  int spectra_made_ = 0;
  // Plans of the batched path, kept while the FFT size stays the same.
  std::unique_ptr<RealFft> forward_;
  std::unique_ptr<RealFft> inverse_;
};
