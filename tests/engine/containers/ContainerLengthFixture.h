#pragma once
// What the container length tests share: the 8 s tone as a writer makes it, measured; a file
// of which the ranges a measure should never read fail the test when read; and a file's middle
// written twice, zeroed or its bits flipped.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "common/MatroskaEdits.h"
#include "engine/containers/ByteSource.h"
#include "engine/containers/ContainerLength.h"
#include "tests/engine/AudioFixtures.h"

namespace container_length {

using audiofixtures::HaveProgram;
using audiofixtures::ReadBytes;
using audiofixtures::RunEncoder;

constexpr double kLastFrame = 0.15;

struct Writer {
  const char* name;
  QStringList arguments;  // ffmpeg's, between the sine source and the output
  double held_at_least;   // of the 8 s tone: the decoders trim at most the last frame
  bool has_whole;         // a Duration or play time to tell a cut against
  bool streamed = false;  // each cluster's size left unknown, as a streaming muxer writes it
  bool default_scale = false;  // no TimestampScale: ticks of its default, a millisecond
};

class ContainerLength : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(dir_.isValid());
  }
  // The 8 s tone, or the filters given over it.
  std::vector<std::uint8_t> Make(const Writer& w, const QStringList& filters = {}) {
    const QString path = dir_.filePath(w.name);
    EXPECT_TRUE(RunEncoder("ffmpeg",
                           QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=8"} +
                               filters + w.arguments + QStringList{path}))
        << w.name;
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    if (w.streamed) testfiles::LeaveClusterSizesUnknown(bytes);
    if (w.default_scale) testfiles::LeaveTimestampScaleOut(bytes);
    return bytes;
  }
  QTemporaryDir dir_;
};

inline decodekit::ContainerLength Measure(const std::vector<std::uint8_t>& bytes, std::size_t size) {
  EXPECT_TRUE(decodekit::IsMeasuredContainer(bytes.data(), size));
  return decodekit::MeasureContainer(bytes.data(), size);
}

// A file of which some ranges may not be read: a read that reaches into one fails the test and
// gets nothing. What the ranges are is the form's own (the classes below find them).
class RangesUnread : public decodekit::ByteSource {
 public:
  explicit RangesUnread(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool HasPayloads() const { return !unread_.empty(); }
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override {
    if (offset >= bytes_.size()) return 0;
    count = std::size_t(std::min<std::uint64_t>(count, bytes_.size() - offset));
    for (const auto& [from, to] : unread_) {
      if (offset < to && offset + count > from) {
        ADD_FAILURE() << "read " << count << " bytes at " << offset << ", in a payload's data from "
                      << from;
        return 0;
      }
    }
    std::memcpy(out, bytes_.data() + offset, count);
    return count;
  }

 protected:
  const std::vector<std::uint8_t>& bytes_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> unread_;
};

inline std::vector<std::uint8_t> Written(std::vector<std::uint8_t> bytes, std::size_t count) {
  const auto half = bytes.begin() + std::ptrdiff_t(bytes.size() / 2);
  const std::vector<std::uint8_t> again(half - std::ptrdiff_t(count), half);
  bytes.insert(half, again.begin(), again.end());
  return bytes;
}

inline std::vector<std::uint8_t> Zeroed(std::vector<std::uint8_t> bytes, std::size_t count) {
  std::fill_n(bytes.begin() + std::ptrdiff_t(bytes.size() / 2), count, std::uint8_t(0));
  return bytes;
}

inline std::vector<std::uint8_t> Flipped(std::vector<std::uint8_t> bytes, std::size_t count) {
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + count; ++i) bytes[i] ^= 0x55;
  return bytes;
}

}  // namespace container_length
