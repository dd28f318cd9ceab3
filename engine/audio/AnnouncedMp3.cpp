// The announcement of an MP3 file: the frame count of its first frame (Xing, Info or VBRI),
// or else its frames counted by their headers alone. A length worked out from the size and
// the first frames' bit rate is no announcement: an encoder that spends little on a quiet
// opening would make a recording of an hour look like one of three.
#include <algorithm>
#include <cstring>

#include "engine/audio/AnnouncedReaders.h"
#include "engine/audiodata/Mp3Frames.h"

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
std::int64_t CountSamples(BlockReader& reader, qint64 offset, qint64 end, const MpegFrame& first,
                          const std::vector<decodekit::PassedOver>& in_front) {
  decodekit::Mp3FrameWalk walk(reader, offset, end, first, in_front);
  std::int64_t samples = 0;
  std::int64_t at = 0;
  MpegFrame frame;
  while (walk.Next(at, frame)) samples += frame.samples;
  return samples;
}

}  // namespace

AnnouncedAudio Mp3(QFile& file) {
  AnnouncedAudio announced;
  BlockReader whole(file, file.size());
  const decodekit::Mp3Span span = decodekit::FindMp3Span(whole, file.size());
  BlockReader reader(file, span.end);
  // The stream the decoder finds, walked by its headers.
  decodekit::Mp3Stream stream;
  if (!decodekit::FindMp3Stream(reader, span.start, kHeadBytes, span.end, stream)) return announced;
  const std::int64_t at = stream.at;
  const MpegFrame& frame = stream.first;
  announced.sample_rate = frame.rate;
  announced.channels = frame.mono ? 1 : 2;
  announced.known = true;
  // A frame count in the first frame: Xing or Info after the side information, or VBRI.
  const int side = frame.mpeg1 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17);
  const auto text = [](const unsigned char* bytes) { return reinterpret_cast<const char*>(bytes); };
  std::int64_t audio = at;
  if (const unsigned char* xing = reader.At(at + 4 + side, 12)) {
    if (std::memcmp(xing, "Xing", 4) == 0 || std::memcmp(xing, "Info", 4) == 0) {
      if (BigEndian(text(xing) + 4, 4) & 1) {
        announced.frames = std::int64_t(BigEndian(text(xing) + 8, 4)) * frame.samples;
        return announced;
      }
      audio += frame.bytes;  // the tag's frame holds no audio
    }
  }
  const unsigned char* vbri = reader.At(at + 4 + 32, 18);
  if (vbri && std::memcmp(vbri, "VBRI", 4) == 0) {
    announced.frames = std::int64_t(BigEndian(text(vbri) + 14, 4)) * frame.samples;
    return announced;
  }
  announced.frames = CountSamples(reader, audio, span.end, frame, stream.in_front);
  return announced;
}

}  // namespace announced
