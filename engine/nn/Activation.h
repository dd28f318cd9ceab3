#pragma once
// Activation codes of the layer runtime and the small vector routines the recurrent layers use.
#include <functional>
#include <vector>

enum Activation {
  kActivationIdentity = 0,
  kActivationRelu = 1,
  kActivationSigmoid = 2,
  kActivationTanh = 3,
  kActivationSoftmax = 4,  // only as a layer's output activation, applied per row
};

// The element-wise function of codes 0 to 3; any other code throws std::invalid_argument.
std::function<float(float)> MakeActivationFunction(int code);

// Softmax of one row into `result` (empty on entry). The row maximum is subtracted before the
// exponentials so that large inputs stay finite; a row of -inf only gives zeros.
void SoftmaxRow(const std::vector<float>& row, std::vector<float>& result);

// out[i] = sum over rows j of m[j][i] * x[j]: the weights are stored input-major.
// `out` is sized by the caller; an index beyond it throws std::out_of_range.
void MatrixVectorProduct(const std::vector<float>& x, const std::vector<std::vector<float>>& m,
                         std::vector<float>& out);
// The same with out[i] starting at bias[i].
void BiasedMatrixVectorProduct(const std::vector<float>& x, const std::vector<std::vector<float>>& m,
                               const std::vector<float>& bias, std::vector<float>& out);
