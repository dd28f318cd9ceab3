// A library in the GPU library's place with both entry points. STUB_UNAVAILABLE reports no
// GPU; STUB_WRONG_SHAPE answers with 87 key rows; STUB_WORKING answers [2][88][138] zeros
// with 0.9 at key 10 + k, column 5 for chunk k.
#include <cstddef>
#include <vector>

using Chunk = std::vector<std::vector<std::vector<float>>>;

extern "C" bool IsAvailable() {
#ifdef STUB_UNAVAILABLE
  return false;
#else
  return true;
#endif
}

extern "C" void RunNet(void** table, const std::vector<Chunk>* inputs, int mode,
                       std::vector<Chunk>* outputs) {
#ifdef STUB_WRONG_SHAPE
  const int rows = 87;
#else
  const int rows = 88;
#endif
  if (table == nullptr || mode != 1) return;
  for (std::size_t k = 0; k < inputs->size(); ++k) {
    Chunk output(2, std::vector<std::vector<float>>(rows, std::vector<float>(138, 0.0f)));
    output[0][(10 + k) % rows][5] = 0.9f;
    outputs->push_back(std::move(output));
  }
}
