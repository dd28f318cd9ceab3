/*
 * Computes 2-D convolutions in two ways. With both strides 1, the input is copied into a
 * zero-padded flat buffer and multiplied block by block as matrices; other strides go through the
 * direct loops, one output channel at a time. Batched chooses between them, and PadInput must run
 * before MultiplyPadded, which reads the buffer it filled. Run adds a single-threaded path that
 * releases the input before the output is allocated.
 */
#include "engine/nn/Conv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/nn/DenseKernels.h"
#include "engine/nn/ScratchBuffers.h"

// Sizes are read from the first entry of each level, so the kernel must be rectangular. An empty
// level makes its own size and those below it 0.
std::vector<int> KernelDims(const ConvKernel& kernel) {
  const int o = static_cast<int>(kernel.size());
  const int i = o > 0 ? static_cast<int>(kernel[0].size()) : 0;
  const int kh = i > 0 ? static_cast<int>(kernel[0][0].size()) : 0;
  const int kw = kh > 0 ? static_cast<int>(kernel[0][0][0].size()) : 0;
  return {o, i, kh, kw};
}

// Only the addresses of the kernel and bias are kept, so both must outlive this layer and stay
// where they are.
Conv::Conv(const ConvKernel& kernel, const std::vector<float>& bias, int activation, bool same,
           const std::vector<int>& stride)
    : Layer(activation),
      kernel_(&kernel),
      bias_(&bias),
      dims_(KernelDims(kernel)),
      stride_(stride),
      same_(same),
      padding_(same ? std::vector<int>{dims_[2] / 2, dims_[3] / 2} : std::vector<int>{0, 0}) {
  if (stride_.size() < 2) throw std::out_of_range("Conv stride needs a row and a column step");
}

std::vector<int> Conv::OutputShape(const std::vector<Tensor*>& inputs) {
  const std::vector<int>& in = inputs.at(0)->shape;
  // The count is rounded up so that a last partial step still yields a position: 11 rows, a 3-row
  // kernel, no padding and stride 2 give 9 / 2 = 4.5, hence 5 rows, starting at 0, 2, 4, 6 and 8.
  const double rows = (in.at(1) + 2.0 * padding_.at(0) - dims_.at(2) + 1) / stride_.at(0);
  const double columns = (in.at(2) + 2.0 * padding_.at(1) - dims_.at(3) + 1) / stride_.at(1);
  return {dims_[0], static_cast<int>(std::ceil(rows)), static_cast<int>(std::ceil(columns))};
}

void Conv::ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) {
  const Tensor& input = *inputs.at(0);
  const int in_channels = dims_[1], kh = dims_[2], kw = dims_[3];
  const int height = input.shape[1], width = input.shape[2];
  const auto& kernel = kernel_->at(channel);
  const float bias = bias_->at(channel);
  auto& out = output->data.at(channel);
  for (int i = 0; i < output->shape[1]; ++i) {
    const int top = i * stride_[0] - padding_[0];
    for (int j = 0; j < output->shape[2]; ++j) {
      const int left = j * stride_[1] - padding_[1];
      float value = bias;
      // Clipping the window to the input equals padding with zeros. With top = -1 and three kernel
      // rows, r runs over 0 and 1 and meets kernel rows 1 and 2.
      for (int r = std::max(top, 0); r < std::min(height, top + kh); ++r)
        for (int c = std::max(left, 0); c < std::min(width, left + kw); ++c)
          for (int ci = 0; ci < in_channels; ++ci)
            value += kernel[ci][r - top][c - left] * input.data.at(ci)[r][c];
      out[i][j] = value;
    }
  }
}

// Stride 1 only. The input is laid out zero-padded and flat per channel, with padded width
// Wp. Output position j = row * Wp + column then reads input j + kh * Wp + kw for tap
// (kh, kw), so a block of consecutive positions is one matrix product of the kernel matrix
// [O][I*KH*KW] with a column matrix whose rows are plain copies of the padded input. The
// Wp - Wout positions at the end of each row are computed and thrown away.
bool Conv::ComputeAllChannels(const std::vector<Tensor*>& inputs, Tensor* output) {
  const Tensor& input = *inputs.at(0);
  if (!Batched(input)) return false;
  // An empty output counts as done, so the caller need not fall back to the channel loops.
  if (output->shape[1] <= 0 || output->shape[2] <= 0 || dims_[0] == 0) return true;
  MultiplyPadded(PadInput(input, output->shape[1]), output);
  return true;
}

Tensor Conv::Run(Tensor&& input, int threads) {
  // The input is still whole on this path, as Layer::Run reads it.
  if (threads != 1 || !Batched(input)) return Layer::Run({&input}, threads);
  const std::vector<int> shape = OutputShape({&input});
  if (shape[1] <= 0 || shape[2] <= 0 || shape[0] == 0) return Layer::Run({&input}, threads);
  const Padded padded = PadInput(input, shape[1]);
  // The padded copy holds all that the product needs, so dropping the input here keeps input and
  // output from being in memory together.
  input = Tensor();
  Tensor output(shape);
  MultiplyPadded(padded, &output);
  // MultiplyPadded adds the bias but no activation, and this path bypasses Layer::Run.
  ApplyActivation(output);
  return output;
}

