#pragma once
// Bounds every decoder applies to what a file declares and to what it decodes, so that a
// hostile or broken header cannot make the program divide by zero or allocate without limit.
#include <cstddef>
#include <cstdint>

#include "engine/decodekit/DecodedAudio.h"

namespace decodekit {

constexpr int kMaxChannels = 64;
constexpr long kMaxSampleRate = 1536000;
// About three hours of stereo audio at 48 kHz; keeps frame counts within int32 downstream.
constexpr std::size_t kMaxDecodedSamples = std::size_t(1) << 30;

// Throws std::runtime_error naming the codec when the stream's format is unusable
// (no channels, too many channels, a sample rate of 0 or beyond any real recording).
void CheckStreamFormat(const char* codec, long channels, long sample_rate);

// Sets the record's format on the first call and throws when a later part of the stream
// changes it (the record holds one format).
void SetOrCheckFormat(const char* codec, DecodedAudio& out, long channels, long sample_rate);

// Appends count interleaved samples; throws when the decode would pass kMaxDecodedSamples.
void AppendSamples(DecodedAudio& out, const float* samples, std::size_t count);

// Throws std::runtime_error with "<codec>: <what>" when nothing was decoded.
void RequireAudio(const char* codec, const DecodedAudio& out);

}  // namespace decodekit
