// AVI, W64 and VOC files of PCM through the real program, which leaves them to the platform
// decoder: written to a pipe, their writer leaves placeholders for the sizes it never learns,
// and they read whole and quiet; damaged in their middle, the music after the damage is read at
// its time, the damaged stretch as silence, and told.
#include <QProcess>
#include <algorithm>

#include "HostileFilesContainerDamage.h"

using namespace hostilefiles_containers;

namespace {

std::vector<char> ZeroedFrom(std::vector<char> bytes, std::size_t piece) {
  std::fill(bytes.begin() + std::ptrdiff_t(std::min(piece * kPiece, bytes.size())), bytes.end(),
            char(0));
  return bytes;
}

}  // namespace

TEST_F(HostileFiles, PcmFormsWrittenToAPipeOrDamagedKeepTheirTime) {
  // ffmpeg's, to a file or to a pipe (its standard output, as a shell's "> file" takes it).
  const auto made = [this](const QString& name, const QStringList& arguments, bool piped) {
    QProcess ffmpeg;
    QStringList all = QStringList{"-v", "error", "-y", "-i", In("song.wav")} + arguments;
    if (piped) {
      ffmpeg.setStandardOutputFile(In(name));
      all << "pipe:1";
    } else {
      all << In(name);
    }
    ffmpeg.start("ffmpeg", all);
    EXPECT_TRUE(ffmpeg.waitForStarted(kToolBoundMs))
        << "ffmpeg is not installed (scripts/install-deps.sh)";
    EXPECT_TRUE(ffmpeg.waitForFinished(kToolBoundMs) && ffmpeg.exitCode() == 0)
        << name.toStdString();
    return ReadFile(In(name));
  };
  const QStringList pictures = {"-f", "lavfi", "-i", "testsrc=d=2:s=160x120:r=25", "-shortest"};
  const std::vector<char> avi = made("song.avi", {"-c:a", "pcm_s16le"}, false);
  const std::vector<char> voc = made("song.voc", {"-f", "voc"}, false);
  struct Case {
    const char* name;
    std::vector<char> bytes;
    int exit_code;
    const char* reason;  // nullptr: nothing told
    int ms;
  };
  const Case cases[] = {
      {"piped.avi", made("piped.avi", {"-c:a", "pcm_s16le", "-f", "avi"}, true), 0, nullptr, 2000},
      {"piped 8-bit.avi", made("piped 8-bit.avi", {"-c:a", "pcm_u8", "-f", "avi"}, true), 0,
       nullptr, 2000},
      {"piped mjpeg.avi",
       made("piped mjpeg.avi",
            pictures + QStringList{"-map", "1:v", "-map", "0:a", "-c:v", "mjpeg", "-c:a",
                                   "pcm_s16le", "-f", "avi"},
            true),
       0, nullptr, 2000},
      // The platform decoder gives 20 ms more of W64 than its samples hold.
      {"piped.w64", made("piped.w64", {"-f", "w64"}, true), 0, nullptr, 2020},
      {"avi, one piece zeroed.avi", PieceZeroed(avi, 5), 1, kDamagedSomewhere, 2000},
      {"avi, every third piece zeroed.avi", EveryThirdPieceZeroed(avi), 1, kDamagedSomewhere, 2000},
      {"song.voc", voc, 0, nullptr, 2000},
      {"voc, zeros from its fourth piece.voc", ZeroedFrom(voc, 3), 1, kEndsMidStream, 557},
      {"voc, one piece zeroed.voc", PieceZeroed(voc, 5), 1, kDamagedSomewhere, 2000},
      {"voc, every third piece zeroed.voc", EveryThirdPieceZeroed(voc), 1, kDamagedSomewhere, 2000},
  };
  for (const Case& c : cases) {
    Outcome length;
    ASSERT_NO_FATAL_FAILURE(MeasureCase(c.name, c.bytes, c.exit_code, c.reason, length));
    EXPECT_EQ(length.out.filter("AUDIO_LENGTH=").join('\n').toStdString(),
              QString("AUDIO_LENGTH=%1 ms").arg(c.ms).toStdString())
        << c.name;
    if (!c.reason) {
      EXPECT_TRUE(length.out.filter("The file").isEmpty())
          << c.name << ": " << length.out.join('\n').toStdString();
    }
  }
}