bool Conv::Batched(const Tensor& input) const {
  if (stride_[0] != 1 || stride_[1] != 1) return false;
  // Later loops index the input channels unchecked up to the kernel's count. Extra channels are
  // accepted and ignored.
  if (input.shape.at(0) < dims_[1]) throw std::out_of_range("Conv input has too few channels");
  return true;
}

Conv::Padded Conv::PadInput(const Tensor& input, int out_rows) const {
  const int in_channels = dims_[1], kh = dims_[2], kw = dims_[3];
  const int height = input.shape[1], width = input.shape[2];
  Padded padded;
  padded.padded_width = width + 2 * padding_[1];
  const int padded_height = std::max(height + 2 * padding_[0], out_rows + kh - 1);
  // The extra kw floats cover the discarded positions at the end of the last row, whose taps reach
  // up to kw - 1 values past the padded area.
  padded.channel_stride = static_cast<size_t>(padded_height) * padded.padded_width + kw;
  float* values = ScratchFloats(0, padded.channel_stride * in_channels);
  std::fill(values, values + padded.channel_stride * in_channels, 0.0f);
  for (int ci = 0; ci < in_channels; ++ci)
    for (int r = 0; r < height; ++r)
      std::memcpy(&values[ci * padded.channel_stride +
                          static_cast<size_t>(r + padding_[0]) * padded.padded_width + padding_[1]],
                  input.data[ci][r].data(), sizeof(float) * width);
  // Borrowed from scratch slot 0, not owned by Padded; MultiplyPadded uses slots 1 and 2 beside
  // it.
  padded.values = values;
  return padded;
}

void Conv::MultiplyPadded(const Padded& in, Tensor* output) const {
  const int out_channels = dims_[0], in_channels = dims_[1], kh = dims_[2], kw = dims_[3];
  const int out_rows = output->shape[1], out_columns = output->shape[2];
  const int padded_width = in.padded_width;
  const size_t channel_stride = in.channel_stride;
  const float* padded = in.values;

  const int taps = in_channels * kh * kw;
  // One row per output channel, with taps ordered by input channel, kernel row and kernel column.
  // The rows of the column matrix below must follow the same order.
  std::vector<float> weights(static_cast<size_t>(out_channels) * taps);
  for (int o = 0; o < out_channels; ++o)
    for (int ci = 0; ci < in_channels; ++ci)
      for (int r = 0; r < kh; ++r)
        std::copy((*kernel_)[o][ci][r].begin(), (*kernel_)[o][ci][r].end(),
                  &weights[((static_cast<size_t>(o) * in_channels + ci) * kh + r) * kw]);

  // Blocks of positions sized so that the column matrix stays in the core's own cache.
  const int positions = out_rows * padded_width;
  // Rounded down to a multiple of 64: 32 input channels with a 3x3 kernel have 288 taps, and
  // 131072 / 288 = 455 becomes 448. Very large kernels still get 64 positions.
  const int block = std::clamp((1 << 17) / taps / 64 * 64, 64, 8192);
  float* columns = ScratchFloats(1, static_cast<size_t>(taps) * block);
  float* product = ScratchFloats(2, static_cast<size_t>(out_channels) * block);
  const std::vector<float>& bias = *bias_;
  // Checked once here because the scatter loop reads the bias unchecked.
  if (static_cast<int>(bias.size()) < out_channels) throw std::out_of_range("Conv bias is too short");
  for (int start = 0; start < positions; start += block) {
    // The last block may be shorter: 1000 positions in blocks of 448 give 448, 448 and 104. Rows
    // stay `block` floats apart in both buffers, so only the count changes.
    const int count = std::min(block, positions - start);
    for (int ci = 0; ci < in_channels; ++ci)
      for (int r = 0; r < kh; ++r)
        for (int c = 0; c < kw; ++c)
          std::memcpy(&columns[static_cast<size_t>((ci * kh + r) * kw + c) * block],
                      &padded[ci * channel_stride + static_cast<size_t>(start) + r * padded_width + c],
                      sizeof(float) * count);
    DenseSgemm(out_channels, count, taps, 1.0f, weights.data(), taps, columns, block, 0.0f, product, block);
    // Scatter the block into the output rows it covers, adding the bias.
    for (int p = start; p < start + count;) {
      const int row = p / padded_width, column = p % padded_width;
      const int run = std::min(padded_width - column, start + count - p);
      // With a padded width of 12 and 10 output columns, a run from column 8 to the row's end has
      // 4 positions, of which 2 are kept; one starting at column 11 keeps none.
      const int valid = std::max(0, std::min(run, out_columns - column));
      for (int o = 0; o < out_channels && valid > 0; ++o) {
        const float* src = &product[static_cast<size_t>(o) * block + (p - start)];
        float* dst = &output->data[o][row][column];
        for (int k = 0; k < valid; ++k) dst[k] = src[k] + bias[o];
      }
      // Advances by the whole run, discarded positions included, so that p stays in step with the
      // product's columns and next starts a row or ends the block.
      p += run;
    }
  }
}
