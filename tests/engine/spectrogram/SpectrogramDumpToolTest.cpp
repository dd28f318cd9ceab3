// The developer tool that hands the main spectrogram to training: its file layout and its
// answers to bad input.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/TestPaths.h"
#include "common/TimeScale.h"
#include "common/WavBytes.h"

namespace {

// The tests run the built program as a separate process on WAV files written to a temporary
// folder, then check its exit code, its error text and the bytes of the file it writes. WriteWav
// prepares the input, RunTool runs the program and collects standard error, and each test decodes
// the output at fixed little-endian offsets. A 48-byte header comes first, followed by the matrix
// as 4-byte floats. Both tests are skipped if the program is not there.
QString Tool() { return testpaths::BinaryDir() + "/bin/spectrogram_dump"; }

// A 16-bit PCM WAV file of one channel.
void WriteWav(const QString& path, int rate, const std::vector<int16_t>& samples) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(testfiles::MonoWav16(rate, samples));
}

// Waits for the process to end before reading, so error_text holds the complete output; it is
// overwritten on each call. The time limit is scaled by testtime.
int RunTool(const QStringList& arguments, QString* error_text) {
  QProcess process;
  process.start(Tool(), arguments);
  EXPECT_TRUE(process.waitForFinished(testtime::Ms(60000)));
  *error_text = QString::fromLocal8Bit(process.readAllStandardError());
  return process.exitCode();
}

}  // namespace

TEST(SpectrogramDumpTool, WritesHeaderAndMatrix) {
  if (!QFile::exists(Tool())) GTEST_SKIP() << "tool not built";
  QTemporaryDir dir;
  std::vector<int16_t> tone(44100 / 2);
  for (size_t k = 0; k < tone.size(); ++k)
    tone[k] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440.0 * k / 44100.0));
  // The file is closed when WriteWav returns, so the tool finds it complete.
  WriteWav(dir.filePath("a4.wav"), 44100, tone);
  QString error;
  ASSERT_EQ(RunTool({"-t", "2", dir.filePath("a4.wav"), dir.filePath("a4.bin")}, &error), 0)
      << error.toStdString();

  QFile file(dir.filePath("a4.bin"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // Guards the fixed-offset reads below, which would run past the end of a shorter file.
  ASSERT_GE(bytes.size(), 48);
  const char* p = bytes.constData();
  EXPECT_EQ(QByteArray(p, 4), "PXSG");
  EXPECT_EQ(qFromLittleEndian<quint32>(p + 4), 1u);
  const quint32 bins = qFromLittleEndian<quint32>(p + 8);
  const quint32 frames = qFromLittleEndian<quint32>(p + 12);
  EXPECT_EQ(bins, 352u);
  EXPECT_EQ(frames, 50u);
  EXPECT_EQ(qFromLittleEndian<double>(p + 16), 0.01);
  EXPECT_EQ(qFromLittleEndian<double>(p + 24), 0.0);
  EXPECT_EQ(qFromLittleEndian<double>(p + 32), 4.0);
  // Offset 40 holds the frequency of bin 0. At 4 bins per key an octave has 48 bins, and key 0
  // (27.5 Hz) sits on bin 2, so bin 0 is about 26.72 Hz.
  EXPECT_NEAR(qFromLittleEndian<double>(p + 40) * std::pow(2.0, 2.0 / 48), 27.5, 1e-6);
  // 48 + 352 * 50 * 4 = 70448 bytes, with nothing after the matrix.
  ASSERT_EQ(bytes.size(), static_cast<int>(48 + bins * frames * 4));
  // Frame 25 of A4 (bin 194) is the loudest cell of its column.
  auto cell = [&](quint32 bin, quint32 frame) {
    // All frames of one bin are stored together: cell (194, 25) starts at byte 48 + (194 * 50 +
    // 25) * 4 = 38948.
    return qFromLittleEndian<float>(p + 48 + (bin * frames + frame) * 4);
  };
  for (quint32 b = 0; b < bins; ++b) {
    if (b != 194) {
      ASSERT_LT(cell(b, 25), cell(194, 25)) << b;
    }
  }
}

TEST(SpectrogramDumpTool, RefusesBadInputAndResamplesOtherRates) {
  if (!QFile::exists(Tool())) GTEST_SKIP() << "tool not built";
  QTemporaryDir dir;
  WriteWav(dir.filePath("low.wav"), 22050, std::vector<int16_t>(2205, 100));
  QFile junk(dir.filePath("junk.wav"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("RIFF nonsense");
  // Closed before the tool runs, so that the bytes are on disk rather than still in the buffer.
  junk.close();
  struct Case {
    QStringList arguments;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{dir.filePath("missing.wav"), dir.filePath("out.bin")}, "cannot decode"},
      {{dir.filePath("junk.wav"), dir.filePath("out.bin")}, "cannot decode"},
      {{"-t", "0", dir.filePath("low.wav"), dir.filePath("out.bin")}, "--threads"},
      {{dir.filePath("low.wav")}, "expected an input and an output"},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_NE(RunTool(c.arguments, &error), 0) << c.message;
    EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
  }
  // Checked after all the cases, so it shows that none of the refused runs left an output file
  // behind.
  EXPECT_FALSE(QFile::exists(dir.filePath("out.bin")));

  // Other rates are resampled as the program does: 0.1 s gives 10 frames.
  QString error;
  ASSERT_EQ(RunTool({dir.filePath("low.wav"), dir.filePath("low.bin")}, &error), 0)
      << error.toStdString();
  QFile low(dir.filePath("low.bin"));
  ASSERT_TRUE(low.open(QIODevice::ReadOnly));
  const QByteArray bytes = low.readAll();
  // 2205 samples at 22050 Hz last 0.1 s, which is 10 frames of 0.01 s. Read as 44100 Hz, they
  // would last only half as long.
  ASSERT_EQ(bytes.size(), 48 + 352 * 10 * 4);
  EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 12), 10u);
}
