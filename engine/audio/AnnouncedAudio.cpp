#include "engine/audio/AnnouncedAudio.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/AnnouncedReaders.h"
#include "engine/decodekit/DecoderTable.h"
#include "engine/audiodata/Mp3Frames.h"
#include "engine/decodekit/Rf64Sizes.h"
#include "engine/decodekit/UnwrittenSizes.h"

namespace announced {

namespace {

constexpr int kChunkHeader = 8;
constexpr int kCommonSize = 18;  // channels, frames, sample size, 80-bit rate
constexpr int kWavFormatSize = 16;
constexpr int kWavExtensibleSize = 40;
constexpr int kMaxChunksLooked = 64;
constexpr int kMaxFormsJoined = 1024;
constexpr std::uint64_t kWavExtensible = 0xFFFE;

// An 80-bit IEEE 754 extended value: sign, 15-bit exponent, 64-bit mantissa.
double Extended(const char* bytes) {
  const std::uint64_t sign_exponent = BigEndian(bytes, 2);
  const std::uint64_t mantissa = BigEndian(bytes + 2, 8);
  const int exponent = int(sign_exponent & 0x7FFF);
  if (exponent == 0x7FFF) return NAN;
  const double value = std::ldexp(double(mantissa), exponent - 16383 - 63);
  return (sign_exponent & 0x8000) ? -value : value;
}

// The bytes from offset on: the head's own when it holds them, else read from the file.
QByteArray HeadFrom(QFile& file, const QByteArray& head, qint64 offset) {
  if (offset == 0) return head;
  if (!file.seek(offset)) return {};
  return file.read(kHeadBytes);
}

// The form at form: its common chunk's announcement.
AnnouncedAudio AiffForm(QFile& file, qint64 form) {
  AnnouncedAudio announced;
  // The common chunk may follow others; a few dozen are looked at, never the whole file.
  qint64 at = form + 12;
  for (int chunk = 0; chunk < kMaxChunksLooked; ++chunk) {
    if (!file.seek(at)) return announced;
    const QByteArray header = file.read(kChunkHeader);
    if (header.size() < kChunkHeader) return announced;
    const qint64 size = qint64(BigEndian(header.constData() + 4, 4));
    if (header.startsWith("COMM")) {
      const QByteArray common = file.read(kCommonSize);
      if (size < kCommonSize || common.size() < kCommonSize) return announced;
      announced.channels = std::int64_t(BigEndian(common.constData(), 2));
      const std::uint64_t frames = BigEndian(common.constData() + 2, 4);
      const std::uint64_t sample_bytes = (BigEndian(common.constData() + 6, 2) + 7) / 8;
      announced.length_unwritten =
          decodekit::AiffFramesUnwritten(frames, std::uint64_t(announced.channels) * sample_bytes,
                                         std::uint64_t(file.size() - form));
      if (!announced.length_unwritten) announced.frames = std::int64_t(frames);
      announced.sample_rate = Extended(common.constData() + 8);
      announced.known = true;
      return announced;
    }
    at += kChunkHeader + size + (size & 1);  // chunks are padded to an even length
  }
  return announced;
}

}  // namespace

std::uint64_t LittleEndian(const char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | std::uint8_t(bytes[i]);
  return value;
}

std::uint64_t BigEndian(const char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | std::uint8_t(bytes[i]);
  return value;
}

AnnouncedAudio Aiff(QFile& file) {
  AnnouncedAudio announced = AiffForm(file, 0);
  if (!announced.known || announced.length_unwritten) return announced;
  // Forms joined after it, each where the one before ends, its pad byte there or not.
  qint64 form = 0;
  for (int joined = 0; joined < kMaxFormsJoined; ++joined) {
    if (!file.seek(form + 4)) break;
    const QByteArray size = file.read(4);
    if (size.size() < 4) break;
    const qint64 end = form + kChunkHeader + qint64(BigEndian(size.constData(), 4));
    form = -1;
    for (const qint64 at : {end + (end & 1), end + 1 - (end & 1)}) {
      if (!file.seek(at)) continue;
      const QByteArray header = file.read(12);
      if (header.size() == 12 && header.startsWith("FORM") &&
          (header.mid(8, 4) == "AIFF" || header.mid(8, 4) == "AIFC")) {
        form = at;
        break;
      }
    }
    if (form < 0 || !file.seek(form + 4)) break;
    const QByteArray next_size = file.read(4);
    if (next_size.size() < 4) break;
    const AnnouncedAudio next = AiffForm(file, form);
    JoinedForm joined_form;
    joined_form.at = form;
    joined_form.end =
        std::min(file.size(), form + kChunkHeader + qint64(BigEndian(next_size.constData(), 4)));
    if (next.known && !next.length_unwritten) joined_form.seconds = AnnouncedSeconds(next);
    joined_form.same_format = next.known && next.channels == announced.channels &&
                              next.sample_rate == announced.sample_rate;
    announced.joined.push_back(joined_form);
  }
  return announced;
}

AnnouncedAudio Wav(QFile& file, bool rf64) {
  AnnouncedAudio announced;
  std::uint64_t block_align = 0;
  bool block_is_frame = false;
  std::int64_t data_bytes = -1;
  std::int64_t fact_frames = -1;  // the frame count a compressed encoding's fact chunk gives
  bool data_in_ds64 = false;
  decodekit::Ds64Sizes ds64;
  bool have_ds64 = false;
  qint64 data_at = 0;
  qint64 at = 12;
  for (int chunk = 0; chunk < kMaxChunksLooked && (block_align == 0 || data_bytes < 0); ++chunk) {
    if (!file.seek(at)) break;
    const QByteArray header = file.read(kChunkHeader);
    if (header.size() < kChunkHeader) break;
    qint64 size = qint64(LittleEndian(header.constData() + 4, 4));
    if (rf64 && header.startsWith("ds64") && !have_ds64) {
      const QByteArray body = file.read(std::min<qint64>(size, qint64(decodekit::kDs64Bytes)));
      if (body.size() < qint64(decodekit::kDs64Bytes)) return announced;
      ds64 = decodekit::ReadDs64(reinterpret_cast<const std::uint8_t*>(body.constData()),
                                 std::size_t(body.size()));
      have_ds64 = true;
    } else if (header.startsWith("fmt ") && block_align == 0) {
      const QByteArray format = file.read(std::min<qint64>(size, kWavExtensibleSize));
      if (size < kWavFormatSize || format.size() < kWavFormatSize) return announced;
      announced.channels = std::int64_t(LittleEndian(format.constData() + 2, 2));
      announced.sample_rate = double(LittleEndian(format.constData() + 4, 4));
      block_align = LittleEndian(format.constData() + 12, 2);
      std::uint64_t encoding = LittleEndian(format.constData(), 2);
      if (encoding == kWavExtensible && format.size() >= kWavExtensibleSize)
        encoding = LittleEndian(format.constData() + 24, 2);
      // PCM, float, A-law and u-law hold one frame a block.
      block_is_frame = encoding == 1 || encoding == 3 || encoding == 6 || encoding == 7;
      announced.known = true;
    } else if (header.startsWith("fact") && size >= 4) {
      const QByteArray count = file.read(4);
      if (count.size() == 4) fact_frames = std::int64_t(LittleEndian(count.constData(), 4));
      if (have_ds64 && fact_frames == qint64(decodekit::kSizeInDs64))
        fact_frames = std::int64_t(std::min<std::uint64_t>(ds64.frames, INT64_MAX));
    } else if (header.startsWith("data") && data_bytes < 0) {
      data_in_ds64 = have_ds64 && size == qint64(decodekit::kSizeInDs64);
      if (data_in_ds64) size = qint64(std::min<std::uint64_t>(ds64.data, INT64_MAX / 2));
      data_bytes = size;
      data_at = at + kChunkHeader;
    }
    at += kChunkHeader + size + (size & 1);
  }
  if (block_align == 0 || data_bytes < 0) return announced;
  const qint64 present = std::max<qint64>(0, file.size() - data_at);
  announced.length_unwritten =
      data_in_ds64 ? decodekit::Ds64SizeUnwritten(std::uint64_t(data_bytes))
                   : decodekit::WavSizeUnwritten(std::uint64_t(data_bytes), block_align,
                                                 std::uint64_t(present));
  if (announced.length_unwritten) return announced;  // and so is any fact chunk's count
  // Compressed encodings hold many frames a block: their fact chunk counts the frames.
  if (block_is_frame)
    announced.frames = data_bytes / std::int64_t(block_align);
  else if (fact_frames > 0)
    announced.frames = fact_frames;
  return announced;
}

}  // namespace announced

