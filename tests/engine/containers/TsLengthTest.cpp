// Transport streams as recorders, cameras and downloads leave them: a capture started and
// stopped in the middle of a broadcast, and each part of a camera's split, end on a whole
// packet, which is no cut; zeros from a download's piece on, or a page of text, standing where
// a packet's sync byte should, are the cut.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/TsPesEdits.h"
#include "common/UnfinishedDownloads.h"
#include "engine/containers/ContainerLength.h"
#include "engine/containers/TsPackets.h"
#include "tests/engine/AudioFixtures.h"

namespace {

using audiofixtures::HaveProgram;
using audiofixtures::ReadBytes;
using audiofixtures::RunEncoder;

constexpr std::size_t kPiece = 16 * 1024;
constexpr double kToneSeconds = 12;

struct Form {
  const char* name;
  bool gstreamer;         // made by GStreamer's muxer from the tone's WAV; else by ffmpeg
  QStringList arguments;  // ffmpeg's after the tone's WAV, or GStreamer's encoder and muxer
  std::size_t stride;     // 188, or M2TS's 192
};

const Form kForms[] = {
    {"mpeg2 video and mp2.ts",
     false,
     {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-shortest", "-map", "1:v", "-map",
      "0:a", "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"},
     188},
    {"ac3.ts", false, {"-c:a", "ac3", "-f", "mpegts"}, 188},
    {"ac3 at a mux rate.ts", false, {"-c:a", "ac3", "-muxrate", "1000000", "-f", "mpegts"}, 188},
    {"eac3.ts", false, {"-c:a", "eac3", "-f", "mpegts"}, 188},
    {"mp2.ts", false, {"-c:a", "mp2", "-f", "mpegts"}, 188},
    {"gstreamer aac.ts", true, {"avenc_aac", "!", "aacparse", "!", "mpegtsmux"}, 188},
    {"ac3.m2ts", false, {"-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}, 192},
    {"opus.m2ts", false, {"-c:a", "libopus", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}, 192},
    {"gstreamer aac.m2ts",
     true,
     {"avenc_aac", "!", "aacparse", "!", "mpegtsmux", "m2ts-mode=true"},
     192},
};

class TsLength : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"ffmpeg", "gst-launch-1.0"}) {
      if (!HaveProgram(program))
        GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh)";
    }
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                      QString("sine=f=440:d=%1").arg(kToneSeconds), "-ac", "2",
                                      Tone()}));
  }
  QString Tone() const { return dir_.filePath("tone.wav"); }
  std::vector<std::uint8_t> Make(const Form& form) {
    const QString path = dir_.filePath(form.name);
    const bool made =
        form.gstreamer
            ? RunEncoder("gst-launch-1.0",
                         QStringList{"-q", "filesrc", "location=" + Tone(), "!", "wavparse", "!",
                                     "audioconvert", "!", "audioresample", "!"} +
                             form.arguments + QStringList{"!", "filesink", "location=" + path})
            : RunEncoder("ffmpeg", QStringList{"-v", "error", "-y", "-i", Tone()} +
                                       form.arguments + QStringList{path});
    EXPECT_TRUE(made) << form.name;
    return ReadBytes(path);
  }
  QTemporaryDir dir_;
};

decodekit::ContainerLength Measure(const std::vector<std::uint8_t>& bytes) {
  EXPECT_TRUE(decodekit::IsMeasuredContainer(bytes.data(), bytes.size()));
  return decodekit::MeasureContainer(bytes.data(), bytes.size());
}

// The packets from first up to end (counted from 0), whole.
std::vector<std::uint8_t> Packets(const std::vector<std::uint8_t>& bytes, std::size_t stride,
                                  std::size_t first, std::size_t end) {
  return std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(first * stride),
                                   bytes.begin() + std::ptrdiff_t(end * stride));
}

std::vector<std::uint8_t> ZeroedFromPiece(std::vector<std::uint8_t> bytes, std::size_t piece) {
  for (std::size_t i = piece * kPiece; i < bytes.size(); ++i) bytes[i] = 0;
  return bytes;
}

// Zeros from the packet that holds the middle byte to the end.
std::vector<std::uint8_t> ZeroedFromPacket(std::vector<std::uint8_t> bytes, std::size_t stride) {
  for (std::size_t i = bytes.size() / 2 / stride * stride; i < bytes.size(); ++i) bytes[i] = 0;
  return bytes;
}

