#pragma once
// A read cursor over bytes in memory that leaves out given ranges of them, as if they had
// never been written: pages an Ogg file repeats, passed over before the decoder sees them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace decodekit {

// Reads [data, data + size) from its start, without the ranges [from, to), which are in
// order and do not overlap. Does not own the bytes; one per decode.
class GappedReader {
 public:
  GappedReader(const std::uint8_t* data, std::size_t size,
               std::vector<std::pair<std::size_t, std::size_t>> left_out)
      : data_(data), size_(size), left_out_(std::move(left_out)) {}

  // Copies up to count bytes; returns how many were copied (0 at the end).
  std::size_t Read(void* dest, std::size_t count) {
    std::size_t copied = 0;
    while (copied < count) {
      while (next_ < left_out_.size() && pos_ >= left_out_[next_].first) {
        pos_ = std::max(pos_, left_out_[next_].second);
        ++next_;
      }
      if (pos_ >= size_) break;
      const std::size_t until = next_ < left_out_.size() ? std::min(size_, left_out_[next_].first) : size_;
      const std::size_t n = std::min(count - copied, until - pos_);
      std::memcpy(static_cast<std::uint8_t*>(dest) + copied, data_ + pos_, n);
      copied += n;
      pos_ += n;
    }
    return copied;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::vector<std::pair<std::size_t, std::size_t>> left_out_;
  std::size_t next_ = 0;
  std::size_t pos_ = 0;
};

}  // namespace decodekit
