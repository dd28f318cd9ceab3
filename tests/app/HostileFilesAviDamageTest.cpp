// AVI files of compressed sound, alone and beside pictures, damaged in their middle as
// downloads leave them: the platform decoder reads on past each damaged stretch with the music
// after it at its own time, the stretch as silence, the song's length kept, and the loss told.
#include <QProcess>

#include "HostileFilesContainerDamage.h"

using namespace hostilefiles_containers;

namespace {

// GStreamer's avimux: 12 s of JPEG pictures of the size beside the tone, its sound through
// the elements of sound_chain (each followed by "!"), PCM where it is empty.
void MuxBesidePictures(const QString& out, const QString& tone, const QString& size,
                       const QStringList& sound_chain) {
  QProcess gst;
  gst.start("gst-launch-1.0", QStringList{"-q",
                                          "avimux",
                                          "name=m",
                                          "!",
                                          "filesink",
                                          "location=" + out,
                                          "videotestsrc",
                                          "num-buffers=300",
                                          "!",
                                          "video/x-raw," + size + ",framerate=25/1",
                                          "!",
                                          "jpegenc",
                                          "!",
                                          "m.",
                                          "filesrc",
                                          "location=" + tone,
                                          "!",
                                          "wavparse",
                                          "!",
                                          "audioconvert",
                                          "!"} +
                                  sound_chain + QStringList{"m."});
  EXPECT_TRUE(gst.waitForStarted(kToolBoundMs))
      << "gst-launch-1.0 is not installed (scripts/install-deps.sh)";
  EXPECT_TRUE(gst.waitForFinished(kToolBoundMs) && gst.exitCode() == 0) << out.toStdString();
}

}  // namespace

TEST_F(HostileFiles, AviDamagedInItsMiddleKeepsTheTimeOfItsMusic) {
  const QStringList tone = {"-f", "lavfi", "-i", "sine=f=440:d=12", "-ac", "2"};
  const QStringList pictures = {"-f",   "lavfi", "-i",   "testsrc=d=12:s=160x120:r=25",
                                "-map", "1:v",   "-map", "0:a"};
  const auto ffmpeg = [this](const QString& name, const QStringList& arguments) {
    return MadeByFfmpeg(name, arguments);
  };
  ffmpeg("tone.wav", tone);
  // GStreamer's avimux, JPEG pictures beside PCM.
  const auto gst_pictures_pcm = [this](const QString& name) {
    MuxBesidePictures(In(name), In("tone.wav"), "width=160,height=120", {});
    return ReadFile(In(name));
  };
  const struct {
    const char* name;
    std::vector<char> whole;
  } forms[] = {
      // A frame a chunk, counted by the stream header's scale and rate.
      {"mp3.avi", ffmpeg("mp3.avi", tone + QStringList{"-c:a", "libmp3lame", "-b:a", "192k"})},
      {"ac3.avi", ffmpeg("ac3.avi", tone + QStringList{"-c:a", "ac3"})},
      {"mp2.avi", ffmpeg("mp2.avi", tone + QStringList{"-c:a", "mp2"})},
      // Blocks of a constant size, counted by their bytes.
      {"ima.avi", ffmpeg("ima.avi", tone + QStringList{"-c:a", "adpcm_ima_wav"})},
      {"8-bit.avi", ffmpeg("8-bit.avi", tone + QStringList{"-c:a", "pcm_u8"})},
      {"h264 ac3.avi", ffmpeg("h264 ac3.avi", tone + pictures +
                                                  QStringList{"-c:v", "libx264", "-preset",
                                                              "ultrafast", "-c:a", "ac3"})},
      {"gstreamer jpeg pcm.avi", gst_pictures_pcm("gstreamer jpeg pcm.avi")},
  };
  const struct {
    const char* name;
    std::vector<char> (*damage)(std::vector<char>);
  } damages[] = {
      {"one piece zeroed", [](std::vector<char> b) { return PieceZeroed(std::move(b), 5); }},
      {"every third piece zeroed", EveryThirdPieceZeroed},
      // A piece missing, the rest moved up: the index, moved into the end the movie list
      // declares, is no damage there, and no cut.
      {"one piece missing", [](std::vector<char> b) { return Missing(std::move(b), kPiece); }},
  };
  for (const auto& form : forms) {
    ASSERT_FALSE(form.whole.empty()) << form.name;
    for (const auto& damage : damages) {
      const std::string name = std::string(damage.name) + ", " + form.name;
      Outcome length;
      ASSERT_NO_FATAL_FAILURE(
          MeasureCase(name.c_str(), damage.damage(form.whole), 1, kDamagedSomewhere, length));
      const QStringList lengths = length.out.filter("AUDIO_LENGTH=");
      ASSERT_EQ(lengths.size(), 1) << name << ": " << length.out.join('\n').toStdString();
      const double read =
          QString(lengths[0]).remove("AUDIO_LENGTH=").remove(" ms").toDouble() / 1000;
      EXPECT_NEAR(read, 12, 0.2) << name << ": " << length.out.join('\n').toStdString();
    }
  }
}

