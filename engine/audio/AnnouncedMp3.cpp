// The announcement of an MP3 file: the frame count of its first frame (Xing, Info or VBRI),
// or else its frames counted by their headers alone. A length worked out from the size and
// the first frames' bit rate is no announcement: an encoder that spends little on a quiet
// opening would make a recording of an hour look like one of three.
#include <algorithm>

#include "engine/audio/AnnouncedReaders.h"
#include "engine/decodekit/Mp3Frames.h"

namespace announced {

namespace {

using decodekit::MpegFrame;

// The file's bytes up to an end, a block at a time, for a scan that moves forward.
class BlockReader : public decodekit::FrameBytes {
 public:
  BlockReader(QFile& file, qint64 end) : file_(file), end_(end) {}

  // The count bytes at offset, or nullptr when they pass the end or cannot be read.
  const unsigned char* At(std::int64_t offset, int count) override {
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

// Samples per channel in the stream's frames from offset to end, walked as the decoder walks
// them (see Mp3FrameWalk).
std::int64_t CountSamples(BlockReader& reader, qint64 offset, qint64 end, const MpegFrame& first) {
  decodekit::Mp3FrameWalk walk(reader, offset, end, first);
  std::int64_t samples = 0;
  std::int64_t at = 0;
  MpegFrame frame;
  while (walk.Next(at, frame)) samples += frame.samples;
  return samples;
}

}  // namespace

AnnouncedAudio Mp3(QFile& file, qint64 start, qint64 end) {
  AnnouncedAudio announced;
  if (!file.seek(start)) return announced;
  const QByteArray head = file.read(std::min(kHeadBytes, std::max<qint64>(0, end - start)));
  const int size = head.size();
  BlockReader reader(file, end);
  std::int64_t at = 0;
  MpegFrame frame;
  if (!decodekit::FindFirstFrame(reader, start, size, at, frame)) return announced;
  const int first = int(at - start);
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
  announced.frames = CountSamples(reader, audio, end, frame);
  return announced;
}

}  // namespace announced
