#pragma once
// Three-axis float tensor [channel][row][column] that carries values between network layers.
#include <vector>

// A plain value record: `data` always has the sizes in `shape` ({channels, rows, columns}).
// Copied and returned by value; not shared between threads while one of them writes.
struct Tensor {
  Tensor() = default;
  explicit Tensor(const std::vector<int>& shape);

  // Sets every element to 0, keeping the shape.
  void Zero();
  // Changes the shape; values inside both extents stay, new elements are 0.
  void Reshape(const std::vector<int>& shape);

  std::vector<int> shape;
  std::vector<std::vector<std::vector<float>>> data;
};

// A convolution kernel indexed [out channel][in channel][kernel row][kernel column].
using ConvKernel = std::vector<std::vector<std::vector<std::vector<float>>>>;

// A zero-filled kernel of the given sizes.
ConvKernel MakeConvKernel(int out_channels, int in_channels, int rows, int columns);
