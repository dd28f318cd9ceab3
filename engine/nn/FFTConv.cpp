/*
 * Correlates each row or column of the input with a one-dimensional kernel by multiplying real-FFT
 * half spectra and transforming back. OutputShape picks the line direction, the FFT size and the
 * offsets and remakes the kernel spectra when needed, so both compute paths depend on it having
 * run. A run with one thread takes ComputeAllChannels; a threaded one over several channels calls
 * ComputeChannel concurrently on the shared spectra. MakeSpectra, LoadLines and StoreLines must
 * agree on where samples lie in the transform: moving one offset shifts the result unless the
 * others follow.
 */
#include "engine/nn/FFTConv.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/nn/Conv.h"
#include "engine/nn/DenseKernels.h"
#include "engine/nn/ScratchBuffers.h"

// Only the kernel's dimensions are read here; its values are read when the spectra are made. Both
// arrays must outlive the layer and its copies.
FFTConv::FFTConv(const ConvKernel& kernel, const std::vector<float>& bias, int activation, bool same)
    : Layer(activation), dims_(KernelDims(kernel)), kernel_(&kernel), bias_(&bias), same_(same) {}

// A copy shares the parameter arrays but makes its own spectra and plans on its first run.
FFTConv::FFTConv(const FFTConv& other)
    : Layer(other.activation_), dims_(other.dims_), kernel_(other.kernel_), bias_(other.bias_), same_(other.same_) {}

FFTConv& FFTConv::operator=(const FFTConv& other) {
  // The temporary has no spectra or plans, so moving it in drops the cached ones, which belong to
  // the old kernel. Self-assignment keeps them.
  if (this != &other) *this = FFTConv(other);
  return *this;
}

std::vector<int> FFTConv::OutputShape(const std::vector<Tensor*>& inputs) {
  const std::vector<int>& in = inputs.at(0)->shape;
  const int out_channels = dims_.at(0), kh = dims_.at(2), kw = dims_.at(3);
  const int height = in.at(1), width = in.at(2);
  std::vector<int> shape = same_ ? std::vector<int>{out_channels, height, width}
                                 : std::vector<int>{out_channels, height - kh + 1, width - kw + 1};
  // In this branch a line is one input row, giving height lines of width samples; in the next one
  // it is a column.
  if (kh == 1) {
    along_rows_ = false;
    kernel_length_ = kw;
    line_length_ = width;
    line_count_ = height;
  } else if (kw == 1) {
    along_rows_ = true;
    kernel_length_ = kh;
    line_length_ = height;
    line_count_ = width;
  } else {
    throw std::invalid_argument("FFTConv needs a kernel of one row or one column");
  }
  // The smallest power of two that keeps the circular wrap-around out of the result.
  int size = 2;
  while (size < line_length_ + 2 * (kernel_length_ / 2)) size *= 2;
  // For 100 samples and a kernel of 5, size must reach 104 and becomes 128, giving offsets 61 and
  // 14.
  kernel_offset_ = (size - kernel_length_) / 2;
  input_offset_ = (size - line_length_) / 2;
  // The spectra depend on the FFT size, not on the exact line length: with a kernel of 5, lines of
  // 100 and 110 both use 128 and share them. Kernel values changed while the size stays the same
  // are not picked up. The empty test covers an earlier MakeSpectra that threw after fft_size_ was
  // set.
  if (size != fft_size_ || spectra_.empty()) {
    fft_size_ = size;
    forward_.reset();
    inverse_.reset();
    MakeSpectra();
  }
  return shape;
}

