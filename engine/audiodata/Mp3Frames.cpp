#include "engine/audiodata/Mp3Frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace decodekit {

namespace {

constexpr std::int64_t kId3v1Bytes = 128;
// The extended ID3v1 block ("TAG+", its fields padded with spaces) that stands before an ID3v1
// tag.
constexpr std::int64_t kId3v1ExtendedBytes = 227;
constexpr std::int64_t kApeFooterBytes = 32;
constexpr std::int64_t kId3v2FooterBytes = 10;
constexpr std::int64_t kLyricsEndBytes = 15;  // six digits of size and "LYRICS200"

std::uint32_t LittleEndian32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// Bytes of the tag that ends at end (after start): ID3v1 (and its extended block), APEv2, Lyrics3v2 or an ID3v2 tag
// with its footer; 0 when none ends there.
std::int64_t TagBefore(FrameBytes& bytes, std::int64_t start, std::int64_t end) {
  const std::int64_t room = end - start;
  if (room >= kId3v1ExtendedBytes) {
    const unsigned char* tag = bytes.At(end - kId3v1ExtendedBytes, 4);
    if (tag && std::memcmp(tag, "TAG+", 4) == 0) return kId3v1ExtendedBytes;
  }
  if (room >= kId3v1Bytes) {
    const unsigned char* tag = bytes.At(end - kId3v1Bytes, 3);
    if (tag && std::memcmp(tag, "TAG", 3) == 0) return kId3v1Bytes;
  }
  if (room >= kApeFooterBytes) {
    const unsigned char* footer = bytes.At(end - kApeFooterBytes, int(kApeFooterBytes));
    if (footer && std::memcmp(footer, "APETAGEX", 8) == 0) {
      // The size counts the items and the footer; a header before them is flagged.
      const std::int64_t tag =
          std::int64_t(LittleEndian32(footer + 12)) + ((footer[23] & 0x80) ? kApeFooterBytes : 0);
      return std::min(tag, room);
    }
  }
  if (room >= 2 * kId3v2FooterBytes) {
    // The footer repeats the header but for its first three bytes.
    const unsigned char* footer = bytes.At(end - kId3v2FooterBytes, int(kId3v2FooterBytes));
    if (footer && std::memcmp(footer, "3DI", 3) == 0) {
      unsigned char header[kId3v2FooterBytes];
      std::memcpy(header, footer, sizeof header);
      std::memcpy(header, "ID3", 3);
      const std::int64_t tag = std::int64_t(Id3v2Length(header, sizeof header));
      const unsigned char* opening = tag > 0 && tag <= room ? bytes.At(end - tag, 10) : nullptr;
      if (opening && std::memcmp(opening, header, sizeof header) == 0) return tag;
    }
  }
  if (room >= kLyricsEndBytes) {
    const unsigned char* ending = bytes.At(end - kLyricsEndBytes, int(kLyricsEndBytes));
    if (ending && std::memcmp(ending + 6, "LYRICS200", 9) == 0) {
      // The size counts from "LYRICSBEGIN" to the size's digits.
      std::int64_t size = 0;
      for (int i = 0; i < 6; ++i) {
        if (ending[i] < '0' || ending[i] > '9') return 0;
        size = size * 10 + (ending[i] - '0');
      }
      const std::int64_t tag = size + kLyricsEndBytes;
      const unsigned char* opening = tag <= room ? bytes.At(end - tag, 11) : nullptr;
      if (opening && std::memcmp(opening, "LYRICSBEGIN", 11) == 0) return tag;
    }
  }
  // Lyrics3 version 1: up to 5,100 bytes of lyrics between its two marks, no size.
  constexpr std::int64_t kLyricsV1Bytes = 11 + 5100 + 9;
  if (room >= 20) {
    const std::int64_t within = std::min(room, kLyricsV1Bytes);
    const unsigned char* block = bytes.At(end - within, int(within));
    if (block && std::memcmp(block + within - 9, "LYRICSEND", 9) == 0) {
      static const char kBegin[] = "LYRICSBEGIN";
      const unsigned char* found = std::search(block, block + within - 9, kBegin, kBegin + 11);
      if (found != block + within - 9) return within - (found - block);
    }
  }
  return 0;
}

// Bytes of the tag that begins at at (before end): an ID3v2 tag, up to its declared end; an
// APEv2 tag, by its header's size or by a footer whose size reaches back to at; ID3v1;
// Lyrics3 (version 2 by its size, version 1 to its end mark); 0 when none begins there.
std::int64_t TagFrom(FrameBytes& bytes, std::int64_t at, std::int64_t end) {
  const std::int64_t room = end - at;
  const unsigned char* head = room >= 10 ? bytes.At(at, 10) : nullptr;
  if (!head) return 0;
  if (const std::int64_t id3 = std::int64_t(Id3v2Length(head, 10))) return std::min(id3, room);
  if (room >= kId3v1ExtendedBytes && std::memcmp(head, "TAG+", 4) == 0) return kId3v1ExtendedBytes;
  if (room >= kId3v1Bytes && std::memcmp(head, "TAG", 3) == 0) return kId3v1Bytes;
  const unsigned char* ape = room >= kApeFooterBytes ? bytes.At(at, int(kApeFooterBytes)) : nullptr;
  if (ape && std::memcmp(ape, "APETAGEX", 8) == 0 && (ape[23] & 0x80))
    return std::min(std::int64_t(LittleEndian32(ape + 12)) + kApeFooterBytes, room);
  // Text marks that no frame opens with; a tag without a header shows as its footer.
  constexpr std::int64_t kLyricsV1Bytes = 5100 + 20;  // lyrics, "LYRICSBEGIN" and "LYRICSEND"
  const std::int64_t within = std::min(room, std::int64_t(64 * 1024));
  const unsigned char* ahead = bytes.At(at, int(within));
  if (!ahead) return 0;
  const unsigned char* last = ahead + within;
  if (within >= 11 && std::memcmp(ahead, "LYRICSBEGIN", 11) == 0) {
    for (const char* mark : {"LYRICS200", "LYRICSEND"}) {
      const std::size_t length = std::strlen(mark);
      const unsigned char* found = std::search(ahead, last, mark, mark + length);
      if (found != last && (mark[6] == '2' || found - ahead <= kLyricsV1Bytes))
        return std::int64_t(found - ahead) + std::int64_t(length);
    }
    return 0;
  }
  static const char kApe[] = "APETAGEX";
  for (const unsigned char* found = std::search(ahead, last, kApe, kApe + 8);
       found != last && last - found >= kApeFooterBytes;
       found = std::search(found + 1, last, kApe, kApe + 8)) {
    const std::int64_t footer_end = std::int64_t(found - ahead) + kApeFooterBytes;
    const bool header = found[23] & 0x20;
    if (!header && std::int64_t(LittleEndian32(found + 12)) == footer_end) return footer_end;
  }
  return 0;
}

// Frames of frame's format one after the other from at.
struct FrameRun {
  std::int64_t end = 0;
  int frames = 0;
  double seconds = 0;
};

FrameRun RunFrom(FrameBytes& bytes, std::int64_t at, std::int64_t end, const MpegFrame& frame) {
  FrameRun run;
  run.end = at;
  for (;;) {
    const unsigned char* header = run.end + 4 <= end ? bytes.At(run.end, 4) : nullptr;
    if (!header) break;
    const MpegFrame next = ParseMpegFrame(header);
    if (!SameStream(frame, next) || run.end + next.bytes > end) break;
    run.end += next.bytes;
    ++run.frames;
    run.seconds += double(next.samples) / next.rate;
  }
  return run;
}

}  // namespace