// Damage whose loss the decoder's length cannot show: written to a pipe, no length is named,
// and bytes gone from the middle leave the chunks chaining short; beside GStreamer's JPEG
// pictures, a piece of the sound is a few frames. Each is told where it stands.
TEST_F(HostileFiles, AviDamageNoLengthShowsIsToldWhereItStands) {
  const auto piped = [this](const QString& name, const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.setStandardOutputFile(In(name));
    ffmpeg.start("ffmpeg",
                 QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=12"} +
                     arguments + QStringList{"-ac", "2", "-f", "avi", "pipe:1"});
    EXPECT_TRUE(ffmpeg.waitForStarted(kToolBoundMs))
        << "ffmpeg is not installed (scripts/install-deps.sh)";
    EXPECT_TRUE(ffmpeg.waitForFinished(kToolBoundMs) && ffmpeg.exitCode() == 0)
        << name.toStdString();
    return ReadFile(In(name));
  };
  MadeByFfmpeg("tone.wav", {"-f", "lavfi", "-i", "sine=f=440:d=12", "-ac", "2"});
  const auto gst_pictures_mp3 = [this](const QString& name) {
    MuxBesidePictures(In(name), In("tone.wav"), "width=320,height=240",
                      {"lamemp3enc", "!", "mpegaudioparse", "!"});
    return ReadFile(In(name));
  };
  const std::vector<char> piped_mp3 = piped("piped mp3.avi", {"-c:a", "libmp3lame"});
  const std::vector<char> piped_u8 = piped("piped 8-bit.avi", {"-c:a", "pcm_u8"});
  const std::vector<char> piped_mjpeg =
      piped("piped mjpeg.avi", {"-f", "lavfi", "-i", "testsrc=d=12:s=160x120:r=25", "-map", "1:v",
                                "-map", "0:a", "-c:v", "mjpeg", "-c:a", "pcm_s16le"});
  const std::vector<char> jpeg_mp3 = gst_pictures_mp3("gstreamer jpeg mp3.avi");
  const struct {
    const char* name;
    std::vector<char> bytes;
    int exit_code;
    const char* reason;    // nullptr: nothing told
    double least_seconds;  // of the music read
  } cases[] = {
      {"piped mp3.avi", piped_mp3, 0, nullptr, 11.9},
      {"piped mp3, one piece missing.avi", Missing(piped_mp3, kPiece), 1, kSomeMissing, 10.8},
      {"piped 8-bit, one piece missing.avi", Missing(piped_u8, kPiece), 1, kSomeMissing, 11.5},
      {"piped mjpeg, one piece missing.avi", Missing(piped_mjpeg, kPiece), 1, kSomeMissing, 11.8},
      {"gstreamer jpeg mp3.avi", jpeg_mp3, 0, nullptr, 11.9},
      {"gstreamer jpeg mp3, one piece zeroed.avi", PieceZeroed(jpeg_mp3, 5), 1, kSomeMissing, 11.8},
      {"gstreamer jpeg mp3, one piece missing.avi", Missing(jpeg_mp3, kPiece), 1, kSomeMissing,
       11.8},
  };
  for (const auto& c : cases) {
    Outcome length;
    ASSERT_NO_FATAL_FAILURE(MeasureCase(c.name, c.bytes, c.exit_code, c.reason, length));
    const QStringList lengths = length.out.filter("AUDIO_LENGTH=");
    ASSERT_EQ(lengths.size(), 1) << c.name << ": " << length.out.join('\n').toStdString();
    const double read = QString(lengths[0]).remove("AUDIO_LENGTH=").remove(" ms").toDouble() / 1000;
    EXPECT_GE(read, c.least_seconds) << c.name;
    EXPECT_LE(read, 12.1) << c.name;
    if (!c.reason) {
      EXPECT_TRUE(length.out.filter("The file").isEmpty())
          << c.name << ": " << length.out.join('\n').toStdString();
    }
  }
}