std::vector<std::uint8_t> Appended(std::vector<std::uint8_t> bytes, const std::string& tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

}  // namespace

// A recorder keeps whole packets from where it was started to where it was stopped, inside a
// PES at each end; a camera splits at a packet boundary. Neither is cut, nothing is damaged,
// and the parts of a split hold together no more than the whole, and no PES less at each
// boundary than it.
TEST_F(TsLength, ACaptureOrACamerasSplitEndingOnAWholePacketIsNoCut) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const std::vector<std::uint8_t> bytes = Make(form);
    const std::size_t packets = bytes.size() / form.stride;
    ASSERT_GT(packets, 1000u);
    const double whole = Measure(bytes).held_seconds;
    EXPECT_NEAR(whole, kToneSeconds, 0.2);
    const std::size_t at37 = packets * 37 / 100, at61 = packets * 61 / 100;
    const struct {
      const char* name;
      std::vector<std::uint8_t> bytes;
    } slices[] = {
        {"a capture", Packets(bytes, form.stride, packets / 10, packets - 311)},
        {"the split's first part", Packets(bytes, form.stride, 0, at37)},
        {"the split's second part", Packets(bytes, form.stride, at37, at61)},
        {"the split's last part", Packets(bytes, form.stride, at61, packets)},
    };
    double parts = 0;
    for (const auto& slice : slices) {
      const decodekit::ContainerLength length = Measure(slice.bytes);
      EXPECT_FALSE(length.cut) << slice.name;
      EXPECT_EQ(length.missing_from_seconds, -1) << slice.name;
      EXPECT_GT(length.held_seconds, 1.0) << slice.name;
      if (slice.name != slices[0].name) parts += length.held_seconds;
    }
    EXPECT_LE(parts, whole + 1e-6);
    EXPECT_GE(parts, whole - 1.5);
  }
}

// A download made at its full size and stopped holds zeros from a piece's boundary on, which
// falls inside a packet or at its start, whether or not the PES before it is whole; zeros
// that run on further than a writer pads are one too, wherever they begin. A proxy's page
// after a cut stands where the next packet's sync byte should. The zeros a writer pads with
// after its last packet, or before a tag, are no cut.
TEST_F(TsLength, ZerosFromADownloadsPieceOrAPageWhereAPacketShouldBeginAreACut) {
  const std::string page = testfiles::ProxyErrorPage();
  const std::string tag = "TAG" + std::string("A song").append(119, ' ');
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const std::vector<std::uint8_t> bytes = Make(form);
    const std::size_t packets = bytes.size() / form.stride;
    ASSERT_GT(bytes.size(), 8 * kPiece);
    for (std::size_t piece = 1; (piece + 1) * kPiece < bytes.size(); ++piece) {
      EXPECT_TRUE(Measure(ZeroedFromPiece(bytes, piece)).cut) << "zeros from piece " << piece;
    }
    const std::vector<std::uint8_t> half = Packets(bytes, form.stride, 0, packets / 2);
    const std::vector<std::uint8_t> torn(bytes.begin(),
                                         bytes.begin() + std::ptrdiff_t(bytes.size() / 2 + 77));
    const struct {
      const char* name;
      std::vector<std::uint8_t> bytes;
      bool cut;
    } cases[] = {
        {"cut on a whole packet, a page after it", Appended(half, page), true},
        {"cut inside a packet, a page after it", Appended(torn, page), true},
        {"zeros from a packet at half on", ZeroedFromPacket(bytes, form.stride), true},
        {"512 zeros after its last packet", Appended(bytes, std::string(512, '\0')), false},
        {"4 KiB of zeros after its last packet", Appended(bytes, std::string(4096, '\0')), false},
        {"2,000 zeros and an ID3v1 tag after it",
         Appended(bytes, std::string(2000, '\0') + tag), false},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(Measure(c.bytes).cut, c.cut) << c.name;
    }
  }
}

