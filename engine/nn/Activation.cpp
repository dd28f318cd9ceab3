/*
 * Supplies the element-wise activations as callable objects, softmax over one row, and two
 * vector-matrix products. Both products first write the starting values, zeros or the bias, and
 * then share one accumulation loop. Nothing is kept between calls.
 */
#include "engine/nn/Activation.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

std::function<float(float)> MakeActivationFunction(int code) {
  switch (code) {
    case kActivationIdentity:
      return [](float x) { return x; };
    case kActivationRelu:
      return [](float x) { return 0.0f > x ? 0.0f : x; };
    // Far below zero exp(-x) overflows to infinity and the quotient is then 0: x = -100 gives 0,
    // not NaN.
    case kActivationSigmoid:
      return [](float x) { return 1.0f / (std::exp(-x) + 1.0f); };
    case kActivationTanh:
      return [](float x) { return std::tanh(x); };
    default:
      // Softmax (code 4) ends here too, since it needs a whole row rather than one value.
      throw std::invalid_argument("No element-wise activation with code " + std::to_string(code));
  }
}

void SoftmaxRow(const std::vector<float>& row, std::vector<float>& result) {
  float max_value = -std::numeric_limits<float>::infinity();
  for (float x : row) max_value = std::max(max_value, x);
  // A row of -inf has no finite maximum to subtract: its exponentials are all 0.
  const float shift = std::isinf(max_value) && max_value < 0 ? 0.0f : max_value;
  double sum = 0.0;
  result.reserve(result.size() + row.size());
  // For {1000, 1001} the shift is 1001, the exponentials are about 0.368 and 1, and the row
  // becomes about 0.269 and 0.731.
  for (float x : row) {
    const float e = std::exp(x - shift);
    result.push_back(e);
    sum += e;
  }
  // Dividing here would turn a row of zeros into NaN.
  if (sum == 0.0) return;
  for (float& e : result) e = static_cast<float>(e / sum);
}

namespace {
// Adds m^T x to out in row order, element by element, as the recurrent layers expect.
void AccumulateProduct(const std::vector<float>& x, const std::vector<std::vector<float>>& m,
                       size_t columns, std::vector<float>& out) {
  float* o = out.data();
  for (size_t j = 0; j < m.size(); ++j) {
    const float xj = x[j];
    const float* row = m[j].data();
    for (size_t i = 0; i < columns; ++i) o[i] = row[i] * xj + o[i];
  }
}
}  // namespace

void MatrixVectorProduct(const std::vector<float>& x, const std::vector<std::vector<float>>& m,
                         std::vector<float>& out) {
  if (m.empty()) return;
  const size_t columns = m[0].size();
  // The checked access proves `out` long enough before the accumulation writes through a raw
  // pointer. `x` must be another vector, as `out` is cleared before `x` is read.
  for (size_t i = 0; i < columns; ++i) out.at(i) = 0.0f;
  AccumulateProduct(x, m, columns, out);
}

void BiasedMatrixVectorProduct(const std::vector<float>& x, const std::vector<std::vector<float>>& m,
                               const std::vector<float>& bias, std::vector<float>& out) {
  if (m.empty()) return;
  const size_t columns = m[0].size();
  for (size_t i = 0; i < columns; ++i) out.at(i) = bias.at(i);
  AccumulateProduct(x, m, columns, out);
}
