// Where an AU, W64 or one-block VOC file's PCM sound lies, as sox and ffmpeg write them to a
// file or a pipe: its samples from the header on, every frame read at its size, so that zeros
// from a piece of a download to the end are found where they begin; u-law, whose zero bytes are
// no silence, and a VOC of many blocks, whose headers stand among its samples, are not read.
#include "engine/decodekit/SampleHeadersSound.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/AudioFixtures.h"
#include "tests/engine/PcmWriters.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr double kSeconds = 4;
constexpr int kRate = 22050;
constexpr std::size_t kPiece = 16384;

struct Writer {
  const char* name;
  bool sox;               // else ffmpeg
  QStringList arguments;  // before the output
  bool piped;
  int sample_bytes;  // 0: not read
};

const Writer kWriters[] = {
    {"sox.au", true, {}, false, 2},
    {"sox piped.au", true, {"-t", "au"}, true, 2},
    {"sox 24-bit.au", true, {"-b", "24"}, false, 3},
    {"ffmpeg.au", false, {}, false, 2},
    {"sox u-law.au", true, {"-e", "u-law"}, false, 0},
    {"sox.w64", true, {}, false, 2},
    {"sox 24-bit.w64", true, {"-b", "24"}, false, 3},
    {"ffmpeg.w64", false, {}, false, 2},
    {"ffmpeg piped.w64", false, {"-f", "w64"}, true, 2},
    {"ffmpeg float.w64", false, {"-c:a", "pcm_f32le"}, false, 4},
    {"ffmpeg 8-bit.w64", false, {"-c:a", "pcm_u8"}, false, 1},
    {"sox.voc", true, {}, false, 2},
    {"sox 8-bit.voc", true, {"-b", "8"}, false, 1},
    {"ffmpeg.voc", false, {}, false, 0},
};

class SampleHeadersSound : public pcmwriters::SweepForms {
 protected:
  SampleHeadersSound() : SweepForms(kRate, kSeconds) {}
};

bool Read(const std::string& name, const Bytes& bytes, decodekit::PcmSound& sound) {
  const decodekit::MemorySource source(bytes.data(), bytes.size());
  if (name.find(".au") != std::string::npos) return decodekit::ReadAuSound(source, sound);
  if (name.find(".voc") != std::string::npos) return decodekit::ReadVocSound(source, sound);
  return decodekit::ReadW64Sound(source, sound);
}

TEST_F(SampleHeadersSound, ZerosFromAPieceToTheEndAreFoundWhereTheyBegin) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    const Bytes whole = Make(w);
    ASSERT_GT(whole.size(), 10 * kPiece);
    decodekit::PcmSound sound;
    ASSERT_EQ(Read(w.name, whole, sound), w.sample_bytes > 0);
    if (w.sample_bytes == 0) continue;
    const std::uint64_t frame_bytes = 2 * std::uint64_t(w.sample_bytes);
    EXPECT_EQ(sound.frame_bytes, frame_bytes);
    EXPECT_NEAR(sound.sample_rate, kRate, 1);  // a VOC time constant stands for some rates
    EXPECT_LE(whole.size() - sound.end, 1u);  // a VOC's terminator
    EXPECT_EQ(sound.end - sound.begin, std::uint64_t(kSeconds * kRate) * frame_bytes);
    const decodekit::MemorySource source(whole.data(), whole.size());
    EXPECT_EQ(decodekit::ZerosToTheEndFrom(source, sound), -1);
    // Made at its full size and filled up to 30 %, in whole pieces.
    const std::size_t filled = whole.size() * 3 / 10 / kPiece * kPiece;
    Bytes stopped(whole.begin(), whole.begin() + std::ptrdiff_t(filled));
    stopped.resize(whole.size(), 0);
    decodekit::PcmSound stopped_sound;
    ASSERT_TRUE(Read(w.name, stopped, stopped_sound));
    const double zeros = decodekit::ZerosToTheEndFrom(
        decodekit::MemorySource(stopped.data(), stopped.size()), stopped_sound);
    const double expected = double(filled - sound.begin) / double(frame_bytes) / kRate;
    EXPECT_NEAR(zeros, expected, 1.0 / kRate);
  }
}

}  // namespace
