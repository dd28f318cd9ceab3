#pragma once
// The frames of an MPEG audio stream found by their headers alone: where the stream starts,
// and each of its frames after that, past bytes that belong to none (a tag, junk, frames of
// another format). The frame count before a decode and the decoder itself find a file's
// audio and walk it by these rules, so that what is counted is what decodes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audiodata/DecodedAudio.h"
#include "engine/audiodata/FrameCopies.h"
#include "engine/audiodata/Mp3Reservoir.h"
#include "engine/audiodata/PaddingGrid.h"

namespace decodekit {

// Bytes of an ID3v2 tag at the start of data (header, body and footer), or 0; the tag may
// claim more than size. A header of another version than 2 to 4, or whose size is not
// written seven bits a byte, is no tag: its bytes are not trusted to skip any audio.
std::size_t Id3v2Length(const std::uint8_t* data, std::size_t size);

// One MPEG audio frame header, as far as its length, its samples and its format go.
struct MpegFrame {
  bool valid = false;
  bool mpeg1 = false;
  bool mono = false;
  int layer = 0;    // 1, 2 or 3
  int rate = 0;     // Hz
  int samples = 0;  // per frame and channel
  int bytes = 0;    // the whole frame
  int kbps = 0;
  bool padded = false;  // its padding byte (slot), which keeps it at its bit rate
};

// The header at p (four bytes); not valid when they are no header of a frame of known length
// (free format, reserved fields).
MpegFrame ParseMpegFrame(const unsigned char* p);

// A frame of the stream the first frame opened: its bit rate may change, nothing else.
bool SameStream(const MpegFrame& first, const MpegFrame& frame);

// The bytes open with four frame headers of one layer III stream, each where the one before
// ends: MP3's own signature, which no other format's bytes make by chance.
bool OpensMp3Frames(const std::uint8_t* data, std::size_t size);

// A file's bytes by offset, for scans that mostly move forward.
class FrameBytes {
 public:
  virtual ~FrameBytes() = default;
  // The count bytes at offset, or nullptr when they are not all there.
  virtual const unsigned char* At(std::int64_t offset, int count) = 0;
};

// The samples per channel that a frame-count header in the frame at `at` announces (Xing or
// Info with its count, or VBRI): an encoder writes one in its file's first frame. -1 where
// the frame holds none.
std::int64_t Mp3CountedSamples(FrameBytes& bytes, std::int64_t at, const MpegFrame& frame);

// Where the audio of a file of size bytes lies: after an ID3v2 tag at its start, and before
// the tags that writers append after the last frame (ID3v1 with its extended block "TAG+",
// APEv2, Lyrics3v2, an ID3v2 tag with its footer), in any order.
struct Mp3Span {
  std::int64_t start = 0;
  std::int64_t end = 0;
};
Mp3Span FindMp3Span(FrameBytes& bytes, std::int64_t size);

// Frames of a format other than the stream's, passed over: their format (the first frame's
// header), where the first of them lies, how many there are and how long they play.
struct PassedOver {
  MpegFrame format;
  std::int64_t first_at = -1;
  int frames = 0;
  double seconds = 0;
};

// The first header in [start, start + within) followed at once by another of the same
// stream; false when there is none.
bool FindFirstFrame(FrameBytes& bytes, std::int64_t start, std::int64_t within, std::int64_t& at,
                    MpegFrame& frame);

// The stream of the file's audio in [start, end): of the formats whose frames lie there, the
// one that plays longest, the first met where two play as long. Its first frame is the first
// header of the search of FindFirstFrame when that format is the song's; else the first of the
// song's frames, and in_front says what lies before it, by format.
struct Mp3Stream {
  std::int64_t at = 0;
  MpegFrame first;
  std::vector<PassedOver> in_front;
};
bool FindMp3Stream(FrameBytes& bytes, std::int64_t start, std::int64_t within, std::int64_t end,
                   Mp3Stream& stream);

// The frames of first's stream from start to end, one after the other. Bytes that are no
// frame of it are passed over to the next two frames in a row, as a decoder finds its way
// back; a frame that does not fit before end holds nothing. Frames of another format two or
// more in a row are passed over whole and counted by format (with in_front, what lies before
// the stream), wherever they lie and however many they are.
class Mp3FrameWalk {
 public:
  Mp3FrameWalk(FrameBytes& bytes, std::int64_t start, std::int64_t end, const MpegFrame& first,
               const std::vector<PassedOver>& in_front = {});

