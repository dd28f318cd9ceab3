#pragma once
// Reads big-endian integers and byte runs from a byte buffer held in memory, never past its
// end: a read that does not fit marks the reader failed and gives zeros, so a caller can read
// a whole layout and look once at failed(). One reader per thread.
#include <cstdint>
#include <string>
#include <vector>

class BigEndianReader {
 public:
  explicit BigEndianReader(const std::vector<uint8_t>& data) : data_(data) {}

  bool failed() const { return failed_; }
  int64_t Remaining() const { return int64_t(data_.size()) - int64_t(position_); }

  // Fails the reader when count items of width bytes are not all left (or count < 0): lets a
  // caller refuse a count before it sizes anything by it.
  bool Holds(int64_t count, int64_t width);

  int16_t Int16() { return int16_t(Unsigned(2)); }
  int32_t Int32() { return int32_t(Unsigned(4)); }
  uint64_t UInt64() { return Unsigned(8); }
  uint8_t Byte() { return uint8_t(Unsigned(1)); }
  // count bytes appended to out; nothing when they are not all left.
  void Bytes(int64_t count, std::vector<uint8_t>& out);
  void Skip(int64_t count, int64_t width);

 private:
  uint64_t Unsigned(int width);

  const std::vector<uint8_t>& data_;
  size_t position_ = 0;
  bool failed_ = false;
};
