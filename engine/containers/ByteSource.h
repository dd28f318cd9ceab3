#pragma once
// The bytes of a file read where a measure needs them, so that a container's pictures and
// sound need not be held in memory to be measured.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace decodekit {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Copies up to count bytes from offset into out; the bytes copied, fewer only past the end
  // (or where the file can no longer be read).
  virtual std::size_t Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const = 0;

  // The count bytes at offset; fewer where the source ends first.
  std::vector<std::uint8_t> ReadBytes(std::uint64_t offset, std::size_t count) const;
};

// Bytes already in memory, which must outlive it.
class MemorySource : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A file on disk, its size taken when it is opened; anything else (a pipe, a device) is left
// unopened. A short read takes the bytes after it too, for the reads that follow: a walk
// that reads a few bytes of each packet, box or block asks the system once for many.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  // A file on disk, not a pipe or a device: one that can be read anywhere at once.
  bool IsRegular() const { return regular_; }
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override;

 private:
  // The count bytes at offset from the file itself; fewer where it can no longer be read.
  std::size_t ReadFromFile(std::uint64_t offset, std::uint8_t* out, std::size_t count) const;

  static constexpr std::size_t kReadAhead = 16 * 1024;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool regular_ = false;
  mutable std::vector<std::uint8_t> ahead_;  // the file's bytes from ahead_at_ on
  mutable std::uint64_t ahead_at_ = 0;
};

// Where the zeros that run to the end of the file begin: its size where it ends otherwise.
// Read backwards a window at a time.
std::uint64_t ZerosToTheEndFrom(const ByteSource& file);

}  // namespace decodekit
