// Transport streams as recorders, cameras, downloads and broadcasts leave them, through the
// real program: a TV recorder's capture and each part of a camera's split end on a whole
// packet, in the middle of a PES, and read with nothing said, as does LATM AAC (in TS or
// M2TS) read whole; zeros from a download's piece on, or a proxy's page, where a packet's sync
// byte should stand, are told as a cut, whether or not the last PES before them happens to be
// whole; and damage in the last PES with whole packets after it is told as damage, as no
// recorder's stop.
#include "HostileFilesFixture.h"
#include "common/TsPesEdits.h"
#include "common/UnfinishedDownloads.h"

using namespace hostilefiles;

namespace {

const int kToolBoundMs = testtime::Ms(120000);

constexpr char kEndsMidStream[] =
    "The file ends after *.* s, in the middle of its stream: the rest is missing.";
constexpr char kDamagedMidStream[] = "The file is damaged in the middle of its stream: *";

// The packets from first up to end of stride bytes each, whole.
std::vector<char> Packets(const std::vector<char>& bytes, std::size_t stride, std::size_t first,
                          std::size_t end) {
  return std::vector<char>(bytes.begin() + std::ptrdiff_t(first * stride),
                           bytes.begin() + std::ptrdiff_t(end * stride));
}

// A recorder started a tenth into the broadcast and stopped 311 packets before its end.
std::vector<char> Capture(const std::vector<char>& bytes) {
  const std::size_t packets = bytes.size() / 188;
  return Packets(bytes, 188, packets / 10, packets - 311);
}

// A camera's recording split at 37 % and 61 % of its packets: its first or second part.
std::vector<char> SplitPart(const std::vector<char>& bytes, int part) {
  const std::size_t packets = bytes.size() / 192;
  const std::size_t at37 = packets * 37 / 100, at61 = packets * 61 / 100;
  return part == 1 ? Packets(bytes, 192, 0, at37) : Packets(bytes, 192, at37, at61);
}

}  // namespace

