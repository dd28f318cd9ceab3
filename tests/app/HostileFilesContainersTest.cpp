// ASF (WMA), Matroska, WebM and MPEG transport stream files and raw AAC, AC-3 and MP2 streams
// through the real program, which leaves them to the platform decoder: that decoder reads a cut
// or damaged file as far as it goes and says nothing, so what the container (or each raw
// frame's header) says it holds is held against what came back.
#include <algorithm>
#include <random>
#include <string>

#include "HostileFilesFixture.h"
#include "common/MatroskaEdits.h"

using namespace hostilefiles;

namespace {

const int kToolBoundMs = testtime::Ms(120000);

constexpr char kEndsEarly[] = "The file ends after *.* s of the *.* s it announces.";
constexpr char kEndsMidStream[] = "The file ends after *.* s, in the middle of its stream: the rest is missing.";
// Where the missing music begins is named: where the decode gave up (the FLAC), or where the
// decoder went on at a later time (the WMA).
constexpr char kDamagedFrom09[] =
    "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its "
    "music that could not be decoded, beginning at 0.9 s.";
constexpr char kDamagedFrom10[] =
    "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its "
    "music that could not be decoded, beginning at 1.0 s.";
// A transport stream's PES times place its damage, at half of a 12 s tone.
constexpr char kDamagedFromHalf[] =
    "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its "
    "music that could not be decoded, beginning at [56].* s.";
// A range written twice, read twice, at half of the 12 s tone.
constexpr char kReadTwiceFromHalf[] =
    "The file is damaged in the middle of its stream: *.* s were read, *.* s of its music twice, "
    "beginning at [56].* s.";
// A live file names no length: the place is where the decoder went on, or gave up.
constexpr char kDamagedSomewhere[] =
    "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its "
    "music that could not be decoded, beginning at *.* s.";

std::vector<char> Cut(std::vector<char> bytes, double part) {
  bytes.resize(std::size_t(double(bytes.size()) * part));
  return bytes;
}

// Every other bit flipped in count bytes from the middle of the file on.
std::vector<char> Flipped(std::vector<char> bytes, std::size_t count) {
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + count && i < bytes.size(); ++i)
    bytes[i] = char(bytes[i] ^ 0x55);
  return bytes;
}

std::vector<char> Tagged(std::vector<char> bytes, const std::string& tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// count bytes at half taken out, written twice (a resumed download), or zeroed.
std::vector<char> Missing(std::vector<char> bytes, std::size_t count) {
  const auto half = bytes.begin() + std::ptrdiff_t(bytes.size() / 2);
  bytes.erase(half, half + std::ptrdiff_t(count));
  return bytes;
}
std::vector<char> WrittenTwice(std::vector<char> bytes, std::size_t count) {
  const std::vector<char> range(bytes.begin() + std::ptrdiff_t(bytes.size() / 2 - count),
                                bytes.begin() + std::ptrdiff_t(bytes.size() / 2));
  bytes.insert(bytes.begin() + std::ptrdiff_t(bytes.size() / 2), range.begin(), range.end());
  return bytes;
}
std::vector<char> Zeroed(std::vector<char> bytes, std::size_t count) {
  std::fill_n(bytes.begin() + std::ptrdiff_t(bytes.size() / 2), count, char(0));
  return bytes;
}

// Cut at half, its file properties' file size set to what is left: only the data object's
// size tells the cut.
std::vector<char> AsfCutWithFileSizeWritten(const std::vector<char>& whole) {
  std::vector<char> bytes = Cut(whole, 0.5);
  const char properties[] = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11";
  const auto at = std::search(bytes.begin(), bytes.end(), properties, properties + 8);
  if (bytes.end() - at < 48) return {};
  std::uint64_t size = bytes.size();
  for (int i = 0; i < 8; ++i, size >>= 8) at[40 + i] = char(size & 0xFF);
  return bytes;
}

std::vector<char> ClusterSizesUnknown(std::vector<char> bytes) {
  testfiles::LeaveClusterSizesUnknown(bytes);
  return bytes;
}

}  // namespace

