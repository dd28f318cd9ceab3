// FLV files as ffmpeg and GStreamer write them, with the damage one field, a cut download or a
// join leaves, through the real program: a tag's damaged time is no hours of sound and reads
// the same at every run, a cut with a proxy's page after it is told, and two files joined are
// read one after the other, with nothing said of music twice.
#include <string>

#include "HostileFilesFixture.h"
#include "common/FlvTagEdits.h"
#include "common/UnfinishedDownloads.h"

using namespace hostilefiles;

namespace {

const int kToolBoundMs = testtime::Ms(120000);
constexpr char kEndsEarly[] = "The file ends after *.* s of the *.* s it announces.";
constexpr char kEndsMidStream[] =
    "The file ends after *.* s, in the middle of its stream: the rest is missing.";
constexpr char kSeamsDamaged[] =
    "The file is damaged in the middle of its stream: *.* s were read, without 0.* s of its "
    "music that could not be decoded, beginning at *.* s.";
// A run that reads a few seconds of sound: what a damaged time would make hours of.
constexpr long kShortRunPeakKb = 1024L * 1024;
// The same bytes read at each of these runs: where they differ, something follows the moment
// the platform decoder is asked.
constexpr int kRuns = 3;

// The cut after whole 16 KiB pieces of a download, with a proxy's page after it.
std::vector<char> PageAfterPieces(std::vector<char> bytes, std::size_t pieces) {
  bytes.resize(std::min(bytes.size(), pieces * testfiles::kPieceBytes));
  const std::string page = testfiles::ProxyErrorPage();
  bytes.insert(bytes.end(), page.begin(), page.end());
  return bytes;
}

double LengthSeconds(const Outcome& run) {
  const QStringList lengths = run.out.filter("AUDIO_LENGTH=");
  if (lengths.size() != 1) return -1;
  return QString(lengths[0]).remove("AUDIO_LENGTH=").remove(" ms").toDouble() / 1000;
}

}  // namespace