TEST_F(HostileFiles, ATransportStreamCaptureReadsQuietAndOneLeftUnfinishedIsTold) {
  const auto run = [](const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    EXPECT_TRUE(tool.waitForFinished(kToolBoundMs) && tool.exitCode() == 0)
        << program.toStdString() << " (scripts/install-deps.sh)";
  };
  run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=12", "-ac", "2",
                 In("tone.wav")});
  const auto ffmpeg = [&](const QString& name, const QStringList& arguments) {
    run("ffmpeg", QStringList{"-v", "error", "-y"} + arguments + QStringList{In(name)});
    return ReadFile(In(name));
  };
  // Its last half second quiet: the last frames of AAC are a few bytes each.
  run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=12", "-af",
                 "volume=enable='gte(t,11.5)':volume=0", "-ac", "2", In("tone ending quiet.wav")});
  const auto gstreamer = [&](const QString& name, const QStringList& mode,
                             const QString& source = "tone.wav") {
    run("gst-launch-1.0", QStringList{"-q", "filesrc", "location=" + In(source), "!",
                                      "wavparse", "!", "audioconvert", "!", "audioresample", "!",
                                      "avenc_aac", "!", "aacparse", "!", "mpegtsmux"} +
                              mode + QStringList{"!", "filesink", "location=" + In(name)});
    return ReadFile(In(name));
  };
  const QStringList tone = {"-i", In("tone.wav")};
  const std::vector<char> tv = ffmpeg(
      "tv.ts", QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25"} + tone +
                   QStringList{"-shortest", "-map", "0:v", "-map", "1:a", "-c:v", "mpeg2video",
                               "-c:a", "mp2", "-f", "mpegts"});
  const std::vector<char> ac3 = ffmpeg("ac3.ts", tone + QStringList{"-c:a", "ac3", "-f", "mpegts"});
  const std::vector<char> ac3_muxrate = ffmpeg(
      "ac3 at a mux rate.ts", tone + QStringList{"-c:a", "ac3", "-muxrate", "1000000", "-f", "mpegts"});
  const std::vector<char> eac3 = ffmpeg("eac3.ts", tone + QStringList{"-c:a", "eac3", "-f", "mpegts"});
  const std::vector<char> mp2 = ffmpeg("mp2.ts", tone + QStringList{"-c:a", "mp2", "-f", "mpegts"});
  const std::vector<char> m2ts = ffmpeg(
      "ac3.m2ts", tone + QStringList{"-c:a", "ac3", "-mpegts_m2ts_mode", "1", "-f", "mpegts"});
  const std::vector<char> aac = ffmpeg("aac.ts", tone + QStringList{"-c:a", "aac", "-f", "mpegts"});
  const std::vector<char> aac_m2ts = ffmpeg(
      "aac.m2ts", tone + QStringList{"-c:a", "aac", "-mpegts_m2ts_mode", "1", "-f", "mpegts"});
  // LATM AAC, as DVB broadcasts carry it: most frames take the format of one before.
  const std::vector<char> latm = ffmpeg(
      "latm.ts", tone + QStringList{"-c:a", "aac", "-mpegts_flags", "latm", "-f", "mpegts"});
  // In M2TS its table calls it private data.
  const std::vector<char> latm_m2ts =
      ffmpeg("latm.m2ts", tone + QStringList{"-c:a", "aac", "-mpegts_flags", "latm",
                                             "-mpegts_m2ts_mode", "1", "-f", "mpegts"});
  // ffmpeg pads an M2TS with null packets to a whole unit of 32 packets, which falls on a
  // piece's boundary for one length in eight: the tone's length that lands on one.
  std::vector<char> opus_m2ts;
  for (int tenths = 174;
       tenths < 174 + 3 * 32 && (opus_m2ts.empty() || opus_m2ts.size() % testfiles::kPieceBytes);
       tenths += 3) {
    opus_m2ts = ffmpeg("opus.m2ts",
                       {"-f", "lavfi", "-i", QString("sine=f=440:d=%1").arg(tenths / 10.0), "-ac",
                        "2", "-c:a", "libopus", "-mpegts_m2ts_mode", "1", "-f", "mpegts"});
  }
  ASSERT_EQ(opus_m2ts.size() % testfiles::kPieceBytes, 0u);
  const auto zeros_after = [](std::vector<char> bytes, std::size_t count) {
    bytes.insert(bytes.end(), count, '\0');
    return bytes;
  };
  const std::vector<char> gst_ts = gstreamer("gstreamer aac.ts", {});
  const std::vector<char> gst_m2ts = gstreamer("gstreamer aac.m2ts", {"m2ts-mode=true"});
  const std::vector<char> gst_quiet_end =
      gstreamer("gstreamer aac ending quiet.m2ts", {"m2ts-mode=true"}, "tone ending quiet.wav");
  using testfiles::ZeroedFrom;
  const std::string page = testfiles::ProxyErrorPage();
  std::vector<char> gst_paged = Packets(gst_ts, 188, 0, gst_ts.size() / 188 / 2);
  gst_paged.insert(gst_paged.end(), page.begin(), page.end());
  // A bad sector's or a transfer's 1 KiB of zeros in the sound's last PES, whole packets after.
  const auto zeroed_last_pes = [](const std::vector<char>& bytes, std::size_t stride,
                                  std::size_t offset) {
    return testfiles::ZeroedByPes(bytes, stride, 0, offset, 1024);
  };
  enum Told { kQuiet, kCut, kDamaged };
  struct Case {
    const char* name;
    std::vector<char> bytes;
    Told told;
    int least_ms = -1;  // the length read at the least, where it is checked
  };
  const Case cases[] = {
      {"a TV recorder's capture of mpeg2 video and mp2.ts", Capture(tv), kQuiet},
      {"a capture of ac3.ts", Capture(ac3), kQuiet},
      {"a capture of ac3 at a mux rate.ts", Capture(ac3_muxrate), kQuiet},
      {"a capture of gstreamer's aac.ts", Capture(gst_ts), kQuiet},
      {"the first part of an ac3 m2ts split.m2ts", SplitPart(m2ts, 1), kQuiet},
      {"the second part of an ac3 m2ts split.m2ts", SplitPart(m2ts, 2), kQuiet},
      {"the first part of gstreamer's aac m2ts split.m2ts", SplitPart(gst_m2ts, 1), kQuiet},
      {"the second part of gstreamer's aac m2ts split.m2ts", SplitPart(gst_m2ts, 2), kQuiet},
      {"latm aac.ts", latm, kQuiet, 11990},
      {"latm aac.m2ts", latm_m2ts, kQuiet, 11990},
      {"a capture of latm aac.ts", Capture(latm), kQuiet},
      {"opus m2ts padded to a piece's boundary, 2,048 zeros after it.m2ts",
       zeros_after(opus_m2ts, 2048), kQuiet},
      {"opus m2ts padded to a piece's boundary, zeros to a 64 KiB block after it.m2ts",
       zeros_after(opus_m2ts, testfiles::ZerosToABlock(opus_m2ts.size(), 64 * 1024)), kQuiet},
      // Each is a download stopped where the last PES before the zeros happens to be whole.
      {"gstreamer's aac ts, zeros from 40 %.ts", ZeroedFrom(gst_ts, 0.4), kCut},
      {"ac3 ts, zeros from 40 %.ts", ZeroedFrom(ac3, 0.4), kCut},
      {"ac3 ts at a mux rate, zeros from 30 %.ts", ZeroedFrom(ac3_muxrate, 0.3), kCut},
      {"ac3 ts at a mux rate, zeros from 50 %.ts", ZeroedFrom(ac3_muxrate, 0.5), kCut},
      {"eac3 ts, zeros from 40 %.ts", ZeroedFrom(eac3, 0.4), kCut},
      {"mp2 ts, zeros from 44 %.ts", ZeroedFrom(mp2, 0.44), kCut},
      {"latm aac ts, zeros from 40 %.ts", ZeroedFrom(latm, 0.4), kCut},
      {"opus m2ts, zeros from 70 %.m2ts", ZeroedFrom(opus_m2ts, 0.7), kCut},
      {"gstreamer's aac ts cut at half on a whole packet, a proxy's page after it.ts",
       gst_paged, kCut},
      // A capture ends on whole packets in order: damage before them is no recorder's stop.
      {"ac3 ts, 1 KiB zeroed from the opening of its last PES.ts", zeroed_last_pes(ac3, 188, 0),
       kDamaged},
      {"ac3 m2ts, 1 KiB zeroed inside its last PES.m2ts", zeroed_last_pes(m2ts, 192, 212),
       kDamaged},
      {"aac ts, 1 KiB zeroed inside its last PES.ts", zeroed_last_pes(aac, 188, 208), kDamaged},
      {"aac m2ts, 1 KiB zeroed from the opening of its last PES.m2ts",
       zeroed_last_pes(aac_m2ts, 192, 0), kDamaged},
      // Each of its last PES holds one frame of a few bytes: the zeros run into the last.
      {"gstreamer's aac m2ts ending quiet, 3 KiB zeroed from its 8th PES before the last.m2ts",
       testfiles::ZeroedByPes(gst_quiet_end, 192, 8, 0, 3072), kDamaged},
  };
  for (const Case& c : cases) {
    ASSERT_GT(c.bytes.size(), 40000u) << c.name;
    const QString path = In(QString("case ") + c.name);
    ASSERT_TRUE(WriteFile(path, c.bytes));
    const Outcome length = RunProgram({"-a", path, "-l"});
    const char* const words[] = {"", kEndsMidStream, kDamagedMidStream};
    ExpectOutcome(length, c.told == kQuiet ? 0 : 1, c.told == kQuiet ? QString() : words[c.told],
                  c.name);
    if (c.least_ms >= 0) {
      QRegExp read("AUDIO_LENGTH=([0-9]+) ms");
      EXPECT_NE(read.indexIn(length.out.join('\n')), -1) << c.name;
      EXPECT_GE(read.cap(1).toInt(), c.least_ms) << c.name;
    }
    if (c.told == kQuiet) {
      EXPECT_TRUE(length.out.filter("The file").isEmpty())
          << c.name << ": " << length.out.join('\n').toStdString();
    }
  }
}
