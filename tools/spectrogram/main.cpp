// spectrogram_dump: writes the main spectrogram of an audio file exactly as the program
// computes it for note detection (preview, Q-map, then 352 bins at 4 per key, 0.01 s frames,
// linear magnitude), so that training reads the same input the network sees at run time.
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

#include "engine/AudioClip.h"
#include "engine/AutoFocusSpectrogram.h"

namespace {

constexpr char kHelp[] =
    "Writes the main spectrogram of an audio file (decoded by the program's own decoders,\n"
    "44100 Hz) as a 48-byte little-endian header and float32 magnitudes [bin][frame]:\n"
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
  parser.addHelpOption();
  QCommandLineOption threads_option({"t", "threads"}, "Worker threads (default 8).", "count",
                                    "8");
  parser.addOption(threads_option);
  parser.addPositionalArgument("input", "Audio file (wav, flac, ogg, opus, mp3, ...).");
  parser.addPositionalArgument("output", "File to write.");
  parser.process(app);
  const QStringList arguments = parser.positionalArguments();
  if (arguments.size() != 2) return Fail("expected an input and an output path (see --help)");
  bool ok = false;
  const int threads = parser.value(threads_option).toInt(&ok);
  if (!ok || threads < 1 || threads > 256) return Fail("--threads takes a count from 1 to 256");

  AudioClip clip;
  if (!clip.LoadFile(arguments[0].toStdString()) || clip.frame_count <= 0)
    return Fail("cannot decode " + arguments[0]);
  if (clip.sample_rate != 44100)
    return Fail(QString("%1 is at %2 Hz; resample it to 44100 Hz first")
                    .arg(arguments[0])
                    .arg(clip.sample_rate));

  // The program's mono signal: the mean of the channels at 16-bit scale.
  std::vector<float> mono(static_cast<size_t>(clip.frame_count));
  for (size_t i = 0; i < mono.size(); ++i) {
    float sum = 0.0f;
    for (int c = 0; c < clip.channel_count; ++c) sum += clip.samples[i * clip.channel_count + c];
    mono[i] = sum / clip.channel_count;
  }
  const double duration = static_cast<double>(clip.frame_count) / clip.sample_rate;

  Spectrogram preview, q_map, main_spectrogram;
  AutoFocusSpectrogram step;
  bool out_of_memory = false;
  QObject::connect(
      &step, &AutoFocusSpectrogram::Message, &step,
      [&](std::string text, bool) {
        std::fprintf(stderr, "spectrogram_dump: %s\n", text.c_str());
        out_of_memory = true;
      },
      Qt::DirectConnection);
  step.RunOnSignal({mono.data(), mono.size(), static_cast<double>(clip.sample_rate)}, 0.0,
                   duration, threads, preview, q_map, main_spectrogram);
  if (out_of_memory || step.IsCancelled()) return Fail("the spectrogram is incomplete");

  QString error;
  if (!Write(arguments[1], main_spectrogram, &error))
    return Fail("cannot write " + arguments[1] + ": " + error);
  return 0;
}
