// Matroska and WebM with a run written twice, as a download resumed from before where it
// stopped leaves them, through the real program: the elements after the copy are whole, so
// the copy is left out and every block read once, at its time, and the damage told. Clusters
// of known size (ffmpeg's five-second ones, which the copy lies inside), of unknown size, and
// beside pictures, where a keyframe larger than the copy may hold it whole.
#include <string>

#include "HostileFilesContainerDamage.h"

using namespace hostilefiles_containers;

namespace {

// The 8 s tone read whole, the run named where it begins: the piece before half.
constexpr char kReadOnce[] =
    "The file is damaged in the middle of its stream: 8.0 s were read, and 1.* s of its music "
    "written twice, beginning at [23].* s, were read once.";
// Vorbis of the tone, its first 4 KB the codec's set-up: the 4 KiB before half.
constexpr char kReadOnceFrom1[] =
    "The file is damaged in the middle of its stream: 8.0 s were read, and 1.* s of its music "
    "written twice, beginning at 1.* s, were read once.";
// Inside the keyframe at 4 s.
constexpr char kReadOnceFrom4[] =
    "The file is damaged in the middle of its stream: 8.0 s were read, and 0.* s of its music "
    "written twice, beginning at [34].* s, were read once.";

}  // namespace

TEST_F(HostileFiles, AMatroskaRunWrittenTwiceIsReadOnceAndTold) {
  const auto made = [this](const QString& name, const QStringList& arguments) {
    return MadeByFfmpeg(name, arguments);
  };
  const QStringList tone = {"-f", "lavfi", "-i", "sine=f=440:d=8", "-ac", "2"};
  const QStringList paused = tone + QStringList{"-af", "asetpts='if(gte(T,4),PTS+3/TB,PTS)'"};
  const QStringList pictures = {"-f", "lavfi", "-i", "testsrc=d=8:s=160x120:r=10"};
  const QStringList live = {"-f", "webm", "-live", "1"};
  const std::vector<char> opus = made("tone.mka", tone + QStringList{"-c:a", "libopus"});
  const std::vector<char> vorbis = made("tone.webm", tone + QStringList{"-c:a", "libvorbis"});
  const std::vector<char> live_opus =
      made("live tone.webm", tone + QStringList{"-c:a", "libopus"} + live);
  const std::vector<char> video = made(
      "video.webm", tone + pictures +
                        QStringList{"-map", "0:a", "-map", "1:v", "-c:a", "libopus", "-c:v", "libvpx"});
  const std::vector<char> gap = made("paused.mka", paused + QStringList{"-c:a", "libopus"});
  // Noise still over the pictures: keyframes every 2 s of about 90 KB (H.264) or 55 KB (VP8),
  // the frames between them small.
  const QStringList noisy = {"-f", "lavfi", "-i", "testsrc=d=8:s=320x240:r=10", "-vf",
                             "noise=alls=20", "-map", "0:a", "-map", "1:v", "-g", "20"};
  const QStringList h264 = {"-c:v", "libx264", "-qp", "20"};
  const QStringList vp8 = {"-c:v",      "libvpx",   "-b:v",      "2M",
                           "-deadline", "realtime", "-cpu-used", "8"};
  const std::vector<char> h264_opus =
      made("h264 opus.mkv", tone + noisy + h264 + QStringList{"-c:a", "libopus"});
  const std::vector<char> h264_vorbis =
      made("h264 vorbis.mkv", tone + noisy + h264 + QStringList{"-c:a", "libvorbis"});
  // Clusters closed at a kilobyte: each keyframe ends its own.
  const std::vector<char> h264_apart =
      made("h264 apart.mkv", tone + noisy + h264 +
                                 QStringList{"-c:a", "libopus", "-cluster_size_limit", "1000"});
  const std::vector<char> vp8_vorbis =
      made("vp8 vorbis.webm", tone + noisy + vp8 + QStringList{"-c:a", "libvorbis"});
  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* reason;
    double ms;  // as long as the song: no block lost, none read twice
  };
  const Case cases[] = {
      {"opus with 16 KiB at half written twice.mka", WrittenTwice(opus, kPiece), kReadOnce, 8000},
      // 26 KB in all: a shorter run.
      {"vorbis with 4 KiB at half written twice.webm", WrittenTwice(vorbis, kPiece / 4), kReadOnceFrom1,
       8000},
      {"live opus with 16 KiB at half written twice.webm", WrittenTwice(live_opus, kPiece),
       kReadOnce, 8000},
      {"streamed opus with 16 KiB at half written twice.webm",
       WrittenTwice(ClusterSizesUnknown(live_opus), kPiece), kReadOnce, 8000},
      {"video with 16 KiB at half written twice.webm", WrittenTwice(video, kPiece), kReadOnce,
       8000},
      // The run lies before the pause, which stays silence.
      {"paused opus with 16 KiB at half written twice.mka", WrittenTwice(gap, kPiece), kReadOnce,
       11000},
      // The keyframe's size names its end, which the copy moved inside it: the copy lies before
      // the place the walk lost, among bytes none of which repeat.
      {"h264 opus with 16 KiB written twice inside a keyframe.mkv",
       WrittenTwiceInsideABlock(h264_opus, kPiece), kReadOnceFrom4, 8000},
      {"h264 vorbis with 16 KiB written twice inside a keyframe.mkv",
       WrittenTwiceInsideABlock(h264_vorbis, kPiece), kReadOnceFrom4, 8000},
      {"h264 opus with 16 KiB written twice inside a keyframe ending its cluster.mkv",
       WrittenTwiceInsideABlock(h264_apart, kPiece), kReadOnceFrom4, 8000},
      {"vp8 vorbis with 16 KiB written twice inside a keyframe.webm",
       WrittenTwiceInsideABlock(vp8_vorbis, kPiece), kReadOnceFrom4, 8000},
  };
  for (const Case& c : cases) {
    Outcome length;
    ASSERT_NO_FATAL_FAILURE(MeasureCase(c.name, c.bytes, 1, c.reason, length));
    QRegExp ms("AUDIO_LENGTH=([0-9]+) ms");
    ASSERT_NE(ms.indexIn(length.out.join('\n')), -1) << c.name;
    EXPECT_NEAR(ms.cap(1).toDouble(), c.ms, 60) << c.name << ": " << length.out.join('\n').toStdString();
  }
}
