// Transport streams of LATM AAC as ffmpeg writes them (`-mpegts_flags latm`), most frames
// taking the format of one before: rewritten with the format in every frame of the sound's
// PES, they decode to the very samples they did and walk as the same whole stream; damage is
// kept where it was, and a stream of other sound is left alone.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/containers/ContainerLength.h"
#include "engine/containers/TsLatmFrames.h"
#include "engine/containers/TsSoundTypes.h"
#include "tests/engine/containers/LatmFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kSoundPid = 0x100;  // ffmpeg's first stream in a TS

class TsLatmFrames : public latm_fixture::LatmFixture {
 protected:
  TsLatmFrames() : LatmFixture(6) {}
  // The samples ffmpeg decodes from the bytes' sound.
  Bytes Decoded(const Bytes& bytes) { return DecodedAs("in.ts", {}, {"-map", "0:a"}, bytes); }
};

// The sound's PES payloads, their headers left out, one after another: its LOAS stream. The
// sound is the stream of the first PES of MPEG audio.
Bytes LoasOf(const Bytes& ts, std::size_t stride) {
  Bytes loas;
  int sound = -1;
  for (std::size_t at = stride - 188; at + 188 <= ts.size(); at += stride) {
    const std::uint8_t* p = &ts[at];
    const int pid = (p[1] & 0x1F) << 8 | p[2];
    if (!(p[3] & 0x10)) continue;
    std::size_t payload = p[3] & 0x20 ? 5 + std::size_t(p[4]) : 4;
    if (sound < 0 && (p[1] & 0x40) && p[payload + 3] == 0xC0) sound = pid;
    if (pid != sound) continue;
    if (p[1] & 0x40) payload += 9 + std::size_t(p[payload + 8]);
    loas.insert(loas.end(), p + payload, p + 188);
  }
  return loas;
}

// Each frame's first payload bit, which says it takes the format of one before.
std::vector<int> FormatTaken(const Bytes& loas) {
  std::vector<int> taken;
  for (std::size_t at = 0; at + 4 <= loas.size() && loas[at] == 0x56 &&
                           (loas[at + 1] & 0xE0) == 0xE0;) {
    taken.push_back(loas[at + 3] >> 7);
    at += 3 + (std::size_t(loas[at + 1] & 0x1F) << 8 | loas[at + 2]);
  }
  return taken;
}

decodekit::ContainerLength Measure(const Bytes& bytes) {
  return decodekit::MeasureContainer(bytes.data(), bytes.size());
}

TEST_F(TsLatmFrames, EveryFrameCarriesTheFormatAndTheStreamDecodesAndWalksAsBefore) {
  const QStringList latm = {"-c:a", "aac", "-mpegts_flags", "latm", "-f", "mpegts"};
  const struct {
    const char* name;
    QStringList arguments;
    std::size_t stride;
    bool private_data = false;  // its table calls the sound private data
  } writers[] = {
      {"stereo.ts", QStringList{"-ac", "2"} + latm, 188},
      {"16 kHz mono.ts", QStringList{"-ac", "1", "-ar", "16000"} + latm, 188},
      {"beside mpeg2 video.ts",
       QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-shortest", "-map",
                   "0:a", "-map", "1:v", "-c:v", "mpeg2video", "-ac", "2"} +
           latm,
       188},
      {"stereo.m2ts", QStringList{"-ac", "2", "-mpegts_m2ts_mode", "1"} + latm, 192, true},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    const Bytes bytes = Make(w.name, w.arguments);
    const std::vector<int> before = FormatTaken(LoasOf(bytes, w.stride));
    ASSERT_GT(before.size(), 50u);
    ASSERT_EQ(before[1], 1) << "the writer's second frame takes the first's format";
    const Bytes view = decodekit::TsWithLatmFormatInEveryFrame(bytes.data(), bytes.size());
    ASSERT_FALSE(view.empty());
    EXPECT_EQ(view.size() % w.stride, 0u);
    EXPECT_EQ(FormatTaken(LoasOf(view, w.stride)), std::vector<int>(before.size(), 0));
    EXPECT_EQ(Decoded(view), Decoded(bytes));
    // The platform's demuxer reads no private data: the view's table names the sound LATM.
    EXPECT_EQ(decodekit::MisnamedSoundOf(bytes.data(), bytes.size()).Empty(), !w.private_data);
    EXPECT_TRUE(decodekit::MisnamedSoundOf(view.data(), view.size()).Empty());
    const decodekit::ContainerLength walked = Measure(view);
    const decodekit::ContainerLength whole = Measure(bytes);
    EXPECT_FALSE(walked.cut);
    EXPECT_EQ(walked.missing_from_seconds, -1);
    // The last PES lasts by its bytes, which the formats written in add to.
    EXPECT_NEAR(walked.held_seconds, whole.held_seconds, 0.01);
  }
}

// A packet of the sound missing at half: the PES it breaks is kept as it was, and its counter
// still breaks there in the view, which the walk places as before.
TEST_F(TsLatmFrames, DamageIsKeptWhereItWas) {
  const Bytes bytes = Make("latm.ts", {"-ac", "2", "-c:a", "aac", "-mpegts_flags", "latm",
                                       "-f", "mpegts"});
  Bytes damaged = bytes;
  for (std::size_t at = damaged.size() / 2 / 188 * 188; at + 188 <= damaged.size(); at += 188) {
    const bool opens = damaged[at + 1] & 0x40;
    if (((damaged[at + 1] & 0x1F) << 8 | damaged[at + 2]) == kSoundPid && !opens) {
      damaged.erase(damaged.begin() + std::ptrdiff_t(at), damaged.begin() + std::ptrdiff_t(at + 188));
      break;
    }
  }
  ASSERT_EQ(damaged.size() + 188, bytes.size());
  const Bytes view = decodekit::TsWithLatmFormatInEveryFrame(damaged.data(), damaged.size());
  ASSERT_FALSE(view.empty());
  const decodekit::ContainerLength before = Measure(damaged);
  const decodekit::ContainerLength after = Measure(view);
  EXPECT_NEAR(before.missing_from_seconds, 3.0, 0.3);
  EXPECT_EQ(after.missing_from_seconds, before.missing_from_seconds);
  EXPECT_NEAR(after.held_seconds, before.held_seconds, 0.01);
}

TEST_F(TsLatmFrames, AStreamOfOtherSoundAndOtherBytesAreLeftAlone) {
  const Bytes adts = Make("adts.ts", {"-c:a", "aac", "-f", "mpegts"});
  const Bytes mp2 = Make("mp2.ts", {"-c:a", "mp2", "-f", "mpegts"});
  const Bytes raw = Make("raw.latm", {"-c:a", "aac", "-f", "latm"});
  for (const Bytes& bytes : {adts, mp2, raw, Bytes(3000, 0), Bytes(188 * 3, 0x47)}) {
    EXPECT_TRUE(decodekit::TsWithLatmFormatInEveryFrame(bytes.data(), bytes.size()).empty());
  }
}

}  // namespace
