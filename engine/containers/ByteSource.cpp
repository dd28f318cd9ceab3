/*
 * Gives bounded reads at any offset, from memory or from a regular file on disk, where a read past
 * the end comes back short instead of failing. Small file reads go through one read-ahead buffer,
 * which each refill overwrites. The scan for trailing zeros and the vector read rest on the same
 * Size and Read calls, so they serve either source.
 */
#include "engine/containers/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  // Nothing to copy may come with no buffer at all (an empty vector's data()).
  if (offset >= size_ || count == 0) return 0;
  const std::size_t n = std::size_t(std::min<std::uint64_t>(count, size_ - offset));
  std::memcpy(out, data_ + offset, n);
  return n;
}

FileSource::FileSource(const std::string& path) {
  // Only a file on disk is opened: opening a named pipe would wait for a writer.
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  // The path may have come to name something else since the stat above, so the open descriptor is
  // asked again; Read gives 0 unless it is a regular file.
  regular_ = fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
  if (regular_) size_ = std::uint64_t(status.st_size);
}

FileSource::~FileSource() {
  if (fd_ >= 0) close(fd_);
}

std::size_t FileSource::Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const {
  if (fd_ < 0 || !regular_ || offset >= size_ || count == 0) return 0;
  count = std::size_t(std::min<std::uint64_t>(count, size_ - offset));
  // The order keeps the unsigned subtractions from wrapping. With 500 bytes held from 1000, 100
  // bytes at 1450 would need 1550, so they miss.
  if (offset >= ahead_at_ && offset - ahead_at_ <= ahead_.size() &&
      count <= ahead_.size() - (offset - ahead_at_)) {
    std::memcpy(out, ahead_.data() + (offset - ahead_at_), count);
    return count;
  }
  if (count >= kReadAhead) return ReadFromFile(offset, out, count);
  ahead_.resize(std::size_t(std::min<std::uint64_t>(kReadAhead, size_ - offset)));
  // Shrunk to what was read, so a failed or short read never leaves stale bytes to be served
  // later.
  ahead_.resize(ReadFromFile(offset, ahead_.data(), ahead_.size()));
  ahead_at_ = offset;
  const std::size_t n = std::min(count, ahead_.size());
  std::memcpy(out, ahead_.data(), n);
  return n;
}

std::size_t FileSource::ReadFromFile(std::uint64_t offset, std::uint8_t* out,
                                     std::size_t count) const {
  std::size_t read = 0;
  while (read < count) {
    const ssize_t got = pread(fd_, out + read, count - read, off_t(offset + read));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    read += std::size_t(got);
  }
  return read;
}

// Walks back by windows: if 100000 bytes end in zeros from 30000 on, the window from 34464 is all
// zeros and the next gives 30000.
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
