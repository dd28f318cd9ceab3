/*
 * Holds a decode to a usable format, a longest duration and a memory budget, throwing at the first
 * bound passed. The format goes into the record before samples are appended, since the duration
 * and the bytes per sample are worked out from it. An append is checked before the record grows,
 * so a refused one leaves the samples as they were.
 */
#include "engine/audiodata/DecodeLimits.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace decodekit {

void CheckStreamFormat(const char* codec, long channels, long sample_rate) {
  if (channels < 1 || channels > kMaxChannels)
    throw InvalidHeader(std::string(codec) + ": unsupported channel count " +
                             std::to_string(channels));
  if (sample_rate < kMinSampleRate || sample_rate > kMaxSampleRate)
    throw InvalidSampleRate(std::string(codec) + ": unsupported sample rate " +
                             std::to_string(sample_rate) + " Hz");
}

void SetOrCheckFormat(const char* codec, DecodedAudio& out, long channels, long sample_rate) {
  // Zero channels marks a format not yet set; a refused one throws before either field is written,
  // so the record stays that way.
  if (out.channel_count == 0) {
    CheckStreamFormat(codec, channels, sample_rate);
    out.channel_count = static_cast<int>(channels);
    out.sample_rate = static_cast<int>(sample_rate);
    return;
  }
  if (channels != out.channel_count || sample_rate != out.sample_rate)
    throw InvalidHeader(
        std::string(codec) + ": stream changes its format from " +
        std::to_string(out.channel_count) + " ch " + std::to_string(out.sample_rate) + " Hz to " +
        std::to_string(channels) + " ch " + std::to_string(sample_rate) + " Hz");
}

double DecodeBytesPerSample(double sample_rate) {
  constexpr double kTargetRate = 44100.0;
  // At 22050 Hz each sample becomes two, giving 4 + 2 + 4 = 10 bytes; from 44100 Hz up it is 8.
  const double resampled = sample_rate > 0 ? kTargetRate / sample_rate : 1.0;
  return 4.0 + 2.0 + 2.0 * std::max(1.0, resampled);
}

namespace {

double BytesPerSample(const DecodedAudio& out) { return DecodeBytesPerSample(out.sample_rate); }

}  // namespace

std::size_t SampleLimit(const DecodedAudio& out) {
  const double samples = out.memory_budget_bytes / BytesPerSample(out);
  // Negated so that NaN takes the cap too; the default budget of 1e300 also ends here, as
  // converting so large a double to size_t is undefined.
  if (!(samples < double(kMaxDecodedSamples))) return kMaxDecodedSamples;
  return samples > 0.0 ? std::size_t(samples) : 0;
}

void CheckSampleCount(const DecodedAudio& out, std::size_t count) {
  const double seconds =
      out.sample_rate > 0 && out.channel_count > 0
          ? double(count) / double(out.channel_count) / double(out.sample_rate)
          : 0.0;
  if (seconds > kMaxSongSeconds)
    throw TooLongRecording("decoded audio lasts longer than the longest song transcribed");
  if (count > kMaxDecodedSamples)
    throw std::runtime_error("decoded audio is longer than the supported maximum of " +
                             std::to_string(kMaxDecodedSamples) + " samples");
  // SampleLimit never exceeds the cap tested just above, so only the memory budget can fail here.
  if (count > SampleLimit(out))
    throw TooLongForMemory("decoded audio would need more memory than is available", seconds,
                           double(count) * BytesPerSample(out));
}

void AppendSamples(DecodedAudio& out, const float* samples, std::size_t count) {
  // Subtracting keeps a huge count from wrapping the sum below; it relies on the record holding no
  // more than the cap.
  if (count > kMaxDecodedSamples - out.samples.size())
    throw std::runtime_error("decoded audio is longer than the supported maximum of " +
                             std::to_string(kMaxDecodedSamples) + " samples");
  CheckSampleCount(out, out.samples.size() + count);
  out.samples.insert(out.samples.end(), samples, samples + count);
}

void RequireAudio(const char* codec, const DecodedAudio& out) {
  if (out.channel_count == 0 || out.samples.empty())
    throw std::runtime_error(std::string(codec) + ": no audio frames found");
}

}  // namespace decodekit