std::size_t Id3v2Length(const std::uint8_t* data, std::size_t size) {
  if (size < 10 || std::memcmp(data, "ID3", 3) != 0 || data[3] < 2 || data[3] > 4) return 0;
  std::size_t body = 0;
  for (int i = 6; i < 10; ++i) {
    if (data[i] & 0x80) return 0;
    body = (body << 7) | data[i];
  }
  // Only version 4 has a footer.
  const bool footer = data[3] == 4 && (data[5] & 0x10);
  return 10 + body + (footer ? 10 : 0);
}

Mp3Span FindMp3Span(FrameBytes& bytes, std::int64_t size) {
  Mp3Span span;
  const unsigned char* head = bytes.At(0, 10);
  span.start = head ? std::min(size, std::int64_t(Id3v2Length(head, 10))) : 0;
  span.end = size;
  while (const std::int64_t tag = TagBefore(bytes, span.start, span.end)) span.end -= tag;
  return span;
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
  f.kbps = kbps;
  const int padding = (p[2] >> 1) & 1;
  f.padded = padding != 0;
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

bool SameStream(const MpegFrame& first, const MpegFrame& frame) {
  return frame.valid && frame.mpeg1 == first.mpeg1 && frame.layer == first.layer &&
         frame.rate == first.rate && frame.mono == first.mono;
}

bool OpensMp3Frames(const std::uint8_t* data, std::size_t size) {
  constexpr int kChain = 4;
  if (size < 4) return false;
  const MpegFrame first = ParseMpegFrame(data);
  if (!first.valid || first.layer != 3) return false;
  std::size_t at = 0;
  for (int i = 0; i < kChain; ++i) {
    if (size - at < 4 || !SameStream(first, ParseMpegFrame(data + at))) return false;
    at += std::size_t(ParseMpegFrame(data + at).bytes);
    if (at > size) return false;
  }
  return true;
}

bool FindFirstFrame(FrameBytes& bytes, std::int64_t start, std::int64_t within, std::int64_t& at,
                    MpegFrame& frame) {
  for (at = start; at < start + within; ++at) {
    const unsigned char* header = bytes.At(at, 4);
    if (!header) return false;
    frame = ParseMpegFrame(header);
    if (!frame.valid) continue;
    const unsigned char* next = bytes.At(at + frame.bytes, 4);
    if (next && SameStream(frame, ParseMpegFrame(next))) return true;
  }
  return false;
}

bool FindMp3Stream(FrameBytes& bytes, std::int64_t start, std::int64_t within, std::int64_t end,
                   Mp3Stream& stream) {
  stream = Mp3Stream();
  if (!FindFirstFrame(bytes, start, within, stream.at, stream.first)) return false;
  // Walked to its end, the first format's frames play for seconds, and every other format's
  // runs for theirs.
  Mp3FrameWalk walk(bytes, stream.at, end, stream.first);
  std::int64_t at = 0;
  MpegFrame frame;
  double seconds = 0;
  while (walk.Next(at, frame)) seconds += double(frame.samples) / frame.rate;
  const PassedOver* song = nullptr;
  for (const PassedOver& other : walk.PassedOverFormats())
    if (other.seconds > (song ? song->seconds : seconds)) song = &other;
  if (!song) return true;
  // What lies before the song's first frame, the first format's frames too.
  Mp3FrameWalk in_front(bytes, stream.at, song->first_at, stream.first);
  seconds = 0;
  int frames = 0;
  while (in_front.Next(at, frame)) {
    seconds += double(frame.samples) / frame.rate;
    ++frames;
  }
  stream.in_front = in_front.PassedOverFormats();
  if (frames > 0) stream.in_front.push_back({stream.first, stream.at, frames, seconds});
  stream.at = song->first_at;
  stream.first = song->format;
  return true;
}

std::int64_t Mp3CountedSamples(FrameBytes& bytes, std::int64_t at, const MpegFrame& frame) {
  const auto big_endian = [](const unsigned char* p) {
    return std::int64_t(p[0]) << 24 | std::int64_t(p[1]) << 16 | std::int64_t(p[2]) << 8 | std::int64_t(p[3]);
  };
  // Xing or Info after the side information, its count there where its flags' lowest bit says so.
  const int side = frame.mpeg1 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17);
  const unsigned char* xing = bytes.At(at + 4 + side, 12);
  if (xing && (std::memcmp(xing, "Xing", 4) == 0 || std::memcmp(xing, "Info", 4) == 0))
    return (xing[7] & 1) ? big_endian(xing + 8) * frame.samples : -1;
  const unsigned char* vbri = bytes.At(at + 4 + 32, 18);
  if (vbri && std::memcmp(vbri, "VBRI", 4) == 0) return big_endian(vbri + 14) * frame.samples;
  return -1;
}

