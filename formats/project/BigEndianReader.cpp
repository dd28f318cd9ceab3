/*
 * Each read first passes through Holds, whose first refusal sets failed_ for good, so the position
 * never goes past the end.
 */
#include "formats/project/BigEndianReader.h"

bool BigEndianReader::Holds(int64_t count, int64_t width) {
  // Dividing what remains, instead of multiplying count by width, keeps a huge count from
  // overflowing.
  if (failed_ || count < 0 || width < 0 || (width > 0 && count > Remaining() / width)) {
    failed_ = true;
    return false;
  }
  return true;
}

void BigEndianReader::Bytes(int64_t count, std::vector<uint8_t>& out) {
  if (!Holds(count, 1)) return;
  out.insert(out.end(), data_.begin() + std::ptrdiff_t(position_),
             data_.begin() + std::ptrdiff_t(position_ + size_t(count)));
  position_ += size_t(count);
}

void BigEndianReader::Skip(int64_t count, int64_t width) {
  if (Holds(count, width)) position_ += size_t(count * width);
}

uint64_t BigEndianReader::Unsigned(int width) {
  if (!Holds(1, width)) return 0;
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | data_[position_++];
  return value;
}
