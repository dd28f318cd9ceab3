#pragma once
// Bounds every decoder applies to what a file declares and to what it decodes, so that a
// hostile or broken header cannot make the program divide by zero or allocate without limit.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/audiodata/DecodedAudio.h"

namespace decodekit {

constexpr int kMaxChannels = 64;
constexpr long kMaxSampleRate = 1536000;
// Below this no recording is made, and resampling to 44100 Hz would multiply the audio.
constexpr long kMinSampleRate = 4000;
// About three hours of stereo audio at 48 kHz; keeps frame counts within int32 downstream.
constexpr std::size_t kMaxDecodedSamples = std::size_t(1) << 30;
// The longest song the program transcribes, whatever its format (MIDI included): three hours.
// A decode stops as soon as it passes it, and a header announcing more is refused unread.
constexpr double kMaxSongSeconds = 3 * 3600.0;

// A file this decoder recognises as its own whose header is invalid. The verdict is final:
// such a file is not handed to any other decoder, whose reaction to the same bytes nobody
// controls.
class InvalidHeader : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class InvalidSampleRate : public InvalidHeader {
 public:
  using InvalidHeader::InvalidHeader;
};
// A file in this decoder's container, sound as far as it was read, whose encoding the decoder
// does not decode (a WAV of ADPCM): it goes on to the platform decoder.
class ForeignEncoding : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // What the container holds, as DecodedAudio's fields of the same names say.
  double held_seconds = -1;
  bool held_apart = false;
  double held_apart_seconds = 0;
  double whole_seconds = -1;
  bool cut = false;  // DecodedAudio's held_cut
  bool pauses_timed = false;
};
// A stream longer than the memory budget allows: as final, since another decoder would
// produce the same samples.
class TooLongForMemory : public InvalidHeader {
 public:
  TooLongForMemory(const std::string& what, double seconds, double bytes)
      : InvalidHeader(what), seconds(seconds), bytes(bytes) {}
  double seconds;  // how far the decode had come
  double bytes;    // what it would have held there
};
// A stream that lasts longer than kMaxSongSeconds: as final.
class TooLongRecording : public InvalidHeader {
 public:
  using InvalidHeader::InvalidHeader;
};

// The bytes of a memory budget a decode spends on each sample at this rate: the float sample,
// its 16-bit copy and its copy resampled to 44100 Hz.
double DecodeBytesPerSample(double sample_rate);
// The most samples (all channels) a decode of out's format may hold: kMaxDecodedSamples, or
// fewer when out's memory budget (DecodeBytesPerSample each) allows fewer.
std::size_t SampleLimit(const DecodedAudio& out);
// Throws TooLongRecording when count samples of out's format last longer than
// kMaxSongSeconds, TooLongForMemory when they would pass SampleLimit, std::runtime_error when
// they would pass kMaxDecodedSamples.
void CheckSampleCount(const DecodedAudio& out, std::size_t count);

// Throws InvalidHeader naming the codec when the stream's format is unusable (no channels,
// too many channels), InvalidSampleRate for a rate outside kMinSampleRate..kMaxSampleRate.
void CheckStreamFormat(const char* codec, long channels, long sample_rate);

// Sets the record's format on the first call and throws when a later part of the stream
// changes it (the record holds one format).
void SetOrCheckFormat(const char* codec, DecodedAudio& out, long channels, long sample_rate);

// Appends count interleaved samples; throws as CheckSampleCount does.
void AppendSamples(DecodedAudio& out, const float* samples, std::size_t count);

// Throws std::runtime_error with "<codec>: <what>" when nothing was decoded.
void RequireAudio(const char* codec, const DecodedAudio& out);

}  // namespace decodekit
