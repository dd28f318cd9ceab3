/*
 * Turns a spectrogram into CSV text through a sink that gathers values in a block and hands full
 * blocks to a device. The in-memory variant runs the same writer over a buffer, so both give the
 * same bytes. Choosing the file's name is separate and looks only at the path.
 */
#include "app/outputs/SpectrogramCsv.h"

#include <QBuffer>
#include <QString>

#include "model/job/Spectrogram.h"
#include "model/util/OutputFile.h"
#include "model/util/PathText.h"

namespace {

// Gathers lines into blocks of about a megabyte so the device sees few large writes.
class CsvSink {
 public:
  // The spare 4096 bytes hold the value that crosses the limit, so the first block fills without
  // growing.
  explicit CsvSink(QIODevice& device) : device_(device) { block_.reserve(kBlockBytes + 4096); }

  void Value(double value, bool last) {
    block_ += QByteArray::number(value, 'g', 6);
    block_ += last ? '\n' : ',';
    if (block_.size() >= kBlockBytes) Flush();
  }

  // One failed or short write keeps ok_ false for good, so the last call answers for every block.
  bool Flush() {
    if (!block_.isEmpty() && device_.write(block_) != block_.size()) ok_ = false;
    block_.clear();
    return ok_;
  }

 private:
  static constexpr int kBlockBytes = 1 << 20;
  QIODevice& device_;
  QByteArray block_;
  bool ok_ = true;
};

}  // namespace

bool WriteSpectrogramCsvTo(const Spectrogram& spectrogram, QIODevice& device) {
  const int bins = spectrogram.bin_count;
  const int frames = spectrogram.frame_count;
  CsvSink sink(device);
  for (int b = 0; b < bins; ++b) sink.Value(spectrogram.frequencies[b], b == bins - 1);
  for (int f = 0; f < frames; ++f) sink.Value(spectrogram.times[f], f == frames - 1);
  // The data is indexed bin first but written frame first: with 3 bins, line one holds data[0][0],
  // data[1][0], data[2][0].
  for (int f = 0; f < frames; ++f) {
    for (int b = 0; b < bins; ++b) {
      sink.Value(static_cast<double>(spectrogram.data[b][f]), b == bins - 1);
    }
  }
  return sink.Flush();
}

QByteArray SpectrogramCsvBytes(const Spectrogram& spectrogram) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  WriteSpectrogramCsvTo(spectrogram, buffer);
  return bytes;
}

QString SpectrogramCsvPath(const QString& given) {
  if (given.isEmpty() || given.toLower().endsWith(QLatin1String(".csv"))) return given;
  if (OutputKindOf(given) == OutputKind::kStream) return given;
  // Refused as a folder's name rather than made "newdir/.csv".
  if (NamesAFolder(given)) return given;
  return given + QStringLiteral(".csv");
}