// A packet sent twice carries the same counter and the same payload, and is no loss; packets
// missing in a number that brings the counter after them back to the one before (15 of
// them) carry other bytes under it, and are. Each PES of this stream fits in one packet, so
// no PES left short tells the loss.
TEST_F(TsLength, APacketCountsAsSentTwiceOnlyWhenItsCounterAndPayloadRepeat) {
  const QString path = dir_.filePath("small pes.ts");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=8",
                                    "-ac", "1", "-c:a", "aac", "-b:a", "32k", "-pes_payload_size",
                                    "0", "-f", "mpegts", path}));
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  // The sound's packets (ffmpeg's pid 0x100), by their place in the file.
  std::vector<std::size_t> sound;
  for (std::size_t at = 0; at + 188 <= bytes.size(); at += 188) {
    if (((bytes[at + 1] & 0x1F) << 8 | bytes[at + 2]) == 0x100) sound.push_back(at);
  }
  ASSERT_GT(sound.size(), 100u);
  const std::size_t middle = sound.size() / 2;
  std::vector<std::uint8_t> twice = bytes;
  twice.insert(twice.begin() + std::ptrdiff_t(sound[middle] + 188),
               bytes.begin() + std::ptrdiff_t(sound[middle]),
               bytes.begin() + std::ptrdiff_t(sound[middle] + 188));
  std::vector<std::uint8_t> missing = bytes;
  for (std::size_t i = middle + 15; i-- > middle;) {
    missing.erase(missing.begin() + std::ptrdiff_t(sound[i]),
                  missing.begin() + std::ptrdiff_t(sound[i] + 188));
  }
  ASSERT_EQ(bytes[sound[middle - 1] + 3] & 0xF, bytes[sound[middle + 15] + 3] & 0xF);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool damaged;
  } cases[] = {
      {"whole", bytes, false},
      {"one packet of its sound sent twice", twice, false},
      {"15 packets of its sound missing", missing, true},
  };
  for (const auto& c : cases) {
    const decodekit::ContainerLength length = Measure(c.bytes);
    EXPECT_FALSE(length.cut) << c.name;
    EXPECT_NEAR(length.held_seconds, 8.0, 0.15) << c.name;
    if (c.damaged) {
      EXPECT_NEAR(length.missing_from_seconds, 4.0, 0.3) << c.name;
    } else {
      EXPECT_EQ(length.missing_from_seconds, -1) << c.name;
    }
  }
}

// ffmpeg pads an M2TS with null packets to a whole unit of 32 packets (6,144 bytes), which
// falls on a download's piece boundary one time in eight: zeros a writer, tagger or copy adds
// there begin where a piece would, after a stream that ends whole. The same zeros after a last
// PES left short of its length, or more zeros than a cluster, stay a download left unfinished.
TEST_F(TsLength, ZerosAfterAStreamPaddedToAWholeUnitOnAPiecesBoundaryAreNoCut) {
  std::vector<std::uint8_t> bytes;
  // The length of the tone that lands on one with this ffmpeg, or the next that does.
  for (int tenths = 174; tenths < 174 + 3 * 32 && (bytes.empty() || bytes.size() % kPiece);
       tenths += 3) {
    const QString path = dir_.filePath("padded opus.m2ts");
    ASSERT_TRUE(RunEncoder(
        "ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", QString("sine=f=440:d=%1").arg(tenths / 10.0),
         "-ac", "2", "-c:a", "libopus", "-mpegts_m2ts_mode", "1", "-f", "mpegts", path}));
    bytes = ReadBytes(path);
  }
  ASSERT_EQ(bytes.size() % kPiece, 0u) << "no length of the tone lands on a piece's boundary";
  ASSERT_EQ(bytes.size() % 6144, 0u);
  const std::size_t last = bytes.size() - 192;
  ASSERT_EQ(decodekit::TsPidOf(bytes.data() + last + 4), 0x1FFF) << "padded with null packets";
  // The sound's last packet before the padding made a null packet: its PES is left short.
  std::vector<std::uint8_t> short_pes = bytes;
  std::size_t sound = last;
  while (sound > 0 && decodekit::TsPidOf(short_pes.data() + sound + 4) == 0x1FFF) sound -= 192;
  ASSERT_EQ(decodekit::TsPidOf(short_pes.data() + sound + 4), 0x1100)
      << "ffmpeg's sound pid in M2TS";
  std::copy(bytes.begin() + std::ptrdiff_t(last + 4), bytes.end(),
            short_pes.begin() + std::ptrdiff_t(sound + 4));
  const auto zeros = [](std::vector<std::uint8_t> bytes, std::size_t count) {
    bytes.insert(bytes.end(), count, 0);
    return bytes;
  };
  using testfiles::ZerosToABlock;
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool cut;
  } cases[] = {
      {"as ffmpeg writes it", bytes, false},
      {"512 zeros after it", zeros(bytes, 512), false},
      {"2,048 zeros after it", zeros(bytes, 2048), false},
      {"zeros to a 32 KiB block after it", zeros(bytes, ZerosToABlock(bytes.size(), 32 * 1024)),
       false},
      {"zeros to a 64 KiB block after it", zeros(bytes, ZerosToABlock(bytes.size(), 64 * 1024)),
       false},
      {"its last PES short, 512 zeros after it", zeros(short_pes, 512), true},
      {"its last PES short, 2,048 zeros after it", zeros(short_pes, 2048), true},
      {"a cluster of zeros after it", zeros(bytes, 64 * 1024), true},
      {"zeros from the piece before its end", ZeroedFromPiece(bytes, bytes.size() / kPiece - 1),
       true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Measure(c.bytes).cut, c.cut) << c.name;
  }
}

