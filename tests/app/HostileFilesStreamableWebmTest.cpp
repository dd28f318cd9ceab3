// GStreamer's streamable WebM of Vorbis through the real program: its segment and clusters
// have no size, so only each block's own size and the clusters' heads keep the walk in step.
// A range written twice and a block group's size damaged are read on past and told.
#include <algorithm>
#include <string>

#include "HostileFilesContainerDamage.h"

using namespace hostilefiles_containers;

namespace {

constexpr char kReadOnce[] =
    "The file is damaged in the middle of its stream: *.* s were read, and *.* s of its music "
    "written twice, beginning at [45].* s, were read once.";

// The first block group after half whose size (eight bytes, as the muxer writes it) gets a bit
// flipped that makes it run 256 KiB on, past the end of the file.
std::vector<char> BlockGroupSizeFlipped(std::vector<char> bytes) {
  const std::string head("\xA0\x01\x00\x00\x00\x00\x00", 7);
  const auto at = std::search(bytes.begin() + std::ptrdiff_t(bytes.size() / 2), bytes.end(), head.begin(), head.end());
  if (bytes.end() - at < 9) return {};
  at[6] = char(at[6] ^ 0x04);
  return bytes;
}

double SecondsRead(const QString& said) {
  QRegExp read("([0-9.]+) s were read");
  if (read.indexIn(said) != -1) return read.cap(1).toDouble();
  QRegExp length("AUDIO_LENGTH=([0-9]+) ms");
  return length.indexIn(said) != -1 ? length.cap(1).toDouble() / 1000 : -1;
}

}  // namespace

TEST_F(HostileFiles, AStreamableWebmDamagedInItsMiddleIsReadOnAndTold) {
  QProcess tone;
  tone.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=20", "-ac", "2", In("tone.wav")});
  ASSERT_TRUE(tone.waitForFinished(kToolBoundMs) && tone.exitCode() == 0) << "ffmpeg (scripts/install-deps.sh)";
  QProcess gst;
  gst.start("gst-launch-1.0", {"-q", "filesrc", "location=" + In("tone.wav"), "!", "wavparse", "!",
                               "audioconvert", "!", "audioresample", "!", "vorbisenc", "!", "webmmux",
                               "streamable=true", "!", "filesink", "location=" + In("streamable.webm")});
  ASSERT_TRUE(gst.waitForStarted(kToolBoundMs)) << "gst-launch-1.0 is not installed (scripts/install-deps.sh)";
  ASSERT_TRUE(gst.waitForFinished(kToolBoundMs) && gst.exitCode() == 0) << "streamable.webm";
  const std::vector<char> webm = ReadFile(In("streamable.webm"));
  struct Case {
    const char* name;
    std::vector<char> bytes;
    int exit_code;
    const char* reason;
    double least;  // the seconds read at the least
    double most;   // and at the most
  };
  const Case cases[] = {
      {"streamable.webm", webm, 0, nullptr, 19.9, 20.1},
      // The run written again is left out: every block read once, and told.
      {"16 KiB at half written twice.webm", WrittenTwice(webm, kPiece), 1, kReadOnce, 19.9, 20.1},
      // Not a cut: the clusters after it are whole, and are read on.
      {"a block group's size with a bit flipped.webm", BlockGroupSizeFlipped(webm), 1, kDamagedSomewhere, 18, 20.1},
  };
  for (const Case& c : cases) {
    Outcome length;
    ASSERT_NO_FATAL_FAILURE(MeasureCase(c.name, c.bytes, c.exit_code, c.reason, length));
    const QString said = length.out.join('\n');
    if (!c.reason) {
      EXPECT_TRUE(length.out.filter("The file").isEmpty()) << c.name << ": " << said.toStdString();
    }
    const double read = SecondsRead(said);
    EXPECT_GE(read, c.least) << c.name << ": " << said.toStdString();
    EXPECT_LE(read, c.most) << c.name << ": " << said.toStdString();
  }
}
