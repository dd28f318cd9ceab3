#include "engine/decodekit/WavDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/audiodata/DecodeLimits.h"
#include "engine/audiodata/HeldAudio.h"
#include "engine/decodekit/Rf64Sizes.h"
#include "engine/decodekit/WavChunks.h"
#include "engine/decodekit/ZeroTail.h"

namespace decodekit {
namespace {

// What a file of an encoding our reader does not decode holds, at the least: the whole
// blocks of the part another decoder reads but its last, which that decoder may trim as
// padding, and every other part's whole blocks (apart); -1 when a part's encoding gives no
// measure.
double LeastSecondsHeld(const WavLayout& layout, double& apart) {
  double seconds = 0;
  apart = 0;
  for (const WavPart& part : layout.parts) {
    const double held = WavSecondsIn(part.format, part.bytes);
    if (held < 0) return -1;
    if (!part.read) apart += held;
    seconds += part.read ? std::max(0.0, held - WavBlockSeconds(part.format)) : held;
  }
  return seconds;
}

}  // namespace

void WavDecoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  const bool rf64 = size >= 12 && IsRf64Form(data);
  if (size < 12 || (std::memcmp(data, "RIFF", 4) != 0 && !rf64) ||
      std::memcmp(data + 8, "WAVE", 4) != 0)
    throw std::runtime_error("WAV: not a RIFF WAVE file");

  const WavLayout layout = WalkWavChunks(data, size, rf64);
  // From here the file is a RIFF WAVE file of a layout we read: what fails is final.
  if (!layout.have_format) throw InvalidHeader("WAV: no format chunk");
  if (!layout.have_data) throw InvalidHeader("WAV: no data chunk");
  const WavFormat& format = layout.format;
  std::size_t frames = 0;
  for (const WavPart& part : layout.parts)
    if (part.read) frames += part.bytes / format.block_align;
  if (!WavDecodes(format)) {
    const bool any_block = std::any_of(layout.parts.begin(), layout.parts.end(), [&](const WavPart& part) {
      return part.read && part.bytes >= format.block_align;
    });
    if (!any_block) throw InvalidHeader("WAV: no audio frames found");
    ForeignEncoding handed_on("WAV: encoding " + std::to_string(format.encoding));
    handed_on.held_seconds = LeastSecondsHeld(layout, handed_on.held_apart_seconds);
    handed_on.held_apart = layout.parts.size() > 1;
    throw handed_on;
  }

  // The file announces what its first data chunk and every joined file read on declare.
  if (layout.size_known) {
    std::uint64_t declared = layout.declared_audio_bytes / format.block_align;
    for (std::size_t i = 1; i < layout.parts.size(); ++i) {
      const WavPart& part = layout.parts[i];
      if (part.read) declared += std::min<std::uint64_t>(part.declared_bytes, INT64_MAX) / format.block_align;
    }
    out.announced_frames = std::int64_t(std::min<std::uint64_t>(declared, INT64_MAX));
  }
  const std::size_t channels = std::size_t(format.channels);
  std::size_t count = frames * channels;
  if (count > kMaxDecodedSamples)
    throw InvalidHeader("WAV: data chunk is longer than the supported maximum");
  SetOrCheckFormat("WAV", out, format.channels, format.sample_rate);
  CheckSampleCount(out, count);
  out.samples.resize(count);
  const std::size_t step = std::size_t(format.bits / 8);
  std::size_t i = 0;
  double apart_seconds = 0;
  bool own_format_apart = false;
  for (const WavPart& part : layout.parts) {
    if (!part.read) {
      apart_seconds += std::max(0.0, WavSecondsIn(part.format, part.bytes));
      own_format_apart |= SameWavFormat(part.format, format);
      continue;
    }
    const std::uint8_t* audio = data + part.at;
    const std::size_t samples = part.bytes / format.block_align * channels;
    for (std::size_t s = 0; s < samples; ++s) out.samples[i++] = ReadWavSample(audio + s * step, format);
  }
  RequireAudio("WAV", out);
  // What the file holds: the audio read and every part beside it.
  AccountForHeldAudio(KeptSeconds(out) + apart_seconds, out);
  out.held_apart = out.passed_over_seconds > 0;
  // Only files of other formats joined after the song's: told as audio of another format.
  if (out.held_apart && !own_format_apart) out.other_format_places = kAfter;
  if (layout.other_file_at > 0) out.other_file_at = std::int64_t(layout.other_file_at);
  if (layout.parts.size() == 1) {
    const WavPart& part = layout.parts.front();
    PcmSound sound;
    sound.begin = part.at;
    sound.end = part.at + part.bytes;
    sound.frame_bytes = format.block_align;
    sound.sample_rate = double(format.sample_rate);
    sound.frame_peak = [&format, channels, step](const std::uint8_t* frame) {
      float peak = 0;
      for (std::size_t c = 0; c < channels; ++c)
        peak = std::max(peak, std::abs(ReadWavSample(frame + c * step, format)));
      return peak;
    };
    out.zeros_from_seconds = ZerosToTheEndFrom(MemorySource(data, size), sound);
  }
}

}  // namespace decodekit
