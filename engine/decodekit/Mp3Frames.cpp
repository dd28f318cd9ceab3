/*
 * Finds MPEG audio frames by their four-byte headers and steps through them in file order.
 * ParseMpegFrame turns a header into a format and a length; the search and the walk both use that
 * length to reach the next header, and SameStream to tell whether it belongs. The walk keeps its
 * place between calls.
 */
#include "engine/decodekit/Mp3Frames.h"

#include <cstring>

namespace decodekit {

namespace {

// Frames in a row, after the first of another format, that make it a stream of its own:
// damage gives one frame another format, or a sync word to junk, never five in a row.
constexpr int kFramesOfAChange = 4;

}  // namespace

std::size_t Id3v2Length(const std::uint8_t* data, std::size_t size) {
  if (size < 10 || std::memcmp(data, "ID3", 3) != 0) return 0;
  std::size_t body = 0;
  // Each size byte carries seven bits: 0, 0, 2, 1 give 2 * 128 + 1 = 257, so 267 with the ten-byte
  // header, or 277 with a footer. The result is not capped at size.
  for (int i = 6; i < 10; ++i) body = (body << 7) | (data[i] & 0x7F);
  return 10 + body + ((data[5] & 0x10) ? 10 : 0);
}

MpegFrame ParseMpegFrame(const unsigned char* p) {
  MpegFrame f;
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return f;
  const int version = (p[1] >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
  const int layer_bits = (p[1] >> 1) & 3;
  const int bitrate_index = p[2] >> 4;
  const int rate_index = (p[2] >> 2) & 3;
  if (version == 1 || layer_bits == 0 || bitrate_index == 0 || bitrate_index == 15 ||
      rate_index == 3)
    return f;
  static const int kKbps[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1, layer 1
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1, layer 2
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1, layer 3
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2, layer 1
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},  // MPEG 2, layers 2, 3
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
    // At 128 kbit/s and 44100 Hz in MPEG 1 layer 3, 1152 / 8 * 128 * 1000 / 44100 gives 417 bytes,
    // 418 with padding.
    f.bytes = f.samples / 8 * kbps * 1000 / f.rate + padding;
  }
  f.valid = f.bytes >= 4;
  return f;
}

// Bit rate is left out, as it may change from frame to frame within one stream.
bool SameStream(const MpegFrame& first, const MpegFrame& frame) {
  return frame.valid && frame.mpeg1 == first.mpeg1 && frame.layer == first.layer &&
         frame.rate == first.rate && frame.mono == first.mono;
}

bool FindFirstFrame(FrameBytes& bytes, std::int64_t start, std::int64_t within, std::int64_t& at,
                    MpegFrame& frame) {
  for (at = start; at < start + within; ++at) {
    const unsigned char* header = bytes.At(at, 4);
    if (!header) return false;
    frame = ParseMpegFrame(header);
    if (!frame.valid) continue;
    // A sync pattern can turn up by chance, so a header counts only when one of its stream stands
    // where its frame ends.
    const unsigned char* next = bytes.At(at + frame.bytes, 4);
    if (next && SameStream(frame, ParseMpegFrame(next))) return true;
  }
  return false;
}

Mp3FrameWalk::Mp3FrameWalk(FrameBytes& bytes, std::int64_t start, std::int64_t end,
                           const MpegFrame& first)
    : bytes_(bytes), at_(start), end_(end), first_(first) {}

bool Mp3FrameWalk::Next(std::int64_t& at, MpegFrame& frame) {
  while (!changed_to_.valid) {
    const unsigned char* header = bytes_.At(at_, 4);
    if (!header || at_ + 4 > end_) return false;
    frame = ParseMpegFrame(header);
    bool taken = SameStream(first_, frame) && at_ + frame.bytes <= end_;
    // After a skipped byte a header alone is not enough: its frame must end exactly at end_ or
    // lead to another of the stream. In step it is enough, so the last good frame before damage is
    // still taken.
    if (taken && !in_step_) {
      const unsigned char* next = bytes_.At(at_ + frame.bytes, 4);
      taken = at_ + frame.bytes == end_ || (next && SameStream(first_, ParseMpegFrame(next)));
    }
    in_step_ = taken;
    if (taken) {
      at = at_;
      at_ += frame.bytes;
      return true;
    }
    if (frame.valid && !SameStream(first_, frame) && OpensAnotherStream(frame)) {
      // A valid changed_to_ fails the loop's condition, so later calls return false too.
      changed_to_ = frame;
      return false;
    }
    ++at_;
  }
  return false;
}

// Wants whole headers before end_, not whole frames; too few of them means no change, and the walk
// moves on by one byte.
bool Mp3FrameWalk::OpensAnotherStream(const MpegFrame& frame) {
  std::int64_t at = at_ + frame.bytes;
  for (int i = 0; i < kFramesOfAChange; ++i) {
    const unsigned char* header = bytes_.At(at, 4);
    if (!header || at + 4 > end_) return false;
    const MpegFrame next = ParseMpegFrame(header);
    if (!SameStream(frame, next)) return false;
    at += next.bytes;
  }
  return true;
}

}  // namespace decodekit