namespace {

// The bytes of a frame FrameCopies tells it by.
int Hashed(const MpegFrame& frame) {
  return std::min(frame.bytes, int(FrameCopies::kHashedBytes));
}

}  // namespace

Mp3FrameWalk::Mp3FrameWalk(FrameBytes& bytes, std::int64_t start, std::int64_t end,
                           const MpegFrame& first, const std::vector<PassedOver>& in_front)
    : bytes_(bytes), at_(start), end_(end), first_(first), last_end_(start), passed_over_(in_front),
      places_(in_front.empty() ? 0u : unsigned(kInFront)),
      padding_(first.layer, first.samples, first.kbps, first.rate) {}

bool Mp3FrameWalk::Next(std::int64_t& at, MpegFrame& frame) {
  for (;;) {
    const unsigned char* header = bytes_.At(at_, 4);
    if (!header || at_ + 4 > end_) {
      const unsigned char* after = last_end_ + 4 <= end_ ? bytes_.At(last_end_, 4) : nullptr;
      const MpegFrame cut = after ? ParseMpegFrame(after) : MpegFrame();
      ends_inside_a_frame_ = SameStream(first_, cut) && last_end_ + cut.bytes > end_;
      padding_.End();
      return false;
    }
    const bool zero = header[0] == 0;
    frame = ParseMpegFrame(header);
    bool taken = SameStream(first_, frame) && at_ + frame.bytes <= end_;
    if (taken && !in_step_) {
      const unsigned char* next = bytes_.At(at_ + frame.bytes, 4);
      taken = at_ + frame.bytes == end_ || (next && SameStream(first_, ParseMpegFrame(next)));
    }
    in_step_ = taken;
    if (taken) {
      if (frame_taken_ && at_ > last_end_ && !run_after_last_) {
        CountHole(at_);
        NoteFramesLost(at_);
      }
      if (frame_taken_ && at_ > last_end_) NoteGap(at_, frame);
      if (padding_.Active() && frame.layer == 3) NoteReservoir(frame);
      padding_.Frame(frame.kbps, frame.padded);
      if (padding_.Active()) copies_.Walked(bytes_.At(at_, Hashed(frame)), std::size_t(Hashed(frame)));
      walked_seconds_ += double(frame.samples) / frame.rate;
      if (frame.kbps != first_.kbps) one_bit_rate_ = false;
      last_start_ = at_;
      at = at_;
      at_ += frame.bytes;
      last_end_ = at_;
      stream_bytes_ += frame.bytes;
      if (run_after_last_) places_ |= kBetween;
      run_after_last_ = false;
      frame_taken_ = true;
      return true;
    }
    if (frame.valid && !SameStream(first_, frame)) {
      // Two or more in a row are frames of that format, which no junk makes; a lone one may
      // be a sync word in junk, or hide the stream's next frame.
      const FrameRun run = RunFrom(bytes_, at_, end_, frame);
      if (run.frames >= 2) {
        PassOver(frame, at_, run.frames, run.seconds);
        at_ = run.end;
        continue;
      }
    }
    if (at_ == last_end_) {
      // A gap opens: tags at its start are no junk.
      tags_end_ = at_;
      while (const std::int64_t tag = TagFrom(bytes_, tags_end_, end_)) tags_end_ += tag;
    }
    if (!zero && at_ >= tags_end_) ++junk_bytes_;
    ++at_;
  }
}

