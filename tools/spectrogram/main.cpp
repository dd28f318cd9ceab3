// spectrogram_dump: writes the main spectrogram of an audio file exactly as the program
// computes it for note detection: the file is decoded, resampled to 44100 Hz and mixed to
// mono by the pipeline's own audio step, then the spectrogram step runs on that job (preview,
// Q-map, then 352 bins at 4 per key, 0.01 s frames, linear magnitude). Training thus reads
// the same input the network sees at run time.
//
// Output file, little-endian, a 48-byte header then the matrix:
//   offset  0  char[4]  magic "PXSG"
//   offset  4  uint32   format version, 1
//   offset  8  uint32   bin_count (352)
//   offset 12  uint32   frame_count
//   offset 16  float64  time_step in seconds (0.01)
//   offset 24  float64  start_time in seconds of frame 0 (0)
//   offset 32  float64  bins_per_key (4)
//   offset 40  float64  frequency in Hz of bin 0 (bin 2 is A0, bin 350 is C8)
//   offset 48  float32  magnitudes [bin][frame], bin_count rows of frame_count values
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/spectrogram/AutoFocusSpectrogram.h"
#include "model/job/TranscriptionJob.h"
#include "tools/common/ToolJob.h"

namespace {

constexpr char kHelp[] =
    "Writes the main spectrogram of an audio file (decoded, resampled to 44100 Hz and mixed\n"
    "to mono as the program does) as a 48-byte little-endian header and float32 magnitudes\n"
    "[bin][frame]:\n"
    "  0 char[4] \"PXSG\"   4 uint32 version (1)   8 uint32 bin_count   12 uint32 frame_count\n"
    "  16 float64 time_step (s)   24 float64 start_time (s)   32 float64 bins_per_key\n"
    "  40 float64 frequency of bin 0 (Hz)   48 float32 data, bin_count x frame_count";

constexpr int kHeaderBytes = 48;

template <typename T>
void Put(QByteArray& bytes, int offset, T value) {
  qToLittleEndian(value, bytes.data() + offset);
}

QByteArray Header(const Spectrogram& s) {
  QByteArray header(kHeaderBytes, '\0');
  std::memcpy(header.data(), "PXSG", 4);
  Put<quint32>(header, 4, 1);
  Put<quint32>(header, 8, static_cast<quint32>(s.bin_count));
  Put<quint32>(header, 12, static_cast<quint32>(s.frame_count));
  Put<double>(header, 16, s.time_step);
  Put<double>(header, 24, s.start_time);
  Put<double>(header, 32, s.bins_per_key);
  Put<double>(header, 40, s.frequencies.front());
  return header;
}

bool Write(const QString& path, const Spectrogram& s, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = file.errorString();
    return false;
  }
  file.write(Header(s));
  std::vector<float> row;
  for (const std::vector<float>& values : s.data) {
    row.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) qToLittleEndian(values[i], &row[i]);
    file.write(reinterpret_cast<const char*>(row.data()),
               static_cast<qint64>(row.size() * sizeof(float)));
  }
  if (!file.commit()) {
    *error = file.errorString();
    return false;
  }
  return true;
}

int Fail(const QString& text) {
  std::fprintf(stderr, "spectrogram_dump: %s\n", text.toLocal8Bit().constData());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(kHelp);
  ToolArguments arguments;
  QString error;
  if (!ParseToolArguments(app, parser, 8, true, &arguments, &error)) return Fail(error);

  // Nothing but the spectrogram is wanted; any message means it is incomplete.
  ToolJob input;
  if (!input.Decode(arguments.input, arguments.threads, &error)) return Fail(error);
  const std::shared_ptr<TranscriptionJob>& job = input.job;
  auto report = [&input](const std::string& text, bool) { input.Report(text); };

  AutoFocusSpectrogram step;
  QObject::connect(&step, &AutoFocusSpectrogram::Message, &step, report, Qt::DirectConnection);
  step.Run(job);
  if (job->cancelled || !input.failure.empty()) {
    return Fail("the spectrogram is incomplete: " + QString::fromStdString(input.failure));
  }
  const Spectrogram& main_spectrogram = job->spectrogram;

  if (!Write(arguments.output, main_spectrogram, &error))
    return Fail("cannot write " + arguments.output + ": " + error);
  return 0;
}