TEST_F(HostileFiles, AnFlvIsReadWithinWhatItsOwnTagsAndDurationSay) {
  const auto ffmpeg = [this](const QString& name, const QStringList& arguments) {
    return MadeByFfmpeg(name, arguments);
  };
  const auto tone = [](double seconds) {
    return QStringList{"-f", "lavfi", "-i", "sine=f=440:d=" + QString::number(seconds)};
  };
  const QStringList mp3 = {"-c:a", "libmp3lame", "-f", "flv"};
  const std::vector<char> long_flv = ffmpeg("long.flv", tone(12) + mp3);
  const std::vector<char> short_flv = ffmpeg("short.flv", tone(3.5) + mp3);
  const std::vector<char> ten_flv = ffmpeg("ten.flv", tone(10) + mp3);
  ffmpeg("long.wav", tone(12));
  QProcess gst;
  gst.start("gst-launch-1.0",
            {"-q", "filesrc", "location=" + In("long.wav"), "!", "wavparse", "!", "audioconvert",
             "!", "lamemp3enc", "!", "mpegaudioparse", "!", "flvmux", "!", "filesink",
             "location=" + In("gst.flv")});
  EXPECT_TRUE(gst.waitForStarted(kToolBoundMs)) << "gst-launch-1.0 is not installed (scripts/install-deps.sh)";
  EXPECT_TRUE(gst.waitForFinished(kToolBoundMs) && gst.exitCode() == 0) << "gst.flv";
  const std::vector<char> gst_flv = ReadFile(In("gst.flv"));
  // 20 s of H.264 pictures and AAC, at a rate that takes it past 32 pieces of 16 KiB.
  const std::vector<char> video_flv = ffmpeg(
      "video.flv", tone(20) + QStringList{"-f", "lavfi", "-i", "testsrc=d=20:s=320x240:r=25",
                                          "-map", "0:a", "-map", "1:v", "-c:v", "libx264", "-b:v",
                                          "250k", "-c:a", "aac", "-shortest", "-f", "flv"});
  ASSERT_GT(video_flv.size(), 33 * testfiles::kPieceBytes);
  // Without onMetaData: nothing names its length.
  const std::vector<char> bare_flv = ffmpeg(
      "bare.flv", tone(12) + QStringList{"-c:a", "libmp3lame", "-flvflags", "no_metadata", "-f", "flv"});
  const std::vector<char> bare_cut =
      testfiles::FlvPageInsideATagHeader(bare_flv, 0.4, testfiles::ProxyErrorPage());
  const double bare_cut_seconds =
      testfiles::FlvTagSeconds(bare_flv, testfiles::FlvSoundTagAt(bare_flv, 0.4));
  std::vector<char> joined = ten_flv;
  joined.insert(joined.end(), ten_flv.begin(), ten_flv.end());

  using testfiles::FlvStreamIdSet;
  using testfiles::FlvTimestampBitFlipped;
  using testfiles::FlvTimestampExtendedSet;
  const auto high_bit_and_stream = [](const std::vector<char>& bytes, int bit) {
    return FlvStreamIdSet(FlvTimestampBitFlipped(bytes, 0.3, bit), 0.7, 1);
  };
  struct Case {
    const char* name;
    std::vector<char> bytes;
    int exit_code;
    const char* reason;  // nullptr: nothing is told
    double seconds;      // what is read, within a tag's step or two; -1: not checked
  };
  const Case cases[] = {
      {"12 s flv, a time's high bit at 30 % and a StreamID at 70 %.flv",
       high_bit_and_stream(long_flv, 23), 0, nullptr, 12.0},
      {"12 s flv, a time's bit 20 at 30 % and a StreamID at 70 %.flv",
       high_bit_and_stream(long_flv, 20), 0, nullptr, 12.0},
      {"12 s gstreamer flv, a time's high bit at 30 % and a StreamID at 70 %.flv",
       high_bit_and_stream(gst_flv, 23), 0, nullptr, 12.0},
      {"3.5 s flv, a time's high bit at 30 % and a StreamID at 70 %.flv",
       high_bit_and_stream(short_flv, 23), 0, nullptr, 3.5},
      {"3.5 s flv with a TimestampExtended of 4 at half.flv",
       FlvTimestampExtendedSet(short_flv, 0.5, 4), 0, nullptr, 3.5},
      {"video flv cut after 16 pieces with a proxy's page.flv", PageAfterPieces(video_flv, 16), 1,
       kEndsEarly, -1},
      {"video flv cut after 24 pieces with a proxy's page.flv", PageAfterPieces(video_flv, 24), 1,
       kEndsEarly, -1},
      {"video flv cut after 32 pieces with a proxy's page.flv", PageAfterPieces(video_flv, 32), 1,
       kEndsEarly, -1},
      // The platform decoder reads a part of it that differs from run to run.
      {"flv without onMetaData cut inside a tag's header with a proxy's page.flv", bare_cut, 1,
       kEndsMidStream, bare_cut_seconds},
      {"two flvs joined.flv", joined, 0, nullptr, 20.0},
      // Read in the order of their times: no pause where the times jump, the seams told.
      {"12 s flv with runs of a quarter swapped from 35 %.flv",
       testfiles::RunsSwapped(long_flv, 0.35, 0.6, 0.85), 1, kSeamsDamaged, 12.0},
      {"12 s gstreamer flv with runs of a quarter swapped from 35 %.flv",
       testfiles::RunsSwapped(gst_flv, 0.35, 0.6, 0.85), 1, kSeamsDamaged, 12.0},
      // Days named by one flipped bit of its duration's exponent: the tags' times are its length.
      {"3.5 s flv whose duration names days.flv", testfiles::FlvDurationBitFlipped(short_flv, 56), 0,
       nullptr, 3.5},
      {"20 s video flv whose duration names days.flv",
       testfiles::FlvDurationBitFlipped(video_flv, 56), 0, nullptr, 20.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    const QString path = In(QString("case ") + c.name);
    ASSERT_TRUE(WriteFile(path, c.bytes));
    QStringList first;
    for (int run = 0; run < kRuns; ++run) {
      const Outcome length = RunProgram({"-a", path, "-l"});
      const QString said = length.out.join('\n');
      ExpectOutcome(length, c.exit_code, c.reason ? QString(c.reason) : QString(), c.name);
      EXPECT_LT(length.peak_kb, kShortRunPeakKb) << said.toStdString();
      if (!c.reason) {
        EXPECT_TRUE(length.out.filter("The file").isEmpty()) << said.toStdString();
      }
      if (c.seconds >= 0) {
        EXPECT_NEAR(LengthSeconds(length), c.seconds, 0.1) << said.toStdString();
      }
      if (run == 0) {
        first = length.out;
      } else {
        EXPECT_EQ(length.out.join('\n').toStdString(), first.join('\n').toStdString())
            << "run " << run;
      }
    }
  }
}