double Mp3FrameWalk::PassedOverSeconds() const {
  double seconds = 0;
  for (const PassedOver& other : passed_over_) seconds += other.seconds;
  return seconds;
}

double Mp3FrameWalk::HoleSeconds() const {
  return one_bit_rate_ ? double(hole_frames_) * first_.samples / first_.rate : 0;
}

void Mp3FrameWalk::CountHole(std::int64_t next_at) {
  // A frame's bytes at the stream's bit rate, padding spread over the frames; the frames lie
  // within a byte of where that puts them.
  constexpr double kSlackBytes = 2;
  const double frame_bytes = double(first_.samples) * first_.kbps * 125 / first_.rate;
  // Tags where the gap begins are theirs up to their declared ends, however much of them is
  // padding; only bytes past them can be a hole, and the frames after them need not lie where
  // the frames before them say (the tag opens a song joined to the first).
  std::int64_t from = last_end_;
  while (from < next_at) {
    const std::int64_t tag = TagFrom(bytes_, from, next_at);
    if (tag <= 0) break;
    from += tag;
  }
  if (from >= next_at) return;
  const bool tagged = from > last_end_;
  const double frames = double(next_at - (tagged ? from : last_start_)) / frame_bytes;
  const double whole = std::round(frames);
  if (whole < (tagged ? 1 : 2) || std::abs(frames - whole) * frame_bytes > kSlackBytes) return;
  // Mostly zeros: the rest of the frame the hole ends in follows them. Other bytes between two
  // songs joined are no hole.
  std::int64_t zeros = 0;
  constexpr int kStep = 4096;
  for (std::int64_t at = from; at < next_at; at += kStep) {
    const int count = int(std::min<std::int64_t>(kStep, next_at - at));
    const unsigned char* run = bytes_.At(at, count);
    if (!run) return;
    zeros += std::count(run, run + count, 0);
  }
  if (2 * zeros >= next_at - from) hole_frames_ += std::int64_t(whole) - (tagged ? 0 : 1);
}