void FFTConv::MakeSpectra() {
  // Cleared first and refilled by the swap only when complete, so an exception leaves spectra_
  // empty and the next OutputShape tries again.
  spectra_.clear();
  const int out_channels = dims_[0], in_channels = dims_[1], n = fft_size_, bins = n / 2 + 1;
  RealFft forward(n, false);
  std::vector<float> time(n);
  std::vector<std::complex<float>> spectrum(bins);
  std::vector<std::complex<float>> spectra(static_cast<size_t>(bins) * out_channels * in_channels);
  for (int co = 0; co < out_channels; ++co)
    for (int ci = 0; ci < in_channels; ++ci) {
      std::fill(time.begin(), time.end(), 0.0f);
      // The kernel lies reversed, so the product of spectra is a correlation, not a convolution.
      for (int q = 0; q < kernel_length_; ++q)
        time[n - kernel_offset_ - 1 - q] = along_rows_ ? (*kernel_)[co][ci][q][0] : (*kernel_)[co][ci][0][q];
      forward.Forward(time.data(), spectrum.data());
      // Each bin is one contiguous out x in matrix, which the batched product reads in place. With
      // 2 outputs and 3 inputs, bin 1, co 1, ci 2 lands at (1 * 2 + 1) * 3 + 2 = 11.
      for (int b = 0; b < bins; ++b) spectra[(static_cast<size_t>(b) * out_channels + co) * in_channels + ci] = spectrum[b];
    }
  spectra_.swap(spectra);
  ++spectra_made_;
}

void FFTConv::LoadLines(const Tensor& input, int ci, int first_line, int count, float* times) const {
  const auto& channel = input.data.at(ci);
  // The whole buffer is cleared because callers reuse it, and the samples around the line must be
  // zero: same padding reads them.
  std::fill(times, times + static_cast<size_t>(count) * fft_size_, 0.0f);
  if (along_rows_) {
    // Row by row, so that the nested rows are read in order.
    for (int r = 0; r < line_length_; ++r) {
      const float* row = channel[r].data() + first_line;
      for (int l = 0; l < count; ++l) times[static_cast<size_t>(l) * fft_size_ + input_offset_ + r] = row[l];
    }
  } else {
    for (int l = 0; l < count; ++l)
      std::memcpy(times + static_cast<size_t>(l) * fft_size_ + input_offset_, channel[first_line + l].data(),
                  sizeof(float) * line_length_);
  }
}

void FFTConv::StoreLines(const float* times, float bias, int channel, int first_line, int count, Tensor* output) const {
  // Position l of the same-size result sits at l - 1 - (L - 1) / 2, taken circularly; the valid
  // result starts (K - 1) / 2 positions later.
  const int first = -((line_length_ - 1) / 2) - 1 + (same_ ? 0 : (kernel_length_ - 1) / 2);
  // With 100 samples, a kernel of 5 and size 128, first is -50 for same output, so position 0 is
  // read at 78 and position 50 wraps to 0. Valid output has first -48 and starts at 80.
  auto at = [&](int l) { return first + l < 0 ? first + l + fft_size_ : first + l; };
  auto& out = output->data[channel];
  if (along_rows_) {
    for (int l = 0; l < output->shape[1]; ++l) {
      float* row = out[l].data() + first_line;
      const float* source = times + at(l);
      for (int line = 0; line < count; ++line) row[line] = source[static_cast<size_t>(line) * fft_size_] + bias;
    }
  } else {
    for (int line = 0; line < count; ++line) {
      float* row = out[first_line + line].data();
      const float* time = times + static_cast<size_t>(line) * fft_size_;
      for (int l = 0; l < output->shape[2]; ++l) row[l] = time[at(l)] + bias;
    }
  }
}

// Transforms every input line again for each output channel, but writes only local buffers and its
// own output channel, so threads can share the instance. The plans are local for the same reason.
void FFTConv::ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) {
  const Tensor& input = *inputs.at(0);
  const int out_channels = dims_[0], in_channels = dims_[1], n = fft_size_, bins = n / 2 + 1;
  if (input.shape.at(0) < in_channels) throw std::out_of_range("FFTConv input has too few channels");
  const float bias = bias_->at(channel);
  RealFft forward(n, false);
  RealFft inverse(n, true);
  std::vector<float> time(n);
  std::vector<std::complex<float>> spectrum(bins), sum(bins);
  for (int line = 0; line < line_count_; ++line) {
    std::fill(sum.begin(), sum.end(), std::complex<float>());
    for (int ci = 0; ci < in_channels; ++ci) {
      LoadLines(input, ci, line, 1, time.data());
      forward.Forward(time.data(), spectrum.data());
      for (int b = 0; b < bins; ++b)
        sum[b] += spectrum[b] * spectra_[(static_cast<size_t>(b) * out_channels + channel) * in_channels + ci];
    }
    inverse.Inverse(sum.data(), time.data());
    // The inverse leaves values n times too large; the batched path folds this factor into its
    // matrix product.
    for (float& x : time) x /= static_cast<float>(n);
    StoreLines(time.data(), bias, channel, line, 1, output);
  }
}