namespace {

// A file's bytes from offset on, as a file of their own to the readers, which seek from its
// start and measure its size.
class FileFrom : public QFile {
 public:
  FileFrom(const QString& path, qint64 offset) : QFile(path), offset_(offset) {}
  bool seek(qint64 pos) override { return pos >= 0 && QFile::seek(pos + offset_); }
  qint64 pos() const override { return QFile::pos() - offset_; }
  qint64 size() const override { return std::max<qint64>(0, QFile::size() - offset_); }

 private:
  qint64 offset_;
};

// ogg_flac: FLAC in Ogg is read too (a whole file of it tells its length in its decode).
AnnouncedAudio ReadAnnounced(FileFrom& file, const QString& name, bool ogg_flac) {
  using namespace announced;
  if (!file.seek(0)) return {};
  const QByteArray head = file.read(kHeadBytes);
  if (head.size() >= 12 && head.startsWith("FORM") && (head.mid(8, 4) == "AIFF" || head.mid(8, 4) == "AIFC"))
    return Aiff(file);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(head.constData());
  const std::string codec =
      decodekit::DecoderTable().CodecFor(name.toStdString(), bytes, std::size_t(head.size()));
  if (codec == "wav" || codec == "wave") {
    const bool rf64 = head.size() >= 4 && decodekit::IsRf64Form(bytes);
    return head.startsWith("RIFF") || rf64 ? Wav(file, rf64) : AnnouncedAudio();
  }
  if (codec == "wv") return WavPack(head);
  if (codec == "mpc" || codec == "mpp") return Musepack(head);
  if (codec == "ogg" || codec == "opus" || (ogg_flac && codec == "oga")) return Ogg(head, file);
  const qint64 tag = qint64(decodekit::Id3v2Length(bytes, std::size_t(head.size())));
  if (codec == "flac") return Flac(HeadFrom(file, head, tag), file, tag);
  if (codec == "mp3") return Mp3(file);
  return {};
}

}  // namespace

AnnouncedAudio ReadAnnouncedAudio(const QString& path) {
  FileFrom file(path, 0);
  // Only a regular file is read: opening a named pipe would wait for a writer.
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return {};
  return ReadAnnounced(file, path, false);
}

AnnouncedAudio ReadAnnouncedAudioAt(const QString& path, qint64 offset) {
  FileFrom file(path, offset);
  if (offset < 0 || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return {};
  // Told by content: bare MPEG frames, which no signature opens, by the name's rule.
  return ReadAnnounced(file, QStringLiteral("joined.mp3"), true);
}

double AnnouncedSeconds(const AnnouncedAudio& announced) {
  if (announced.frames < 0 || !(announced.sample_rate > 0) || !std::isfinite(announced.sample_rate))
    return -1;
  return double(announced.frames) / announced.sample_rate;
}