void Mp3FrameWalk::NoteFramesLost(std::int64_t next_at) {
  // The frame before the gap is cut short where a frame of the stream that ends at next_at
  // begins inside it: the bytes after a range gone run on from there. Bytes added between two
  // frames, or songs joined, leave the frame before whole.
  if (frames_lost_at_ >= 0) return;
  for (std::int64_t at = last_start_ + 4; at + 4 <= last_end_; ++at) {
    const unsigned char* header = bytes_.At(at, 4);
    if (!header) return;
    const MpegFrame frame = ParseMpegFrame(header);
    if (SameStream(first_, frame) && at + frame.bytes == next_at) {
      frames_lost_at_ = walked_seconds_;
      return;
    }
  }
}

void Mp3FrameWalk::NoteGap(std::int64_t next_at, const MpegFrame& next) {
  // Tags or frames of another format between two frames open a song joined after the first,
  // on a padding grid of its own, and a frame met before a run written twice, on the grid
  // shifted back. Other bytes could stand where as many frames were as they would fill,
  // unpadded.
  if (!padding_.Active()) return;
  if (run_after_last_ || tags_end_ > last_end_ ||
      copies_.WalkedBefore(bytes_.At(next_at, Hashed(next)), std::size_t(Hashed(next)))) {
    padding_.Restart();
    return;
  }
  const std::int64_t unpadded = std::max(1, next.bytes - (next.padded ? (next.layer == 1 ? 4 : 1) : 0));
  padding_.Gap(std::size_t((next_at - last_end_ + unpadded - 1) / unpadded), walked_seconds_);
}

void Mp3FrameWalk::NoteReservoir(const MpegFrame& frame) {
  // A frame right after the last that reaches into what that one spent follows a range gone
  // that ended on a frame's boundary, unless it is a copy of one met before (a run written
  // twice); the padding grid says whether frames went.
  constexpr int kSideBytes = 4 + 2 + 32;  // header, check word, MPEG 1 stereo's side information
  const Mp3MainData main =
      ReadMp3MainData(bytes_.At(at_, std::min(frame.bytes, kSideBytes)), frame.bytes);
  if (frame_taken_ && at_ == last_end_ && ReachesIntoSpent(last_main_, main) &&
      !copies_.WalkedBefore(bytes_.At(at_, Hashed(frame)), std::size_t(Hashed(frame))))
    padding_.Gap(0, walked_seconds_);
  last_main_ = main;
}

double Mp3FrameWalk::FramesLostAtSeconds() const {
  const double grid = padding_.LostAtSeconds();
  if (frames_lost_at_ < 0) return grid;
  return grid < 0 ? frames_lost_at_ : std::min(grid, frames_lost_at_);
}

void Mp3FrameWalk::PassOver(const MpegFrame& format, std::int64_t at, int frames, double seconds) {
  if (frame_taken_) {
    run_after_last_ = true;
  } else {
    places_ |= kInFront;
  }
  for (PassedOver& other : passed_over_) {
    if (SameStream(other.format, format)) {
      other.frames += frames;
      other.seconds += seconds;
      return;
    }
  }
  passed_over_.push_back({format, at, frames, seconds});
}

}  // namespace decodekit
