#include "engine/containers/RawFrameHeader.h"

#include "engine/audiodata/Mp3Frames.h"

namespace decodekit {

namespace {

constexpr std::size_t kAdtsHeader = 7;
constexpr std::size_t kLoasHeader = 3;
constexpr std::size_t kAc3Header = 6;
constexpr std::size_t kMpegHeader = 4;

constexpr int kAacRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                               22050, 16000, 12000, 11025, 8000,  7350};

RawFrame Adts(const std::uint8_t* p) {
  RawFrame f;
  const unsigned rate_index = (p[2] >> 2) & 0xF;
  const std::size_t bytes = std::size_t(p[3] & 3) << 11 | std::size_t(p[4]) << 3 | p[5] >> 5;
  const std::size_t header = (p[1] & 1) ? kAdtsHeader : kAdtsHeader + 2;  // its CRC
  if (rate_index >= 13 || bytes <= header) return f;
  f.kind = RawFrameKind::kAdts;
  f.bytes = bytes;
  // MPEG version, profile, rate and channels.
  f.format = unsigned(p[1] & 0x08) << 8 | unsigned(p[2] & 0xFD) << 1 | (p[3] >> 6);
  // 1,024 samples a raw data block.
  f.seconds = 1024.0 * ((p[6] & 3) + 1) / kAacRates[rate_index];
  return f;
}

// The bits of a frame, first to last.
class Bits {
 public:
  Bits(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The next count bits (up to 32); false past the end.
  bool Read(int count, unsigned& value) {
    value = 0;
    if (count > 32 || at_ + std::size_t(count) > size_ * 8) return false;
    for (int i = 0; i < count; ++i, ++at_)
      value = value << 1 | ((data_[at_ / 8] >> (7 - at_ % 8)) & 1u);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The seconds a LOAS frame plays, from the stream format it carries: its sub-frames of 1,024
// samples at the rate its audio configuration names. -1 where it carries none, 0 where it is
// of a form not read here.
double LoasSeconds(const std::uint8_t* p, std::size_t bytes) {
  Bits bits(p + kLoasHeader, bytes - kLoasHeader);
  unsigned same = 0;
  if (!bits.Read(1, same)) return 0;
  if (same) return -1;
  unsigned version = 0, same_framing = 0, sub_frames = 0, programs = 0, layers = 0;
  if (!bits.Read(1, version) || version != 0 || !bits.Read(1, same_framing) ||
      !bits.Read(6, sub_frames) || !bits.Read(4, programs) || !bits.Read(3, layers))
    return 0;
  unsigned object = 0, rate_index = 0;
  if (!bits.Read(5, object)) return 0;
  if (object == 31 && !bits.Read(6, object)) return 0;
  if (!bits.Read(4, rate_index)) return 0;
  unsigned rate = rate_index < 13 ? unsigned(kAacRates[rate_index]) : 0;
  if (rate_index == 15 && !bits.Read(24, rate)) return 0;
  if (rate == 0) return 0;
  return 1024.0 * (sub_frames + 1) / rate;
}

RawFrame Loas(const std::uint8_t* p, std::size_t avail) {
  RawFrame f;
  const std::size_t bytes = kLoasHeader + (std::size_t(p[1] & 0x1F) << 8 | p[2]);
  if (bytes <= kLoasHeader) return f;
  f.kind = RawFrameKind::kLoas;
  f.bytes = bytes;
  f.seconds = bytes <= avail ? LoasSeconds(p, bytes) : 0;
  return f;
}

RawFrame Ac3(const std::uint8_t* p) {
  RawFrame f;
  const int bsid = p[5] >> 3;
  const int fscod = p[4] >> 6;
  if (bsid <= 10) {
    const int code = p[4] & 0x3F;
    if (fscod == 3 || code >= 38) return f;
    static const int kKbps[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                  192, 224, 256, 320, 384, 448, 512, 576, 640};
    const int kbps = kKbps[code / 2];
    // 16-bit words of 1536 samples at 48, 44.1 or 32 kHz; at 44.1 kHz an odd code adds one.
    const int words = fscod == 0 ? kbps * 2 : fscod == 1 ? kbps * 320 / 147 + (code & 1) : kbps * 3;
    f.kind = RawFrameKind::kAc3;
    f.bytes = std::size_t(words) * 2;
    f.format = unsigned(fscod);
    f.seconds = 1536.0 / (fscod == 0 ? 48000 : fscod == 1 ? 44100 : 32000);
    return f;
  }
  if (bsid > 16 || (fscod == 3 && ((p[4] >> 4) & 3) == 3)) return f;
  f.kind = RawFrameKind::kEac3;
  f.bytes = (std::size_t(p[2] & 7) << 8 | p[3]) * 2 + 2;
  // Substreams of one program share the sample rate; their channels may differ.
  f.format = fscod == 3 ? 4u + ((p[4] >> 4) & 3) : unsigned(fscod);
  // Blocks of 256 samples: six at a halved rate, else as many as the frame names. Only the
  // first independent substream's frames count the time the others play beside it.
  static const int kRates[2][3] = {{48000, 44100, 32000}, {24000, 22050, 16000}};
  static const int kBlocks[4] = {1, 2, 3, 6};
  const bool halved = fscod == 3;
  const int blocks = halved ? 6 : kBlocks[(p[4] >> 4) & 3];
  const int rate = kRates[halved][halved ? (p[4] >> 4) & 3 : fscod];
  const bool first_independent = (p[2] >> 6) != 1 && ((p[2] >> 3) & 7) == 0;
  f.seconds = first_independent ? 256.0 * blocks / rate : 0;
  return f;
}
}  // namespace

std::size_t RawFrameHeaderBytes(RawFrameKind kind) {
  switch (kind) {
    case RawFrameKind::kAdts:
      return kAdtsHeader;
    case RawFrameKind::kLoas:
      return kLoasHeader;
    case RawFrameKind::kAc3:
    case RawFrameKind::kEac3:
      return kAc3Header;
    default:
      return kMpegHeader;
  }
}

RawFrame ParseRawFrame(const std::uint8_t* p, std::size_t avail) {
  if (avail >= kAdtsHeader && p[0] == 0xFF && (p[1] & 0xF6) == 0xF0) return Adts(p);
  if (avail >= kLoasHeader && p[0] == 0x56 && (p[1] & 0xE0) == 0xE0) return Loas(p, avail);
  if (avail >= kAc3Header && p[0] == 0x0B && p[1] == 0x77) return Ac3(p);
  RawFrame f;
  if (avail < kMpegHeader) return f;
  const MpegFrame mpeg = ParseMpegFrame(p);
  if (!mpeg.valid) return f;
  f.kind = RawFrameKind::kMpeg;
  f.bytes = std::size_t(mpeg.bytes);
  f.format = unsigned(mpeg.mpeg1) | unsigned(mpeg.layer) << 1 | unsigned(mpeg.mono) << 3 |
             unsigned(mpeg.rate) << 4;
  f.seconds = double(mpeg.samples) / mpeg.rate;
  f.layer3 = mpeg.layer == 3;
  return f;
}

}  // namespace decodekit
