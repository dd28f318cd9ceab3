// The developer tools whose standard output is their data (`beat_dump song.wav > beats.txt`):
// the line naming the decoder in use goes to standard error, so the data starts at once.
#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/TestPaths.h"
#include "common/TimeScale.h"
#include "common/WavBytes.h"

namespace {

struct Case {
  const char* name;
  QString tool;
  QStringList args;    // "{dir}" stands for the test's folder
  QString first_line;  // what standard output starts with
  QString notice;      // the line standard error holds
};

}  // namespace

TEST(DataToolOutput, TheDecoderNoticeGoesToStandardErrorAndTheDataStartsAtOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Three seconds of a plucked A4 every half second, and a file no decoder of ours reads.
  std::vector<int16_t> samples(3 * 44100);
  for (size_t k = 0; k < samples.size(); ++k) {
    const double t = double(k % 22050) / 44100.0;
    samples[k] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440.0 * t) * std::exp(-8 * t));
  }
  QFile wav(dir.filePath("song.wav"));
  ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
  wav.write(testfiles::MonoWav16(44100, samples));
  wav.close();
  QFile text(dir.filePath("notes.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not audio at all\n");
  text.close();

  const Case cases[] = {
      {"decodeaudio, our decoder",
       "decodeaudio",
       {"{dir}/song.wav"},
       "rate=44100 channels=1 ",
       "Using internal audio decoder"},
      {"decodeaudio, length",
       "decodeaudio",
       {"{dir}/song.wav", "--length"},
       "AUDIO_LENGTH=3000 ms",
       "Using internal audio decoder"},
      {"decodeaudio, platform decoder",
       "decodeaudio",
       {"{dir}/notes.txt"},
       "message: This audio format is not supported.",
       "Using OS audio libs"},
      {"beat_dump, beats",
       "beat_dump",
       {"-t", "2", "{dir}/song.wav"},
       "# time signature ",
       "Using internal audio decoder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList args;
    for (const QString& a : c.args) args << QString(a).replace("{dir}", dir.path());
    QProcess tool;
    tool.start(testpaths::BinaryDir() + "/bin/" + c.tool, args);
    ASSERT_TRUE(tool.waitForStarted()) << "the tool is not built";
    ASSERT_TRUE(tool.waitForFinished(testtime::Ms(120000)));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QStringList err = QString::fromUtf8(tool.readAllStandardError()).split('\n');
    EXPECT_TRUE(out.startsWith(c.first_line)) << out.left(300).toStdString();
    EXPECT_FALSE(out.contains("Using ")) << out.left(300).toStdString();
    EXPECT_TRUE(err.contains(c.notice)) << err.join('\n').toStdString();
  }
}
