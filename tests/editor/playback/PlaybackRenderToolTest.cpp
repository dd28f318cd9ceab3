// The playback_render developer tool: a song processed as the program does, rendered slowed
// to a WAV file, and clear refusals of bad arguments.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/TestPaths.h"
#include "common/TimeScale.h"
#include "common/WavBytes.h"

namespace {

// Runs the built playback_render executable as a child process and judges it from outside: by its
// exit code, its standard error and the WAV file it leaves. Both tests skip when the executable is
// absent, write a mono 16-bit song into a temporary directory of their own and go through RunTool.
// The song is closed before the run because the child opens it by path and must find every byte
// written.
QString Tool() { return testpaths::BinaryDir() + "/bin/playback_render"; }

using testfiles::MonoWav16;

// Gives -1 for a crash, so that a crash can pass neither for success (0) nor for a refusal (1).
// The wait is checked with EXPECT because ASSERT returns no value and would not compile in a
// function returning int.
int RunTool(const QStringList& arguments, QString* error_text) {
  QProcess process;
  process.start(Tool(), arguments);
  EXPECT_TRUE(process.waitForFinished(testtime::Ms(120000)));
  *error_text = QString::fromLocal8Bit(process.readAllStandardError());
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace

TEST(PlaybackRenderTool, RendersASlowedRangeOfASongToAWavFile) {
  if (!QFile::exists(Tool())) GTEST_SKIP() << "tool not built";
  QTemporaryDir dir;
  std::vector<int16_t> tone(3 * 44100);
  for (size_t k = 0; k < tone.size(); ++k)
    tone[k] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440.0 * k / 44100.0));
  QFile song(dir.filePath("tone.wav"));
  ASSERT_TRUE(song.open(QIODevice::WriteOnly));
  song.write(MonoWav16(44100, tone));
  song.close();

  QString error;
  ASSERT_EQ(RunTool({dir.filePath("tone.wav"), dir.filePath("out.wav"), "--start", "0.5", "--stop", "2.5",
                     "--rate", "0.5", "--no-notes"},
                    &error),
            0)
      << error.toStdString();
  QFile out(dir.filePath("out.wav"));
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  const QByteArray bytes = out.readAll();
  // The fields below are read at fixed offsets up to byte 43, so a shorter file must end the test
  // here.
  ASSERT_GT(bytes.size(), 44);
  const char* p = bytes.constData();
  EXPECT_EQ(QByteArray(p, 4), "RIFF");
  EXPECT_EQ(QByteArray(p + 8, 8), "WAVEfmt ");
  EXPECT_EQ(qFromLittleEndian<quint16>(p + 22), 1);       // channels, as the song has
  EXPECT_EQ(qFromLittleEndian<quint32>(p + 24), 44100u);  // the song's rate
  EXPECT_EQ(qFromLittleEndian<quint16>(p + 34), 16);
  // Offset 40 holds the data length only when the data chunk directly follows a 16-byte format
  // chunk. Four seconds of mono are 176400 frames, or 352800 bytes; the tolerance of two blocks is
  // 4096 frames, about 0.09 s.
  const quint32 data_bytes = qFromLittleEndian<quint32>(p + 40);
  EXPECT_EQ(static_cast<int>(data_bytes) + 44, bytes.size());
  // Two seconds of song at half speed last four seconds, in whole blocks.
  EXPECT_NEAR(data_bytes / 2 / 44100.0, 4.0, 2 * 2048 / 44100.0);
}

TEST(PlaybackRenderTool, RefusesBadArgumentsWithAMessage) {
  if (!QFile::exists(Tool())) GTEST_SKIP() << "tool not built";
  QTemporaryDir dir;
  QFile song(dir.filePath("tone.wav"));
  ASSERT_TRUE(song.open(QIODevice::WriteOnly));
  song.write(MonoWav16(44100, std::vector<int16_t>(44100, 100)));
  song.close();
  struct Case {
    QStringList arguments;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{dir.filePath("tone.wav")}, "expected an input and an output"},
      {{dir.filePath("tone.wav"), dir.filePath("o.wav"), "--rate", "2"}, "--rate takes a speed"},
      {{dir.filePath("tone.wav"), dir.filePath("o.wav"), "--rate", "fast"}, "--rate takes a speed"},
      {{dir.filePath("missing.wav"), dir.filePath("o.wav")}, "no such file"},
      {{dir.filePath("tone.wav"), dir.filePath("o.wav"), "--start", "-1"}, "--start takes a time"},
      {{dir.filePath("tone.wav"), dir.filePath("o.wav"), "--start", "0.5", "--stop", "0.5"}, "too short"},
      // The song lasts one second: a range past its end would play nothing.
      {{dir.filePath("tone.wav"), dir.filePath("o.wav"), "--start", "30", "--stop", "40"}, "outside the song"},
      {{dir.filePath("tone.wav"), dir.filePath("o.wav"), "--start", "0.5", "--stop", "40"}, "outside the song"},
      {{dir.filePath("tone.wav"), dir.filePath("o.wav"), "--start", "3"}, "outside the song"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    QString error;
    EXPECT_EQ(RunTool(c.arguments, &error), 1);
    EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
  }
  // One check after the loop covers the whole table, since each row that names an output names
  // this same file.
  EXPECT_FALSE(QFile::exists(dir.filePath("o.wav")));
}
