// The announcement of an MP3 file: the frame count of its first frame (Xing, Info or VBRI),
// or else its frames counted by their headers alone. A length worked out from the size and
// the first frames' bit rate is no announcement: an encoder that spends little on a quiet
// opening would make a recording of an hour look like one of three.
#include <algorithm>

#include "engine/audio/AnnouncedReaders.h"

namespace announced {

namespace {

// One MPEG audio frame header, as far as its length and its samples go.
struct MpegFrame {
  bool valid = false;
  bool mpeg1 = false;
  bool mono = false;
  int layer = 0;    // 1, 2 or 3
  int rate = 0;
  int samples = 0;  // per frame
  int bytes = 0;    // the whole frame
};

MpegFrame ParseMpegFrame(const unsigned char* p) {
  MpegFrame f;
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return f;
  const int version = (p[1] >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
  const int layer_bits = (p[1] >> 1) & 3;
  const int bitrate_index = p[2] >> 4;
  const int rate_index = (p[2] >> 2) & 3;
  if (version == 1 || layer_bits == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3)
    return f;
  static const int kKbps[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1, layer 1
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1, layer 2
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1, layer 3
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2, layer 1
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2, layers 2, 3
  };
  static const int kRates[3] = {44100, 48000, 32000};
  f.mpeg1 = version == 3;
  f.layer = 4 - layer_bits;
  f.mono = (p[3] >> 6) == 3;
  const int kbps = kKbps[f.mpeg1 ? f.layer - 1 : (f.layer == 1 ? 3 : 4)][bitrate_index];
  f.rate = kRates[rate_index] >> (f.mpeg1 ? 0 : version == 2 ? 1 : 2);
  const int padding = (p[2] >> 1) & 1;
  if (f.layer == 1) {
    f.samples = 384;
    f.bytes = (12 * kbps * 1000 / f.rate + padding) * 4;
  } else {
    f.samples = (f.layer == 3 && !f.mpeg1) ? 576 : 1152;
    f.bytes = f.samples / 8 * kbps * 1000 / f.rate + padding;
  }
  f.valid = f.bytes >= 4;
  return f;
}

// A frame of the stream the first frame opened: the bit rate may change, nothing else.
bool SameStream(const MpegFrame& first, const MpegFrame& frame) {
  return frame.valid && frame.mpeg1 == first.mpeg1 && frame.layer == first.layer && frame.rate == first.rate;
}

// The file's bytes up to an end, a block at a time, for a scan that moves forward.
class BlockReader {
 public:
  BlockReader(QFile& file, qint64 end) : file_(file), end_(end) {}

  // The count bytes at offset, or nullptr when they pass the end or cannot be read.
  const unsigned char* At(qint64 offset, int count) {
    if (offset < 0 || offset + count > end_) return nullptr;
    if (offset < start_ || offset + count > start_ + block_.size()) {
      if (!file_.seek(offset)) return nullptr;
      block_ = file_.read(std::min(kBlockBytes, end_ - offset));
      start_ = offset;
      if (block_.size() < count) return nullptr;
    }
    return reinterpret_cast<const unsigned char*>(block_.constData()) + (offset - start_);
  }

 private:
  static constexpr qint64 kBlockBytes = 1 << 20;
  QFile& file_;
  qint64 end_;
  qint64 start_ = 0;
  QByteArray block_;
};

// Samples per channel in the whole frames from offset to end, by their headers alone. Bytes
// that are no frame (a tag, damage) are passed over to the next two frames in a row, as the
// decoder finds its way back; a last frame cut short decodes to nothing.
std::int64_t CountSamples(QFile& file, qint64 offset, qint64 end, const MpegFrame& first) {
  BlockReader reader(file, end);
  std::int64_t samples = 0;
  bool in_step = true;
  for (qint64 at = offset;;) {
    const unsigned char* header = reader.At(at, 4);
    if (!header) break;
    const MpegFrame frame = ParseMpegFrame(header);
    bool counted = SameStream(first, frame) && at + frame.bytes <= end;
    if (counted && !in_step) {
      const unsigned char* next = reader.At(at + frame.bytes, 4);
      counted = at + frame.bytes == end || (next && SameStream(first, ParseMpegFrame(next)));
    }
    in_step = counted;
    if (!counted) {
      ++at;
      continue;
    }
    samples += frame.samples;
    at += frame.bytes;
  }
  return samples;
}

}  // namespace

AnnouncedAudio Mp3(QFile& file, qint64 start, qint64 end) {
  AnnouncedAudio announced;
  if (!file.seek(start)) return announced;
  const QByteArray head = file.read(std::min(kHeadBytes, std::max<qint64>(0, end - start)));
  const auto* p = reinterpret_cast<const unsigned char*>(head.constData());
  const int size = head.size();
  int first = 0;
  MpegFrame frame;
  for (; first + 4 <= size; ++first) {
    frame = ParseMpegFrame(p + first);
    if (frame.valid && first + frame.bytes + 4 <= size && ParseMpegFrame(p + first + frame.bytes).valid) break;
  }
  if (first + 4 > size) return announced;
  announced.sample_rate = frame.rate;
  announced.channels = frame.mono ? 1 : 2;
  announced.known = true;
  // A frame count in the first frame: Xing or Info after the side information, or VBRI.
  const int side = frame.mpeg1 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17);
  const int xing = first + 4 + side;
  qint64 audio = start + first;
  if (xing + 12 <= size && (head.mid(xing, 4) == "Xing" || head.mid(xing, 4) == "Info")) {
    if (BigEndian(head.constData() + xing + 4, 4) & 1) {
      announced.frames = std::int64_t(BigEndian(head.constData() + xing + 8, 4)) * frame.samples;
      return announced;
    }
    audio += frame.bytes;  // the tag's frame holds no audio
  }
  const int vbri = first + 4 + 32;
  if (vbri + 18 <= size && head.mid(vbri, 4) == "VBRI") {
    announced.frames = std::int64_t(BigEndian(head.constData() + vbri + 14, 4)) * frame.samples;
    return announced;
  }
  announced.frames = CountSamples(file, audio, end, frame);
  return announced;
}

}  // namespace announced