// Every input line is transformed once; per frequency bin the output spectra of all lines are
// one complex matrix product [out][in] x [in][line]; every output line is transformed back once.
// Lines go through the transforms in small groups so that the reordering between line-major
// transforms and bin-major products stays in cache.
bool FFTConv::ComputeAllChannels(const std::vector<Tensor*>& inputs, Tensor* output) {
  const Tensor& input = *inputs.at(0);
  const int out_channels = dims_[0], in_channels = dims_[1], n = fft_size_, bins = n / 2 + 1;
  const int lines = line_count_;
  if (input.shape.at(0) < in_channels) throw std::out_of_range("FFTConv input has too few channels");
  // Checked up front because the last loop indexes the bias unchecked.
  if (static_cast<int>(bias_->size()) < out_channels) throw std::out_of_range("FFTConv bias is too short");
  if (lines == 0 || out_channels == 0) return true;
  if (!forward_) forward_ = std::make_unique<RealFft>(n, false);
  if (!inverse_) inverse_ = std::make_unique<RealFft>(n, true);

  constexpr int kGroup = 16;
  std::vector<float> times(static_cast<size_t>(kGroup) * n);
  std::vector<std::complex<float>> group_bins(static_cast<size_t>(kGroup) * bins);
  std::complex<float>* in_spectra = ScratchComplex(0, static_cast<size_t>(bins) * in_channels * lines);
  for (int ci = 0; ci < in_channels; ++ci)
    for (int first = 0; first < lines; first += kGroup) {
      // The last group may be short: 40 lines go as 16, 16 and 8.
      const int count = std::min(kGroup, lines - first);
      LoadLines(input, ci, first, count, times.data());
      for (int l = 0; l < count; ++l)
        forward_->Forward(&times[static_cast<size_t>(l) * n], &group_bins[static_cast<size_t>(l) * bins]);
      for (int b = 0; b < bins; ++b) {
        // Row ci of bin b's in x lines matrix, from column first on.
        std::complex<float>* dst = &in_spectra[(static_cast<size_t>(b) * in_channels + ci) * lines + first];
        for (int l = 0; l < count; ++l) dst[l] = group_bins[static_cast<size_t>(l) * bins + b];
      }
    }

  std::complex<float>* out_spectra = ScratchComplex(1, static_cast<size_t>(bins) * out_channels * lines);
  // n is a power of two, so 1/n is exact in float.
  const std::complex<float> scale(1.0f / static_cast<float>(n), 0.0f);
  // The zero beta means the output scratch need not be cleared first.
  for (int b = 0; b < bins; ++b)
    DenseCgemm(out_channels, lines, in_channels, scale, &spectra_[static_cast<size_t>(b) * out_channels * in_channels],
               in_channels, &in_spectra[static_cast<size_t>(b) * in_channels * lines], lines, {0.0f, 0.0f},
               &out_spectra[static_cast<size_t>(b) * out_channels * lines], lines);

  for (int co = 0; co < out_channels; ++co)
    for (int first = 0; first < lines; first += kGroup) {
      const int count = std::min(kGroup, lines - first);
      for (int b = 0; b < bins; ++b) {
        const std::complex<float>* src = &out_spectra[(static_cast<size_t>(b) * out_channels + co) * lines + first];
        for (int l = 0; l < count; ++l) group_bins[static_cast<size_t>(l) * bins + b] = src[l];
      }
      for (int l = 0; l < count; ++l)
        inverse_->Inverse(&group_bins[static_cast<size_t>(l) * bins], &times[static_cast<size_t>(l) * n]);
      StoreLines(times.data(), (*bias_)[co], co, first, count, output);
    }
  // Tells Run that every channel is written, so it does not call ComputeChannel.
  return true;
}
