// ASF (WMA), Matroska and WebM files and raw AAC, AC-3 and MP2 streams through the real
// program, which leaves them to the platform decoder: that decoder reads a cut or damaged file
// as far as it goes and says nothing, so what the container (or each raw frame's header) says
// it holds is held against what came back.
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
  // FLV and AVI, sound alone and beside pictures: their headers name the sound's length.
  const QStringList pictures = {"-f", "lavfi", "-i", "testsrc=d=30:s=160x120:r=25", "-shortest"};
  const std::vector<char> flv = made("song.flv", {"-c:a", "libmp3lame"});
  const std::vector<char> flv_video = made(
      "video.flv", pictures + QStringList{"-map", "0:a", "-map", "1:v", "-c:v", "flv1", "-c:a", "libmp3lame"},
      {"-i", In("song.wav")});
  const std::vector<char> avi = made("song.avi", {"-c:a", "pcm_s16le"});
  const std::vector<char> avi_video = made(
      "video.avi", pictures + QStringList{"-map", "0:a", "-map", "1:v", "-c:v", "mpeg4", "-c:a", "libmp3lame"},
      {"-i", In("song.wav")});
  // Made at its full size and filled up to a third of it, in whole pieces of 16 KiB.
  const auto stopped = [](std::vector<char> bytes) {
    const std::size_t filled = bytes.size() / 3 / 16384 * 16384;
    std::fill(bytes.begin() + std::ptrdiff_t(filled), bytes.end(), char(0));
    return bytes;
  };
  // AU, VOC and W64 as a sound editor writes them: each header declares its samples' size.
  const auto sox_made = [this](const QString& name, const QStringList& arguments) {
    QProcess sox;
    sox.start("sox", QStringList{In("song.wav")} + arguments + QStringList{In(name)});
    EXPECT_TRUE(sox.waitForStarted(kToolBoundMs)) << "sox is not installed (scripts/install-deps.sh)";
    EXPECT_TRUE(sox.waitForFinished(kToolBoundMs) && sox.exitCode() == 0) << name.toStdString();
    return ReadFile(In(name));
  };
  const std::vector<char> au = sox_made("song.au", {});
  const std::vector<char> voc = sox_made("song.voc", {"-e", "signed", "-b", "16"});
  const std::vector<char> w64 = sox_made("song.w64", {});
  const std::vector<char> voc_blocks = made("blocks.voc", {"-c:a", "pcm_u8"});
  // A voice memo, as a phone stores AMR-NB: 20 ms frames, each the size its header names.
  QProcess gst;
  gst.start("gst-launch-1.0", {"-q", "filesrc", "location=" + In("song.wav"), "!", "wavparse", "!",
                               "audioconvert", "!", "audioresample", "!", "amrnbenc", "!",
                               "avmux_amr", "!", "filesink", "location=" + In("memo.amr")});
  EXPECT_TRUE(gst.waitForStarted(kToolBoundMs)) << "gst-launch-1.0 is not installed (scripts/install-deps.sh)";
  EXPECT_TRUE(gst.waitForFinished(kToolBoundMs) && gst.exitCode() == 0) << "memo.amr";
  const std::vector<char> amr = ReadFile(In("memo.amr"));
  const auto tagged = [](std::vector<char> bytes) {
    bytes.insert(bytes.end(), 2000, '\0');
    const std::string tag = "TAG" + std::string(125, ' ');
    bytes.insert(bytes.end(), tag.begin(), tag.end());
    return bytes;
  };
  // Speex voice in Ogg, alone and beside a video's pictures: each page's checksum, number
  // and granule position tell what is lost. Its pages hold a second: the 12 s tone.
  const QStringList speex_codec = {"-ac", "1", "-ar", "16000", "-c:a", "libspeex"};
  const std::vector<char> speex = made_from("speex.spx", long_tone + speex_codec);
  const std::vector<char> speex_video =
      made_from("video.ogv", QStringList{"-f", "lavfi", "-i", "testsrc=d=12:s=160x120:r=25"} +
                                 long_tone + QStringList{"-c:v", "libtheora"} + speex_codec);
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
      {"song.flv", flv, 0, nullptr},
      {"video.flv", flv_video, 0, nullptr},
      {"song.avi", avi, 0, nullptr},
      {"video.avi", avi_video, 0, nullptr},
      {"flv with an ID3v1 tag.flv", Tagged(flv, id3v1), 0, nullptr},
      {"avi with 2,048 zeros after it.avi", Tagged(avi, std::string(2048, '\0')), 0, nullptr},
      {"flv cut at half.flv", Cut(flv, 0.5), 1, kEndsEarly},
      {"video flv cut at half.flv", Cut(flv_video, 0.5), 1, kEndsEarly},
      {"avi cut at half.avi", Cut(avi, 0.5), 1, kEndsEarly},
      {"video avi cut at half.avi", Cut(avi_video, 0.5), 1, kEndsEarly},
      {"video flv with 16 KiB missing at half.flv", Missing(flv_video, 16384), 1, kDamagedSomewhere},
      {"avi made at its full size and stopped.avi", stopped(avi), 1, kEndsEarly},
      {"video flv made at its full size and stopped.flv", stopped(flv_video), 1, kEndsEarly},
      {"song.au", au, 0, nullptr},
      {"song.voc", voc, 0, nullptr},
      {"song.w64", w64, 0, nullptr},
      {"voc of many blocks.voc", voc_blocks, 0, nullptr},
      {"au cut at half.au", Cut(au, 0.5), 1, kEndsEarly},
      {"voc cut at half.voc", Cut(voc, 0.5), 1, kEndsEarly},
      {"w64 cut at half.w64", Cut(w64, 0.5), 1, kEndsEarly},
      {"voc of many blocks cut at half.voc", Cut(voc_blocks, 0.5), 1, kEndsMidStream},
      {"voc of many blocks with 16 KiB missing at half.voc", Missing(voc_blocks, 16384), 1,
       kDamagedSomewhere},
      {"memo.amr", amr, 0, nullptr},
      {"amr with an ID3v1 tag.amr", Tagged(amr, id3v1), 0, nullptr},
      {"amr cut at 37 %.amr", Cut(amr, 0.37), 1, kEndsMidStream},
      // The platform decoder stops at the first header it cannot read.
      {"amr with 512 bytes of bits flipped.amr", Flipped(amr, 512), 1, kDamagedSomewhere},
      {"12 s wma with 2,000 bytes of bits flipped.wma", Flipped(long_wma, 2000), 1,
       kDamagedSomewhere},
      {"wma whose data object runs past the end.wma", AsfCutWithFileSizeWritten(long_wma), 1,
       kEndsEarly},
      {"video.wmv", wmv, 0, nullptr},
      {"video with 4 KiB written twice at half.wmv", WrittenTwice(wmv, 4096), 1, kDamagedSomewhere},
      {"video with 16 KiB of zeros at half.wmv", Zeroed(wmv, 16384), 1, kDamagedSomewhere},
      {"wma with a gap in its times.wma", gap_wma, 0, nullptr},
      {"speex.spx", speex, 0, nullptr},
      {"video.ogv", speex_video, 0, nullptr},
      {"speex with zeros and an ID3v1 tag after it.spx", tagged(speex), 0, nullptr},
      {"speex cut at half.spx", Cut(speex, 0.5), 1, kEndsMidStream},
      {"video ogv cut at half.ogv", Cut(speex_video, 0.5), 1, kEndsMidStream},
      {"speex with 16 KiB missing at half.spx", Missing(speex, 16384), 1, kDamagedSomewhere},
      {"speex with one byte's bits flipped at half.spx", Flipped(speex, 1), 1, kDamagedSomewhere},
      {"video ogv with 16 KiB missing at half.ogv", Missing(speex_video, 16384), 1,
       kDamagedSomewhere},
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
