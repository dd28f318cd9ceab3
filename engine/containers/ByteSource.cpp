#include "engine/containers/ByteSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace decodekit {

std::vector<std::uint8_t> ByteSource::ReadBytes(std::uint64_t offset, std::size_t count) const {
  const std::uint64_t size = Size();
  const std::uint64_t room = offset > size ? 0 : size - offset;
  std::vector<std::uint8_t> bytes(std::size_t(std::min<std::uint64_t>(count, room)));
  bytes.resize(Read(offset, bytes.data(), bytes.size()));
  return bytes;
}

std::size_t MemorySource::Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const {
  if (offset >= size_) return 0;
  const std::size_t n = std::size_t(std::min<std::uint64_t>(count, size_ - offset));
  std::memcpy(out, data_ + offset, n);
  return n;
}

FileSource::FileSource(const std::string& path) {
  // Only a file on disk is opened: opening a named pipe would wait for a writer.
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return;
  regular_ = fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode);
  if (regular_) size_ = std::uint64_t(status.st_size);
}

FileSource::~FileSource() {
  if (file_) std::fclose(file_);
}

std::size_t FileSource::Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const {
  if (!file_ || !regular_ || offset >= size_) return 0;
  count = std::size_t(std::min<std::uint64_t>(count, size_ - offset));
  if (fseeko(file_, off_t(offset), SEEK_SET) != 0) return 0;
  return std::fread(out, 1, count, file_);
}

std::uint64_t ZerosToTheEndFrom(const ByteSource& file) {
  constexpr std::uint64_t kWindow = 64 * 1024;
  std::uint64_t end = file.Size();
  while (end > 0) {
    const std::uint64_t begin = end > kWindow ? end - kWindow : 0;
    const std::vector<std::uint8_t> window = file.ReadBytes(begin, std::size_t(end - begin));
    std::size_t i = window.size();
    while (i > 0 && window[i - 1] == 0) --i;
    if (i > 0) return begin + i;
    end = begin;
  }
  return 0;
}

}  // namespace decodekit
