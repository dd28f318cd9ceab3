// An MP4 whose size table gives one sample more bytes than lie between its chunk and the next
// (a damaged entry): the chunks' offsets say how large it is, so the file is neither called
// cut nor handed to the platform decoder as it stands, which reads a different length at
// every run; the stream handed on is the undamaged file. A file really cut is still told.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/containers/ContainerLength.h"
#include "engine/containers/Mp4MediaShift.h"
#include "tests/engine/AudioFixtures.h"

namespace {

using namespace audiofixtures;
using Bytes = std::vector<std::uint8_t>;

constexpr int kRate = 48000;

std::uint64_t Big(const Bytes& b, std::size_t at) {
  return std::uint64_t(b[at]) << 24 | std::uint64_t(b[at + 1]) << 16 | std::uint64_t(b[at + 2]) << 8 | b[at + 3];
}

// The offset of the size table's entry of that sample (the first is 0).
std::size_t SizeEntry(const Bytes& mp4, std::size_t sample) {
  const std::string text(mp4.begin(), mp4.end());
  const std::size_t stsz = text.find("stsz");
  EXPECT_NE(stsz, std::string::npos);
  EXPECT_EQ(Big(mp4, stsz + 8), 0u) << "samples of one size";
  return stsz + 16 + 4 * sample;
}

std::size_t SampleCount(const Bytes& mp4) { return std::size_t(Big(mp4, SizeEntry(mp4, 0) - 4)); }

Bytes WithSize(Bytes mp4, std::size_t sample, std::uint32_t size) {
  const std::size_t at = SizeEntry(mp4, sample);
  for (int i = 0; i < 4; ++i) mp4[at + std::size_t(i)] = std::uint8_t(size >> (8 * (3 - i)));
  return mp4;
}

// The bytes the platform decoder is handed: the resumed stream, or the file itself.
Bytes Handed(const Bytes& file, const decodekit::ContainerLength& length) {
  if (length.resumed.empty()) return file;
  const decodekit::MemorySource source(file.data(), file.size());
  const decodekit::mp4::PiecedSource pieced(source, length.resumed);
  return pieced.ReadBytes(0, std::size_t(pieced.Size()));
}

TEST(Mp4SampleSize, ASizePastItsChunkIsTakenFromTheChunksAround) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString wav = dir.filePath("song.wav");
  WriteBytes(wav, Wav16Bytes(kRate, 2, TestSignal(kRate, 2, kRate * 7 / 2)));
  struct Form {
    const char* name;
    QStringList options;
  };
  const Form forms[] = {
      {"opus.mp4", {"-c:a", "libopus"}},
      {"aac.m4a", {"-c:a", "aac"}},
      {"aac, movie first.m4a", {"-c:a", "aac", "-movflags", "+faststart"}},
  };
  for (const Form& form : forms) {
    const QString path = dir.filePath(form.name);
    ASSERT_TRUE(RunEncoder("ffmpeg", QStringList{"-v", "error", "-y", "-i", wav} + form.options +
                                         QStringList{path}));
    const Bytes whole = ReadBytes(path);
    const decodekit::ContainerLength undamaged = decodekit::MeasureContainer(whole.data(), whole.size());
    ASSERT_GT(undamaged.held_seconds, 3.0) << form.name;
    const std::size_t samples = SampleCount(whole);
    struct Case {
      std::string name;
      Bytes bytes;
    };
    const Case cases[] = {
        {"a size of 2^31 - 1 at half", WithSize(whole, samples / 2, 0x7FFFFFFF)},
        {"a size of all ones at a third", WithSize(whole, samples / 3, 0xFFFFFFFF)},
        {"the last sample's size 2^31 - 1", WithSize(whole, samples - 1, 0x7FFFFFFF)},
        {"the first sample's size 65,536", WithSize(whole, 0, 65536)},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ", " + c.name);
      const decodekit::ContainerLength length = decodekit::MeasureContainer(c.bytes.data(), c.bytes.size());
      EXPECT_FALSE(length.cut);
      EXPECT_NEAR(length.held_seconds, undamaged.held_seconds, 1e-6);
      EXPECT_EQ(length.whole_seconds, -1);
      EXPECT_TRUE(Handed(c.bytes, length) == whole);
    }
    // Really cut, the samples past the end are lost and it is told.
    const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
    const decodekit::ContainerLength length = decodekit::MeasureContainer(cut.data(), cut.size());
    EXPECT_TRUE(length.cut) << form.name;
  }
}

}  // namespace