// Whole files of each writer form read with nothing said; cut at a third or at half, the file
// is told cut against the length its header names (or, written without one, cut in the middle
// of its stream); blocks that do not decode are told as damage.
TEST_F(HostileFiles, AWmaMatroskaOrWebmFileCutOrDamagedIsTold) {
  const auto made_from = [this](const QString& name, const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments + QStringList{In(name)});
    EXPECT_TRUE(ffmpeg.waitForStarted(kToolBoundMs)) << "ffmpeg is not installed (scripts/install-deps.sh)";
    EXPECT_TRUE(ffmpeg.waitForFinished(kToolBoundMs) && ffmpeg.exitCode() == 0) << name.toStdString();
    return ReadFile(In(name));
  };
  // From the song, or from the source given (an 8 s tone with a few clusters to lose).
  const auto made = [&](const QString& name, const QStringList& codec, QStringList source = {}) {
    if (source.isEmpty()) source = QStringList{"-i", In("song.wav")};
    return made_from(name, source + codec);
  };
  const std::vector<char> wma = made("song.wma", {"-c:a", "wmav2"});
  // Made from lavfi sources instead: a video, and a song long enough for damage in its middle.
  const QStringList long_tone = {"-f", "lavfi", "-i", "sine=f=440:d=12"};
  const std::vector<char> long_wma = made_from("long.wma", long_tone + QStringList{"-c:a", "wmav2"});
  const std::vector<char> wmv = made_from(
      "video.wmv", QStringList{"-f", "lavfi", "-i", "testsrc=d=12:s=160x120:r=25"} + long_tone +
                       QStringList{"-c:v", "wmv2", "-c:a", "wmav2"});
  // 6 s, then 6 s from 9 s on, as a live recorder writes a paused recording.
  made_from("parts.mka", long_tone + QStringList{"-c:a", "libopus"});
  made_from("gap 12 s.mka", {"-i", In("parts.mka"), "-c", "copy", "-bsf:a",
                             "setts=ts=if(gte(PTS\\,6/TB)\\,PTS+3/TB\\,PTS)"});
  const std::vector<char> gap_wma =
      made_from("gap.wma", {"-i", In("gap 12 s.mka"), "-c:a", "wmav2"});
  const std::vector<char> opus = made("song.mka", {"-c:a", "libopus"});
  const std::vector<char> flac = made("song flac.mka", {"-c:a", "flac"});
  const std::vector<char> webm = made("song.webm", {"-c:a", "libvorbis"});
  const std::vector<char> live = made("live.webm", {"-c:a", "libvorbis", "-f", "webm", "-live", "1"});
  const QStringList tone = {"-f", "lavfi", "-i", "sine=f=440:d=8"};
  const QStringList live_opus = {"-c:a", "libopus", "-f", "webm", "-live", "1"};
  const std::vector<char> live_tone = made("live tone.webm", live_opus, tone);
  // Paused for 3 s after its fourth second: the timestamps jump, every element follows.
  const QStringList paused = tone + QStringList{"-af", "asetpts='if(gte(T,4),PTS+3/TB,PTS)'"};
  const std::vector<char> gap = made("gap.mka", {"-c:a", "libopus"}, paused);
  const std::vector<char> live_gap = made("live gap.webm", live_opus, paused);
  const std::string id3v1 = "TAG" + std::string("A song").append(119, ' ');
  // Raw streams of frames: no container, but each frame's header names its length.
  const std::vector<char> adts = made("song.aac", {"-c:a", "aac", "-f", "adts"});
  const std::vector<char> ac3 = made("song.ac3", {"-c:a", "ac3"});
  const std::vector<char> eac3 = made("song.eac3", {"-c:a", "eac3"});
  const std::vector<char> mp2 = made("song.mp2", {"-c:a", "mp2"});
  const auto tagged = [](std::vector<char> bytes) {
    bytes.insert(bytes.end(), 2000, '\0');
    const std::string tag = "TAG" + std::string(125, ' ');
    bytes.insert(bytes.end(), tag.begin(), tag.end());
    return bytes;
  };
  // Transport streams of the 12 s tone, and its halves joined, the second's times 2 s on.
  const std::vector<char> ts = made_from("tone.ts", long_tone + QStringList{"-c:a", "aac"});
  const std::vector<char> ac3_ts = made_from("ac3 tone.ts", long_tone + QStringList{"-c:a", "ac3"});
  const std::vector<char> mp2_ts = made_from("mp2 tone.ts", long_tone + QStringList{"-c:a", "mp2"});
  const std::vector<char> m2ts =
      made_from("tone.m2ts",
                long_tone + QStringList{"-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"});
  std::vector<char> jump_ts =
      made_from("first half.ts", long_tone + QStringList{"-t", "6", "-c:a", "aac"});
  const std::vector<char> second_half =
      made_from("second half.ts",
                long_tone + QStringList{"-ss", "6", "-c:a", "aac", "-output_ts_offset", "8"});
  jump_ts.insert(jump_ts.end(), second_half.begin(), second_half.end());
  struct Case {
    const char* name;
    std::vector<char> bytes;
    int exit_code;
    const char* reason;
  };
  const Case cases[] = {
      {"song.wma", wma, 0, nullptr},
      {"song.mka", opus, 0, nullptr},
      {"song flac.mka", flac, 0, nullptr},
      {"song.webm", webm, 0, nullptr},
      {"live.webm", live, 0, nullptr},
      // As a streaming muxer writes it: a cluster ends where an element it cannot hold begins.
      {"streamed webm.webm", ClusterSizesUnknown(live_tone), 0, nullptr},
      {"live webm with an ID3v1 tag.webm", Tagged(live, id3v1), 0, nullptr},
      {"streamed webm with 512 zeros after it.webm",
       Tagged(ClusterSizesUnknown(live_tone), std::string(512, '\0')), 0, nullptr},
      {"mka with 3 s without sound.mka", gap, 0, nullptr},
      {"live webm with 3 s without sound.webm", live_gap, 0, nullptr},
      {"wma cut at half.wma", Cut(wma, 0.5), 1, kEndsEarly},
      {"opus cut at a third.mka", Cut(opus, 0.33), 1, kEndsEarly},
      {"flac cut at half.mka", Cut(flac, 0.5), 1, kEndsEarly},
      {"webm cut at half.webm", Cut(webm, 0.5), 1, kEndsEarly},
      {"live webm cut at half.webm", Cut(live, 0.5), 1, kEndsMidStream},
      {"flac with 3,000 bytes of bits flipped.mka", Flipped(flac, 3000), 1, kDamagedFrom09},
      {"wma with 2,000 bytes of bits flipped.wma", Flipped(wma, 2000), 1, kDamagedFrom10},
      // Written without a Duration: the clusters after the damage tell what is missing.
      {"live webm with 4 KiB missing at half.webm", Missing(live_tone, 4096), 1, kDamagedSomewhere},
      {"live webm with 4 KiB at half written twice.webm", WrittenTwice(live_tone, 4096), 1,
       kDamagedSomewhere},
      {"live webm with 16 KiB of zeros at half.webm", Zeroed(live_tone, 16384), 1,
       kDamagedSomewhere},
      {"song.aac", adts, 0, nullptr},
      {"song.ac3", ac3, 0, nullptr},
      {"song.eac3", eac3, 0, nullptr},
      {"song.mp2", mp2, 0, nullptr},
      {"mp2 with zeros and an ID3v1 tag after it.mp2", tagged(mp2), 0, nullptr},
      {"aac cut at 37 %.aac", Cut(adts, 0.37), 1, kEndsMidStream},
      {"ac3 cut at 37 %.ac3", Cut(ac3, 0.37), 1, kEndsMidStream},
      {"eac3 cut at 37 %.eac3", Cut(eac3, 0.37), 1, kEndsMidStream},
      {"mp2 cut at 37 %.mp2", Cut(mp2, 0.37), 1, kEndsMidStream},
      {"12 s wma with 2,000 bytes of bits flipped.wma", Flipped(long_wma, 2000), 1,
       kDamagedSomewhere},
      {"wma whose data object runs past the end.wma", AsfCutWithFileSizeWritten(long_wma), 1,
       kEndsEarly},
      {"video.wmv", wmv, 0, nullptr},
      {"video with 4 KiB written twice at half.wmv", WrittenTwice(wmv, 4096), 1, kDamagedSomewhere},
      {"video with 16 KiB of zeros at half.wmv", Zeroed(wmv, 16384), 1, kDamagedSomewhere},
      {"wma with a gap in its times.wma", gap_wma, 0, nullptr},
      {"aac.ts", ts, 0, nullptr},
      {"ac3.ts", ac3_ts, 0, nullptr},
      {"mp2.ts", mp2_ts, 0, nullptr},
      {"ac3.m2ts", m2ts, 0, nullptr},
      {"ts joined with its times 2 s on.ts", jump_ts, 0, nullptr},
      {"ts with zeros and an ID3v1 tag after it.ts", tagged(ac3_ts), 0, nullptr},
      {"aac ts cut at half.ts", Cut(ts, 0.5), 1, kEndsMidStream},
      {"ac3 ts cut at 37 %.ts", Cut(ac3_ts, 0.37), 1, kEndsMidStream},
      {"m2ts cut at half.m2ts", Cut(m2ts, 0.5), 1, kEndsMidStream},
      {"aac ts with 16 KiB missing at half.ts", Missing(ts, 16384), 1, kDamagedFromHalf},
      {"ac3 ts with 16 KiB missing at half.ts", Missing(ac3_ts, 16384), 1, kDamagedFromHalf},
      {"mp2 ts with 16 KiB of zeros at half.ts", Zeroed(mp2_ts, 16384), 1, kDamagedFromHalf},
      {"aac ts with 16 KiB at half written twice.ts", WrittenTwice(ts, 16384), 1,
       kReadTwiceFromHalf},
      {"ac3 ts with 16 KiB at half written twice.ts", WrittenTwice(ac3_ts, 16384), 1,
       kReadTwiceFromHalf},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    const QString path = In(QString("case ") + c.name);
    ASSERT_TRUE(WriteFile(path, c.bytes));
    const Outcome length = RunProgram({"-a", path, "-l"});
    ExpectOutcome(length, c.exit_code, c.reason ? QString(c.reason) : QString(), c.name);
    if (!c.reason) {
      EXPECT_TRUE(length.out.filter("The file").isEmpty()) << c.name << ": " << length.out.join('\n').toStdString();
      continue;
    }
    // What was read is transcribed.
    QFile::remove(Out("container.xml"));
    const Outcome scored = RunProgram({"-a", path, "-x", Out("container.xml")});
    ExpectOutcome(scored, 1, c.reason, c.name);
    EXPECT_GT(QFileInfo(Out("container.xml")).size(), 0) << c.name;
  }
}