  // The next frame of the stream, its offset and header; false at the end of the stream.
  bool Next(std::int64_t& at, MpegFrame& frame);
  // Where the walk came to the end of its bytes, whether the bytes after its last frame begin
  // a frame of the stream that does not fit before the end: the file is cut inside it.
  bool EndsInsideAFrame() const { return ends_inside_a_frame_; }
  // What was passed over so far, by format (in_front included), and how long it plays.
  const std::vector<PassedOver>& PassedOverFormats() const { return passed_over_; }
  double PassedOverSeconds() const;
  // Where those runs lie against the stream's frames walked so far: a set of PassedOverPlace
  // (in front of the first, between two, after the last).
  unsigned PassedOverPlaces() const { return places_ | (run_after_last_ ? kAfter : 0u); }
  // Where the stream's last frame walked so far begins (-1 before the first) and ends.
  std::int64_t LastStart() const { return last_start_; }
  std::int64_t LastEnd() const { return last_end_; }
  // Whether every frame walked so far has the first frame's bit rate.
  bool OneBitRate() const { return one_bit_rate_; }
  // The bytes of the stream's frames walked so far, and of the bytes passed over the bytes
  // that are none of zeros, tags or frames of any format.
  std::int64_t StreamBytes() const { return stream_bytes_; }
  std::int64_t JunkBytes() const { return junk_bytes_; }
  // How long the frames lost in holes of zeros between the stream's frames played, where every
  // frame has one bit rate: there a hole's length is its time, and the frame after it lies
  // where the frames before it say (zeros added between two frames lose none).
  double HoleSeconds() const;
  // Where frames were lost between two walked, how many the bytes do not say: the frame
  // before a gap is cut short by one that begins inside it and ends where the walk goes on (a
  // range gone), or the frames after bytes that are no frame, or after a frame that reaches
  // into what the frame before it spent (see Mp3Reservoir), leave the padding grid of a
  // constant-bit-rate stream (see PaddingGrid) by more frames than those bytes could hold. In
  // seconds of the frames walked before them; -1 where none were. Whole only once the walk
  // has ended.
  double FramesLostAtSeconds() const;

 private:
  void PassOver(const MpegFrame& format, std::int64_t at, int frames, double seconds);
  void CountHole(std::int64_t next_at);
  void NoteFramesLost(std::int64_t next_at);
  void NoteGap(std::int64_t next_at, const MpegFrame& next);
  void NoteReservoir(const MpegFrame& frame);

  FrameBytes& bytes_;
  std::int64_t at_;
  std::int64_t end_;
  MpegFrame first_;
  bool in_step_ = true;
  std::int64_t last_end_;
  std::vector<PassedOver> passed_over_;  // by format
  bool frame_taken_ = false;
  unsigned places_ = 0;
  bool run_after_last_ = false;  // a run passed over since the last frame taken
  bool ends_inside_a_frame_ = false;
  std::int64_t last_start_ = -1;  // of the stream's last frame walked
  bool one_bit_rate_ = true;
  std::int64_t hole_frames_ = 0;
  double walked_seconds_ = 0;
  double frames_lost_at_ = -1;
  PaddingGrid padding_;
  FrameCopies copies_;  // while padding_ has a grid
  Mp3MainData last_main_;  // of the last frame walked, while padding_ has a grid
  std::int64_t stream_bytes_ = 0;
  std::int64_t junk_bytes_ = 0;
  std::int64_t tags_end_ = 0;  // of the tags that open the gap walked
};

}  // namespace decodekit
