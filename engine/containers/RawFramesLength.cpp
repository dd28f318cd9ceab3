#include "engine/containers/RawFramesLength.h"

#include <algorithm>
#include <cstring>

#include "engine/audiodata/DownloadPieces.h"
#include "engine/audiodata/FrameCopies.h"
#include "engine/audiodata/Mp3Frames.h"
#include "engine/audiodata/PaddingGrid.h"
#include "engine/containers/RawFrameHeader.h"
#include "engine/containers/RepeatedConfigFrames.h"

namespace decodekit {

namespace {

// No writer pads a raw stream past the end of its last frame by more than this: those that
// pad at all round the file up to a block of its medium, a 2,048-byte disc sector or a
// 4,096-byte disk cluster. No frame holds a run as long either, as each opens with a sync
// word. An unfinished download leaves at least one 16 KiB piece of zeros, the least a
// download manager or torrent client fetches at a time.
constexpr std::size_t kWritersPaddingBytes = 8192;
// The zero bytes a frame ends in: at most 4 of AC-3, E-AC-3 and AAC (its last bytes are a
// check word or data), but of MP2 a quiet frame's whole rest (244 bytes measured of ffmpeg's
// at 22,050 Hz).
std::size_t MostEndingZeros(RawFrameKind kind, std::size_t frame_bytes) {
  return kind == RawFrameKind::kMpeg ? frame_bytes : 32;
}
// Text no frame holds: a run of printable bytes that long after the last frame is a page a
// server or proxy sent in place of the rest.
constexpr std::size_t kTextRunBytes = 32;

RawFrame Parse(const std::uint8_t* p, std::size_t avail) {
  // Layer III is our own decoder's, under any name it reads.
  const RawFrame f = ParseRawFrame(p, avail);
  return f.layer3 ? RawFrame() : f;
}

bool Same(const RawFrame& first, const RawFrame& frame) { return SameRawStream(first, frame); }

// A frame of first's stream at at that ends at the end or is followed by another header of it:
// no sync word in damaged bytes is taken for one.
bool FollowedFrameAt(const std::uint8_t* data, std::size_t size, std::size_t at,
                     const RawFrame& first) {
  const RawFrame frame = Parse(data + at, size - at);
  if (!Same(first, frame) || frame.bytes > size - at) return false;
  const std::size_t next = at + frame.bytes;
  return next == size || Same(first, Parse(data + next, size - next));
}

// The frame in [start, end) is cut short by one of first's stream that begins inside it and
// ends at next, where the walk goes on: the bytes after a range gone run on from there, and
// how many frames went with it nothing says. Bytes added after a whole frame leave it whole.
bool CutShortBy(const std::uint8_t* data, std::size_t start, std::size_t end, std::size_t next,
                const RawFrame& first) {
  if (end <= start) return false;
  for (std::size_t at = start + 1; at < end; ++at) {
    const RawFrame frame = Parse(data + at, next - at);
    if (Same(first, frame) && at + frame.bytes == next) return true;
  }
  return false;
}

// The bytes of the MPEG audio frame whose header is at p without its padding; 1 for none.
std::size_t UnpaddedBytes(const std::uint8_t* p) {
  if (!p) return 1;
  const MpegFrame frame = ParseMpegFrame(p);
  const int padding = frame.padded ? (frame.layer == 1 ? 4 : 1) : 0;
  return std::size_t(std::max(1, frame.bytes - padding));
}

// The count bytes at p begin a header of the stream whose first frame opened with opening:
// its sync word, which a LOAS frame shares with the high bits of its length.
bool BeginsHeader(RawFrameKind kind, const std::uint8_t* opening, const std::uint8_t* p,
                  std::size_t count) {
  if (count < 1 || p[0] != opening[0]) return false;
  if (count < 2) return true;
  return kind == RawFrameKind::kLoas ? (p[1] & 0xE0) == 0xE0 : p[1] == opening[1];
}

// A download's zeros begin at a piece's boundary. Zeros from the last frame's end, or from
// among the zeros a frame may end in, with no piece boundary before its end, are the frame's
// own and a writer's or a copy's (rounded up to a 32 or 64 KiB cluster), however many.
bool PieceBoundaryWithin(std::size_t from, std::size_t to) {
  return from > 0 && PieceBoundaryFrom(from) <= to;
}

std::size_t StreamStart(const std::uint8_t* data, std::size_t size) {
  return std::min(size, Id3v2Length(data, size));
}

class MemoryBytes : public FrameBytes {
 public:
  MemoryBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  const unsigned char* At(std::int64_t offset, int count) override {
    if (offset < 0 || count < 0 || std::size_t(offset) + std::size_t(count) > size_) return nullptr;
    return data_ + offset;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Where the tags that writers append after the last frame begin: the end of the bytes that
// can be the stream's, no earlier than from.
std::size_t TagsStart(const std::uint8_t* data, std::size_t size, std::size_t from) {
  MemoryBytes bytes(data, size);
  const Mp3Span span = FindMp3Span(bytes, std::int64_t(size));
  return std::clamp(std::size_t(std::max<std::int64_t>(0, span.end)), from, size);
}

bool Printable(std::uint8_t byte) {
  return (byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\n' || byte == '\r';
}

// Bytes between frames that are a tag, not missing frames: a file joined after the stream.
bool OpensTag(const std::uint8_t* data, std::size_t size) {
  return Id3v2Length(data, size) > 0 || (size >= 8 && std::memcmp(data, "APETAGEX", 8) == 0);
}

// Frames of first's kind in another format (a stream joined after one of another rate or
// channel count), two in a row: no missing frames.
bool OtherFormatAt(const std::uint8_t* data, std::size_t size, std::size_t at,
                   const RawFrame& first) {
  const RawFrame frame = Parse(data + at, size - at);
  if (frame.kind != first.kind || frame.bytes >= size - at) return false;
  const std::size_t next = at + frame.bytes;
  return Parse(data + next, size - next).kind == first.kind;
}

}  // namespace

double FramesSeconds(const std::uint8_t* data, std::size_t size) {
  double seconds = 0;
  std::size_t at = 0;
  RawFrame first;
  while (at < size) {
    const RawFrame frame = Parse(data + at, size - at);
    if (frame.kind == RawFrameKind::kNone || frame.kind == RawFrameKind::kLoas ||
        frame.bytes > size - at)
      return -1;
    if (at == 0) first = frame;
    if (!Same(first, frame)) return -1;
    seconds += frame.seconds;
    at += frame.bytes;
  }
  return at > 0 ? seconds : -1;
}

bool IsRawFrameStream(const std::uint8_t* data, std::size_t size) {
  const std::size_t start = StreamStart(data, size);
  const RawFrame first = Parse(data + start, size - start);
  if (first.kind == RawFrameKind::kNone || first.bytes >= size - start) return false;
  const std::size_t next = start + first.bytes;
  return Same(first, Parse(data + next, size - next));
}

ContainerLength RawFramesLength(const std::uint8_t* data, std::size_t size) {
  ContainerLength length;
  if (!IsRawFrameStream(data, size)) return length;
  std::size_t at = StreamStart(data, size);
  const RawFrame first = Parse(data + at, size - at);
  std::uint8_t opening[2];
  std::memcpy(opening, data + at, sizeof opening);
  // What the frames walked hold, and the bytes that are no frame between two of them.
  double seconds = 0;
  double frame_seconds = 0;  // of the frame before, for a LOAS frame that takes its format
  std::size_t frame_bytes = 0;
  std::size_t smallest = SIZE_MAX;
  std::size_t largest = 0;
  std::size_t hole_bytes = 0;
  double first_hole_at = -1;
  std::size_t last_frame = at;
  std::size_t frames_end = at;  // where the last whole frame ends
  // MPEG audio's padding, where frames lost between two can show.
  const MpegFrame mpeg =
      first.kind == RawFrameKind::kMpeg ? ParseMpegFrame(data + at) : MpegFrame();
  PaddingGrid padding(mpeg.layer, mpeg.samples, mpeg.kbps, mpeg.rate);
  RepeatedConfigFrames configs;  // of LOAS
  // The frames walked where either can show frames lost: a gap after which the walk meets one
  // again is a run written twice.
  const bool gridded = padding.Active() || first.kind == RawFrameKind::kLoas;
  FrameCopies copies;
  while (at < size) {
    const std::size_t left = size - at;
    const RawFrame frame = Parse(data + at, left);
    if (Same(first, frame)) {
      if (frame.bytes > left) {
        length.cut = true;
        break;
      }
      if (frame.seconds > 0) frame_seconds = frame.seconds;
      const double played = frame.seconds < 0 ? frame_seconds : frame.seconds;
      seconds += played;
      frame_bytes += frame.bytes;
      if (played > 0) {
        smallest = std::min(smallest, frame.bytes);
        largest = std::max(largest, frame.bytes);
      }
      if (first.kind == RawFrameKind::kMpeg) {
        const MpegFrame header = ParseMpegFrame(data + at);
        padding.Frame(header.kbps, header.padded);
      }
      if (first.kind == RawFrameKind::kLoas) configs.Frame(frame.seconds >= 0);
      if (gridded) copies.Walked(data + at, frame.bytes);
      last_frame = at;
      at += frame.bytes;
      frames_end = at;
      continue;
    }
    // Every frame here follows the one before: what is left too short for a header, and
    // opens as the stream's headers do, is one cut short.
    if (left < RawFrameHeaderBytes(first.kind) &&
        std::memcmp(data + at, opening, std::min(left, sizeof opening)) == 0) {
      length.cut = true;
      break;
    }
    // Bytes that are no frame: the stream goes on where two frames follow in a row (what lay
    // between is missing frames, unless it is a tag), or ends here (tags, padding, or what
    // took the place of the rest) when none do.
    std::size_t next = at + 1;
    while (next < size && !FollowedFrameAt(data, size, next, first)) ++next;
    if (next < size && !OpensTag(data + at, left) && !OtherFormatAt(data, size, at, first)) {
      if (first_hole_at < 0) first_hole_at = seconds;
      hole_bytes += next - at;
      if (length.frames_lost_at_seconds < 0 && CutShortBy(data, last_frame, at, next, first))
        length.frames_lost_at_seconds = seconds;
      const std::size_t next_bytes = Parse(data + next, size - next).bytes;
      if (gridded && copies.WalkedBefore(data + next, next_bytes)) {
        padding.Restart();
        configs.Restart();
      } else {
        // As many frames, unpadded, as the bytes could stand in place of; of LOAS, as many
        // as the smallest frame walked would fill.
        const std::size_t unpadded =
            UnpaddedBytes(first.kind == RawFrameKind::kMpeg ? data + last_frame : nullptr);
        padding.Gap((next - at + unpadded - 1) / unpadded, seconds);
        const std::size_t least = smallest == SIZE_MAX ? 1 : std::max<std::size_t>(1, smallest);
        configs.Gap((next - at + least - 1) / least, seconds);
      }
    } else {
      padding.Restart();  // a song joined after a tag, or one of another format
      configs.Restart();
    }
    if (next >= size) break;
    at = next;
  }
  padding.End();
  if (length.frames_lost_at_seconds < 0) length.frames_lost_at_seconds = padding.LostAtSeconds();
  if (length.frames_lost_at_seconds < 0) length.frames_lost_at_seconds = configs.LostAtSeconds();
  // The stream's bytes a second, and whether its frames are all of one size, but for the
  // padding byte or word that keeps an MPEG or AC-3 stream at its bit rate.
  const double byte_rate = seconds > 0 ? double(frame_bytes) / seconds : 0;
  const bool one_size = first.kind != RawFrameKind::kAdts && first.kind != RawFrameKind::kLoas &&
                        largest >= smallest && largest - smallest <= 4;
  if (hole_bytes > 0 && byte_rate > 0) {
    length.held_seconds = seconds + double(hole_bytes) / byte_rate;
    length.missing_from_seconds = first_hole_at;
    length.estimated = !one_size;
  }
  if (length.cut) return length;
  // After the last whole frame: tags, a writer's padding, or what an unfinished download or a
  // broken connection left in place of the rest. The zeros of a download begin inside the
  // last frame, whose header declares them as its own, or where the next frame should; so does
  // a page of text. Zeros after anything else (a tag's padding) are none of the stream's.
  const std::size_t tags = TagsStart(data, size, frames_end);
  std::size_t zeros = tags;
  while (zeros > last_frame && data[zeros - 1] == 0) --zeros;
  // The first bytes of the next frame's header, then the end or zeros: a download stopped
  // there, where writers end on a whole frame or a tag.
  const std::size_t kept = zeros > frames_end ? zeros - frames_end : 0;
  // Zeros that complete such a header may make it a frame's whose body is zeros, and zeros
  // run on past it.
  const bool header_zeroed = zeros > last_frame &&
                             zeros <= last_frame + RawFrameHeaderBytes(first.kind) &&
                             tags - frames_end > kWritersPaddingBytes;
  const bool header_begun =
      header_zeroed || (kept > 0 && kept < RawFrameHeaderBytes(first.kind) &&
                        BeginsHeader(first.kind, opening, data + frames_end, kept));
  const bool writers_zeros =
      zeros <= frames_end &&
      frames_end - zeros <= MostEndingZeros(first.kind, frames_end - last_frame) &&
      !PieceBoundaryWithin(zeros, frames_end);
  const bool download_zeros =
      zeros <= frames_end && !writers_zeros && tags - zeros > kWritersPaddingBytes;
  if (header_begun || download_zeros) {
    length.cut = true;
    // The platform decoder reads the whole frames alone: a header begun with zeros after it
    // can make it refuse the file whole (E-AC-3).
    if (header_begun)
      length.resumed = {StreamPiece{0, header_zeroed ? last_frame : frames_end, {}}};
    if (byte_rate > 0) {
      // Reckoned from the bytes: nothing in the stream names its length.
      const double held = length.held_seconds >= 0 ? length.held_seconds : seconds;
      length.whole_seconds = held + double(tags - std::min(zeros, frames_end)) / byte_rate;
      length.estimated = true;
    }
    return length;
  }
  std::size_t text = frames_end;
  while (text > last_frame && Printable(data[text - 1])) --text;
  std::size_t text_end = frames_end;
  while (text_end < tags && Printable(data[text_end])) ++text_end;
  // A Lyrics3 tag of the first version names no size: it is told by its opening alone.
  constexpr char kLyrics[] = "LYRICSBEGIN";
  const bool lyrics = tags - frames_end >= sizeof kLyrics - 1 &&
                      std::memcmp(data + frames_end, kLyrics, sizeof kLyrics - 1) == 0;
  if (!lyrics && text_end > frames_end && text_end - text >= kTextRunBytes) length.cut = true;
  // A connection broken inside the next frame's header leaves its first bytes before the page.
  const std::size_t header_end = std::min(tags, frames_end + RawFrameHeaderBytes(first.kind));
  if (!length.cut && frames_end < header_end && data[frames_end] == opening[0]) {
    for (std::size_t from = frames_end + 1; from < header_end && !length.cut; ++from) {
      std::size_t run = from;
      while (run < tags && run - from < kTextRunBytes && Printable(data[run])) ++run;
      length.cut = run - from >= kTextRunBytes;
    }
  }
  return length;
}

}  // namespace decodekit
