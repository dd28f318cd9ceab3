#pragma once
// The stream the platform-decoder helper writes on its standard output: a magic line, then
// records of a tag byte, a little-endian 32-bit payload length and the payload.
//   'F' format: rate, channels and bits per sample (int32 each; bits 16 = signed 16-bit)
//   'S' samples: interleaved signed 16-bit little-endian samples of the last format
//   'L' length: the duration the platform decoder announces, in milliseconds (two uint32,
//       low half first); samples beyond what it announces are still taken
//   'G' gap: silence placed where the sound's timestamps jump forward, in frames (two uint32,
//       low half first); it stands in the samples, apart from the sound decoded
//   'E' error: the platform decoder's error code (int32); the stream ends
//   'D' done: the decoder finished; the stream ends
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace decode_helper {

constexpr char kMagic[] = "PVXPCM1\n";
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;
constexpr std::uint32_t kMaxPayload = 1u << 20;
// What the helper asks the platform decoder for: 16-bit stereo at this rate.
constexpr int kStreamRate = 44100;
constexpr int kStreamChannels = 2;

enum RecordTag : char {
  kFormat = 'F',
  kSamples = 'S',
  kLength = 'L',
  kGap = 'G',
  kError = 'E',
  kDone = 'D'
};

// The record bytes, header included, for the writer.
std::string Record(char tag, const void* payload, std::uint32_t size);
std::string FormatRecord(std::int32_t rate, std::int32_t channels, std::int32_t bits);
std::string ErrorRecord(std::int32_t code);
std::string LengthRecord(std::int64_t milliseconds);
std::string GapRecord(std::uint64_t frames);

// A forward jump in the timestamps past this is a gap, beyond a decoder's jitter and frames.
constexpr std::int64_t kGapMicroseconds = 200000;

// Where one decoder's buffers go, for the writer: one after the other, except that a buffer
// whose start time jumps forward past kGapMicroseconds from where the sound so far ends is
// placed at its time, with silence before it. The first buffer starts the timeline wherever it
// starts (priming, pre-skip, edit lists); nothing moves backwards. A jump to a time at or past
// the length the decoder announces is a damaged timestamp, and so is any jump where it
// announces none: the sound follows on.
class SoundTimeline {
 public:
  explicit SoundTimeline(int rate) : rate_(rate) {}

  // The frames of silence to send before a buffer of frames starting at start_us (negative
  // when unknown), with the decoder's length (0 or less when unknown).
  std::uint64_t SilenceBefore(std::int64_t start_us, std::int64_t frames, std::int64_t length_us);

  // What to send for a buffer, of digital silence or not: first gap frames of silence and
  // zeros frames of zeros (buffers held back before it), then silence frames of silence and
  // the buffer itself, unless it is held back.
  struct Placed {
    std::uint64_t gap = 0;
    std::uint64_t zeros = 0;
    std::uint64_t silence = 0;
    bool held = false;
  };
  // As SilenceBefore, except that buffers of digital silence whose start jumps forward are
  // held back: a platform decoder fills a gap it meets with them, timed past the gap, and then
  // times the sound after them back inside them. Where the next sound does so, they are left
  // out and it is placed at its own time; where it follows them, they are sent as they came.
  Placed Place(std::int64_t start_us, std::int64_t frames, std::int64_t length_us, bool silent);
  // What is held back at the end, to be sent as it came.
  Placed Finish(std::int64_t length_us);

 private:
  double JumpUs(std::int64_t start_us) const;

  int rate_;
  std::int64_t frames_ = 0;  // sent so far, silence included
  bool timed_ = false;       // a start time has come
  double origin_us_ = 0;     // the time of the first frame, once timed
  std::int64_t held_start_us_ = 0;  // of the silent buffers held back
  std::int64_t held_frames_ = 0;
};

// Reads the stream as it arrives, in pieces of any size, appending the samples to a vector
// that never grows past sample_limit. Anything off the format (wrong magic, an unknown tag,
// a length out of range, samples before a format, a format other than the one asked for,
// bytes after the end) makes it Invalid, and it reads no further. An announced length whose
// samples would pass sample_limit makes it TooLong at once, before the samples come.
class StreamReader {
 public:
  enum class State { Reading, Done, DecoderError, Invalid, TooLong };

  StreamReader(std::int32_t rate, std::int32_t channels, std::size_t sample_limit);

  // Length records are passed over: the file's header holds a length its writer left
  // unfilled, from which the decoder's figure is drawn. The sample limit still holds.
  void IgnoreLengths() { heed_lengths_ = false; }
  // Gap records are passed over, the sound after them following on: the container measures
  // no pauses, and a jump in its times is a join or damage, neither music nor a pause.
  void IgnoreGaps() { heed_gaps_ = false; }

  // May throw std::bad_alloc from growing samples.
  State Feed(const char* data, std::size_t size, std::vector<std::int16_t>& samples);

  State state() const { return state_; }
  bool begun() const { return magic_seen_; }  // the magic line has come
  bool format_seen() const { return format_seen_; }
  std::int32_t error_code() const { return error_code_; }
  const std::string& problem() const { return problem_; }
  // Once TooLong: the samples the stream would have held, as announced or as sent so far.
  double samples_asked() const { return samples_asked_; }
  bool length_announced() const { return length_announced_; }  // the first of the two
  // Of the frames in the samples, those of silence placed at gaps, and the frame where the
  // first of them begins (-1 when none was placed).
  std::int64_t placed_frames() const { return placed_frames_; }
  std::int64_t first_placed_at() const { return first_placed_at_; }
  // Each stretch of silence placed, as the frame it begins at and its frames, in order.
  const std::vector<std::pair<std::int64_t, std::int64_t>>& placed() const { return placed_; }

 private:
  State Fail(const char* why);
  State TakeRecord(char tag, const char* payload, std::uint32_t size,
                   std::vector<std::int16_t>& samples);

  std::int32_t rate_, channels_;
  std::size_t sample_limit_;
  double samples_asked_ = 0;
  bool length_announced_ = false;
  std::int64_t placed_frames_ = 0;
  std::int64_t first_placed_at_ = -1;
  std::vector<std::pair<std::int64_t, std::int64_t>> placed_;
  bool heed_lengths_ = true;
  bool heed_gaps_ = true;
  State state_ = State::Reading;
  bool magic_seen_ = false;
  bool format_seen_ = false;
  std::int32_t error_code_ = 0;
  std::string pending_;
  std::string problem_;
};

}  // namespace decode_helper
