#pragma once
// The frames a walk has passed, by a hash of their first bytes (header, side information and
// the first of their data, which no two frames of music share): a run of a file written twice
// (a download resumed from too early) reads on after a gap with a frame the walk has met
// already, where a range gone reads on with one it has not. Frames of digital silence repeat,
// so a frame met before says nothing was lost, never that something was.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace decodekit {

class FrameCopies {
 public:
  static constexpr std::size_t kHashedBytes = 64;

  // The frame's first FrameCopies::kHashedBytes, or all of its size if fewer.
  void Walked(const std::uint8_t* frame, std::size_t size);
  // Whether a frame of these bytes was walked; asked of a few gaps only, as each look runs
  // over every frame walked.
  bool WalkedBefore(const std::uint8_t* frame, std::size_t size);

 private:
  std::vector<std::uint64_t> hashes_;
  int looks_ = 0;
};

}  // namespace decodekit
