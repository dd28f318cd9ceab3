#pragma once
// A read cursor over bytes in memory, behind the C libraries' stream callbacks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace decodekit {

// Reads and seeks within [data, data + size); never reads or points outside it.
// Not thread-safe; one per decode. Does not own the bytes.
class MemoryReader {
 public:
  MemoryReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Copies up to count bytes; returns how many were copied (0 at the end).
  std::size_t Read(void* dest, std::size_t count) {
    std::size_t n = std::min(count, size_ - pos_);
    if (n > 0) std::memcpy(dest, data_ + pos_, n);
    pos_ += n;
    return n;
  }

  // whence is SEEK_SET, SEEK_CUR or SEEK_END; false (position unchanged) outside 0..size.
  bool Seek(std::int64_t offset, int whence) {
    std::int64_t base = whence == SEEK_CUR   ? std::int64_t(pos_)
                        : whence == SEEK_END ? std::int64_t(size_)
                                             : 0;
    if (offset > std::int64_t(size_) || offset < -std::int64_t(size_)) return false;
    std::int64_t target = base + offset;
    if (target < 0 || target > std::int64_t(size_)) return false;
    pos_ = std::size_t(target);
    return true;
  }

  std::size_t Tell() const { return pos_; }
  std::size_t Size() const { return size_; }
  bool AtEnd() const { return pos_ >= size_; }

  // Steps one byte back (WavPack's push-back); false at the start.
  bool Unread() {
    if (pos_ == 0) return false;
    --pos_;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace decodekit
