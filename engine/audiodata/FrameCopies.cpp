#include "engine/audiodata/FrameCopies.h"

#include <algorithm>

namespace decodekit {

namespace {

// Gaps past these many are all taken as written twice: a file damaged that often is told
// otherwise, and the looks stay bounded.
constexpr int kMostLooks = 16;

std::uint64_t Hash(const std::uint8_t* bytes, std::size_t size) {
  size = std::min(size, FrameCopies::kHashedBytes);
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash ^ size;
}

}  // namespace

void FrameCopies::Walked(const std::uint8_t* frame, std::size_t size) {
  if (frame) hashes_.push_back(Hash(frame, size));
}

bool FrameCopies::WalkedBefore(const std::uint8_t* frame, std::size_t size) {
  if (!frame || ++looks_ > kMostLooks) return true;
  return std::find(hashes_.begin(), hashes_.end(), Hash(frame, size)) != hashes_.end();
}

}  // namespace decodekit