// Beside a video's pictures 16 KiB of the stream hold a PES of the sound or two: a range
// written twice steps the times back from the PES read before it, whose music the copy then
// passes again. That is counted as passed twice, the music held once.
TEST_F(TsLength, ARangeWrittenTwiceBesideAVideoCountsThePesBeforeItAsPassedTwice) {
  const struct {
    const char* name;
    QStringList flags;
  } forms[] = {{"h264 and aac.ts", {}}, {"h264 and latm aac.ts", {"-mpegts_flags", "latm"}}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    const QString path = dir_.filePath(form.name);
    ASSERT_TRUE(RunEncoder(
        "ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                              "testsrc=d=12:s=320x240:r=25", "-f", "lavfi", "-i", "sine=f=440:d=12",
                              "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"} +
                      form.flags + QStringList{"-f", "mpegts", path}));
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    const double whole = Measure(bytes).held_seconds;
    const auto half = bytes.begin() + std::ptrdiff_t(bytes.size() / 2);
    const std::vector<std::uint8_t> again(half - std::ptrdiff_t(kPiece), half);
    bytes.insert(bytes.begin() + std::ptrdiff_t(bytes.size() / 2), again.begin(), again.end());
    const decodekit::ContainerLength length = Measure(bytes);
    EXPECT_FALSE(length.cut);
    EXPECT_NEAR(length.held_seconds, whole, 0.05);
    EXPECT_NEAR(length.missing_from_seconds, kToneSeconds / 2, 1.0);
    EXPECT_GE(length.repeated_seconds, 0.1);
    EXPECT_LE(length.repeated_seconds, 0.6);
  }
}

// Damage in the last PES of the sound, or in one of the two before it, with whole packets after
// it to the end: a capture's stop leaves the packets whole and in order, so this is damage,
// told where it begins, and the PES it broke are held at the length they announce (or, where
// the damage took the packet that opens the last, at what the bytes found and passed held).
TEST_F(TsLength, DamageBeforeTheLastWholePacketsIsToldAndItsPesHeld) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const std::vector<std::uint8_t> bytes = Make(form);
    const decodekit::ContainerLength whole = Measure(bytes);
    const struct {
      const char* name;
      std::size_t back;    // PES back from the last
      std::size_t offset;  // from the packet that opens it
    } places[] = {
        {"from the opening of its last PES", 0, 0},
        {"inside its last PES", 0, form.stride + 20},
        {"from the opening of the PES before its last", 1, 0},
        {"inside the PES two before its last", 2, form.stride + 20},
    };
    for (const auto& place : places) {
      const std::vector<std::uint8_t> damaged =
          testfiles::ZeroedByPes(bytes, form.stride, place.back, place.offset, 1024);
      // GStreamer's last PES holds one small frame: no packet of it follows its opening.
      if (damaged.empty()) continue;
      const decodekit::ContainerLength length = Measure(damaged);
      EXPECT_FALSE(length.cut) << place.name;
      EXPECT_GE(length.missing_from_seconds, whole.held_seconds - 0.5) << place.name;
      EXPECT_GE(length.held_seconds, whole.held_seconds - 0.01) << place.name;
      EXPECT_LE(length.held_seconds, whole.held_seconds + 0.1) << place.name;
    }
  }
}
