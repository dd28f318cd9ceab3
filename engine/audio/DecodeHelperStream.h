#pragma once
// The stream the platform-decoder helper writes on its standard output: a magic line, then
// records of a tag byte, a little-endian 32-bit payload length and the payload.
//   'F' format: rate, channels and bits per sample (int32 each; bits 16 = signed 16-bit)
//   'S' samples: interleaved signed 16-bit little-endian samples of the last format
//   'L' length: the duration the platform decoder announces, in milliseconds (two uint32,
//       low half first); samples beyond what it announces are still taken
//   'E' error: the platform decoder's error code (int32); the stream ends
//   'D' done: the decoder finished; the stream ends
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace decode_helper {

constexpr char kMagic[] = "PVXPCM1\n";
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;
constexpr std::uint32_t kMaxPayload = 1u << 20;
// What the helper asks the platform decoder for: 16-bit stereo at this rate.
constexpr int kStreamRate = 44100;
constexpr int kStreamChannels = 2;

enum RecordTag : char { kFormat = 'F', kSamples = 'S', kLength = 'L', kError = 'E', kDone = 'D' };

// The record bytes, header included, for the writer.
std::string Record(char tag, const void* payload, std::uint32_t size);
std::string FormatRecord(std::int32_t rate, std::int32_t channels, std::int32_t bits);
std::string ErrorRecord(std::int32_t code);
std::string LengthRecord(std::int64_t milliseconds);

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

 private:
  State Fail(const char* why);
  State TakeRecord(char tag, const char* payload, std::uint32_t size,
                   std::vector<std::int16_t>& samples);

  std::int32_t rate_, channels_;
  std::size_t sample_limit_;
  double samples_asked_ = 0;
  bool length_announced_ = false;
  bool heed_lengths_ = true;
  State state_ = State::Reading;
  bool magic_seen_ = false;
  bool format_seen_ = false;
  std::int32_t error_code_ = 0;
  std::string pending_;
  std::string problem_;
};

}  // namespace decode_helper
