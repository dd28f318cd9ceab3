/*
 * Turns encoded audio, from a file or from bytes in memory, into interleaved 16-bit samples, and
 * the samples back into Ogg Vorbis. Both loaders let the decoder table fill a fresh DecodedAudio
 * and pass it to SetSamples, which alone writes new audio into the clip. LoadFile also copies the
 * decode's findings, some before it tests the result and some after SetSamples. A load that fails
 * before SetSamples leaves the former samples and counts standing, so the return value, not
 * loaded, tells whether it succeeded.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>

#include "engine/audio/AnnouncedAudio.h"
#include "engine/audio/DamagedSamples.h"
#include "engine/audio/OggVorbisEncode.h"
#include "engine/decodekit/DecoderTable.h"
#include "engine/audiodata/HeldAudio.h"

// The numbers are what project files store, so an existing one must keep its extension; another
// would send stored bytes to the wrong decoder.
AudioClip::AudioClip()
    : codec_names{{0, "ogg"},  {1, "wav"}, {2, "wv"}, {3, "flac"},
                  {4, "opus"}, {5, "mpc"}, {6, "mp3"}} {}

// Clearing the map leaves LoadFromMemory throwing for every index, while loaded and the counts
// keep their values.
void AudioClip::Clear() {
  codec_names.clear();
  samples.clear();
  samples.shrink_to_fit();
}

bool AudioClip::LoadFile(const std::string& path, double memory_budget_bytes) {
  auto decoded = std::make_shared<decodekit::DecodedAudio>();
  decoded->memory_budget_bytes = memory_budget_bytes;
  try {
    decodekit::DecoderTable().Load(decoded.get(), path);
  } catch (const std::exception&) {
    return false;
  }
  // Copied before the channel test, so that a failed decode still tells why it failed.
  rejected = decoded->rejected;
  sample_rate_rejected = decoded->sample_rate_rejected;
  out_of_memory = decoded->out_of_memory;
  too_long = decoded->too_long;
  allocation_failed = decoded->allocation_failed;
  decoded_seconds = decoded->decoded_seconds;
  decoded_bytes = decoded->decoded_bytes;
  rejection = decoded->rejection;
  held_seconds = decoded->held_seconds;
  held_apart = decoded->held_apart;
  held_apart_seconds = decoded->held_apart_seconds;
  whole_seconds = decoded->whole_seconds;
  held_cut = decoded->held_cut;
  missing_from_seconds = decoded->missing_from_seconds;
  frames_lost_at_seconds = decoded->frames_lost_at_seconds;
  dropped_seconds = decoded->dropped_seconds;
  whole_estimated = decoded->whole_estimated;
  resumed_stream = decoded->resumed_stream;
  apart_links = decoded->apart_links;
  declined = decoded->declined;
  pauses_timed = decoded->pauses_timed;
  held_repeated_seconds = decoded->held_repeated_seconds;
  held_shifted = decoded->held_shifted;
  held_twice_passed_seconds = decoded->held_twice_passed_seconds;
  held_damaged_seconds = decoded->held_damaged_seconds;
  held_damaged_at_end_seconds = decoded->held_damaged_at_end_seconds;
  head_damaged = decoded->head_damaged;
  zeros_from_seconds = decoded->zeros_from_seconds;
  if (decoded->channel_count == 0) return false;
  try {
    SetSamples(decoded);
  } catch (const std::bad_alloc&) {
    rejected = allocation_failed = true;
    rejection = "out of memory";
    return false;
  }
  // These describe the audio now held, so they wait until SetSamples has succeeded.
  announced_frames = decoded->announced_frames;
  cut_off = decoded->cut_off;
  pages_missing = decoded->pages_missing;
  passed_over_seconds = decoded->passed_over_seconds;
  other_format_places = decoded->other_format_places;
  // Must follow the copies above: it reads and adds to passed_over_seconds and
  // other_format_places.
  TellFileJoinedAfter(path, decoded->other_file_at);
  return true;
}

void AudioClip::TellFileJoinedAfter(const std::string& path, std::int64_t at) {
  if (at < 0) return;
  // Damage told already is not to be called another format's audio.
  if (passed_over_seconds > 0 && other_format_places == 0) return;
  const double seconds = AnnouncedSeconds(ReadAnnouncedAudioAt(QString::fromStdString(path), at));
  if (seconds <= decodekit::kUntoldLossSeconds) return;
  passed_over_seconds += seconds;
  held_apart = true;
  other_format_places |= decodekit::kAfter;
}

bool AudioClip::LoadFromMemory(std::int32_t codec_index, const std::vector<std::uint8_t>& bytes) {
  auto codec = codec_names.find(codec_index);
  // Thrown outside the try blocks, so a bad index reaches the caller instead of becoming false.
  if (codec == codec_names.end()) throw std::out_of_range("invalid map<K, T> key");
  auto decoded = std::make_shared<decodekit::DecodedAudio>();
  try {
    decodekit::DecoderTable().Load(decoded.get(), codec->second, bytes);
  } catch (const std::exception&) {
    return false;
  }
  allocation_failed = decoded->allocation_failed;
  if (decoded->channel_count == 0) return false;
  try {
    SetSamples(decoded);
  } catch (const std::bad_alloc&) {
    allocation_failed = true;
    return false;
  }
  return true;
}

void AudioClip::SetSamples(const std::shared_ptr<decodekit::DecodedAudio>& decoded) {
  const std::vector<float>& in = decoded->samples;
  const std::int32_t channels = decoded->channel_count;
  // A trailing partial frame is dropped: 7 stereo samples give 3 frames and n = 6. No channels
  // gives 0 without dividing.
  const std::int32_t frames = channels > 0 ? std::int32_t(in.size() / std::size_t(channels)) : 0;
  const std::size_t n = std::min(in.size(), std::size_t(channels) * std::size_t(frames));
  // Made before anything changes, so that a failed allocation leaves the clip as it was.
  std::vector<std::int16_t> converted(n);

  // Non-finite samples (possible in float WAV) count as silence: they have no level to keep.
  auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  // Damaged windows leave the peak alone, or one absurd sample would silence the song; their
  // samples are clamped, and a burst's silenced.
  const damaged_samples::Found found = damaged_samples::FindDamage(
      in.data(), std::size_t(frames), channels, damaged_samples::WindowFrames(decoded->sample_rate),
      decoded->burst_level, decoded->suspect_spans, decoded->gain_leap_spans);
  const float peak = found.peak;
  // Decoders give 16-bit sources as s / 32768, so within full scale the inverse gives every
  // sample back exactly (the beat networks were trained on those values); only louder audio
  // is scaled down, its peak to 32767.
  const double scale = peak > 1.0f ? 32767.0 / peak : 32768.0;
  // The clamp comes before the cast, which would wrap 1.0, scaled to 32768, round to -32768.
  for (std::size_t i = 0; i < n; ++i)
    converted[i] = std::int16_t(std::clamp(std::lround(finite(in[i]) * scale), -32768L, 32767L));
  // Bursts are frame ranges with the end left out: first 100 and end 110 in stereo clear samples
  // 200 to 219. This has to follow the conversion, which would overwrite the zeros.
  for (const auto& [first, end] : found.bursts)
    std::fill(converted.begin() + std::ptrdiff_t(first * std::size_t(channels)),
              converted.begin() + std::ptrdiff_t(end * std::size_t(channels)), std::int16_t(0));
  samples = std::move(converted);
  // Emptied first, as a clip loaded again would keep the former audio's stretches.
  silenced_seconds.clear();
  if (decoded->sample_rate > 0)
    for (const auto& [first, end] : found.bursts)
      silenced_seconds.emplace_back(double(first) / decoded->sample_rate,
                                    double(end) / decoded->sample_rate);
  sample_rate = decoded->sample_rate;
  channel_count = channels;
  frame_count = frames;
  damaged_seconds = decoded->sample_rate > 0 ? double(found.damaged_frames) / decoded->sample_rate : 0;
  // Frame 0 is a real place for damage, so only a negative index gives -1.
  damaged_from_seconds = decoded->sample_rate > 0 && found.first_damaged >= 0
                             ? double(found.first_damaged) / decoded->sample_rate
                             : -1;
  loaded = true;
}

bool AudioClip::EncodeOggVorbis(float quality, std::vector<std::uint8_t>& out) const {
  // Keeps the division below from a zero count, and refuses a clip never loaded, whose count is
  // -1.
  if (channel_count < 1) return false;
  // Never read past the samples, whatever frame_count claims.
  const std::size_t frames = std::min<std::size_t>(std::size_t(std::max(frame_count, 0)),
                                                   samples.size() / std::size_t(channel_count));
  // Without the leading colons the name would find this member, not the encoder's function.
  return ::EncodeOggVorbis(samples.data(), frames, channel_count, sample_rate, quality, out);
}
