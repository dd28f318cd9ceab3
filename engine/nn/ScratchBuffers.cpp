/*
 * Lends out thread-local buffers that grow on demand and never shrink to fit a smaller request.
 * Float and complex slots are separate sets, so equal slot numbers do not collide; a slot outside
 * 0 to 3 throws std::out_of_range.
 */
#include "engine/nn/ScratchBuffers.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace {
constexpr int kSlots = 4;

template <typename T>
T* Grow(std::array<std::vector<T>, kSlots>& slots, int slot, std::size_t count) {
  std::vector<T>& buffer = slots.at(slot);
  if (buffer.size() < count) {
    // Emptying the vector first spares copying stale values and lets the old block go before the
    // larger one is allocated.
    buffer.clear();
    buffer.shrink_to_fit();
    buffer.resize(count);
  }
  return buffer.data();
}
}  // namespace

float* ScratchFloats(int slot, std::size_t count) {
  thread_local std::array<std::vector<float>, kSlots> slots;
  return Grow(slots, slot, count);
}

std::complex<float>* ScratchComplex(int slot, std::size_t count) {
  thread_local std::array<std::vector<std::complex<float>>, kSlots> slots;
  return Grow(slots, slot, count);
}