// Zeros over the head of a container the platform decoder reads, its body left whole: the
// file is damaged, not of a format not read. Bytes that are no such container keep the words
// for a format not read.
TEST_F(HostileFiles, AContainerWhoseHeadIsWrittenOverIsToldAsDamage) {
  constexpr char kHeadDamaged[] =
      "The file is damaged at its beginning: none of its audio can be read.";
  const auto made = [this](const QString& name, const QStringList& codec) {
    const QStringList tone = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=12"};
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", tone + codec + QStringList{In(name)});
    EXPECT_TRUE(ffmpeg.waitForStarted(kToolBoundMs))
        << "ffmpeg is not installed (scripts/install-deps.sh)";
    EXPECT_TRUE(ffmpeg.waitForFinished(kToolBoundMs) && ffmpeg.exitCode() == 0)
        << name.toStdString();
    return ReadFile(In(name));
  };
  const auto head_zeroed = [](std::vector<char> bytes) {
    std::fill_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 1024), '\0');
    return bytes;
  };
  std::vector<char> noise(65536);
  std::mt19937 random(11);
  for (char& byte : noise) byte = char(random());
  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"m4a.m4a", head_zeroed(made("song.m4a", {"-c:a", "aac"})), kHeadDamaged},
      {"wma.wma", head_zeroed(made("song.wma", {"-c:a", "wmav2"})), kHeadDamaged},
      {"mka.mka", head_zeroed(made("song.mka", {"-c:a", "libopus"})), kHeadDamaged},
      {"noise.wma", noise, kUnsupported},
      {"noise.m4a", noise, kUnsupported},
  };
  for (const Case& c : cases) {
    const QString path = In(QString("head zeroed ") + c.name);
    ASSERT_TRUE(WriteFile(path, c.bytes));
    ExpectOutcome(RunProgram({"-a", path, "-l"}), 1, c.reason, c.name);
  }
}
