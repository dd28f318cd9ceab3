/*
 * Crops a tensor by start, stop and step on each axis: OutputShape works out how many indices each
 * axis keeps, and ComputeChannel copies those elements for one output channel. Both resolve the
 * stop through the same helper, so the sizes and the copy agree.
 */
#include "engine/nn/Slice.h"

#include <cstddef>

namespace {
int Stop(const SliceAxis& axis, int size) { return axis.stop == -1 ? size : axis.stop; }
}  // namespace

Slice::Slice(const std::vector<SliceAxis>& axes) : Layer(0), axes_(axes) {}

std::vector<int> Slice::OutputShape(const std::vector<Tensor*>& inputs) {
  const std::vector<int>& in = inputs.at(0)->shape;
  std::vector<int> shape(in.size());
  for (size_t a = 0; a < in.size(); ++a) {
    const SliceAxis& axis = axes_.at(a);
    // Counts the kept indices, including a last partial step: start 1, stop 6, step 2 gives (6 - 1
    // - 1) / 2 + 1 = 3, for indices 1, 3 and 5.
    shape[a] = (Stop(axis, in[a]) - axis.start - 1) / axis.step + 1;
  }
  return shape;
}

void Slice::ComputeChannel(const std::vector<Tensor*>& inputs, int channel, Tensor* output) {
  const Tensor& input = *inputs.at(0);
  const SliceAxis& rows = axes_.at(1);
  const SliceAxis& columns = axes_.at(2);
  // Output channels are mapped back to their source: with start 1 and step 2, channel 2 reads
  // input channel 5.
  const auto& in = input.data.at(axes_.at(0).start + channel * axes_[0].step);
  auto& out = output->data.at(channel);
  const int row_stop = Stop(rows, input.shape[1]), column_stop = Stop(columns, input.shape[2]);
  for (int r = 0, source_row = rows.start; source_row < row_stop && r < output->shape[1];
       ++r, source_row += rows.step)
    for (int k = 0, source_column = columns.start; source_column < column_stop && k < output->shape[2];
         ++k, source_column += columns.step)
      out[r][k] = in.at(source_row).at(source_column);
}
