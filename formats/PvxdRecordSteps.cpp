// Steps shared by the loaders of tagged project files (versions 6 to 9).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "engine/AudioConversion.h"
#include "formats/Pvxd.h"
#include "model/TranscriptionJob.h"

namespace {

constexpr int kProcessingRate = 44100;
constexpr int kTargetChannels = 2;
constexpr int32_t kShortestAudioFrames = 4;

// Passes the length along, so a zero byte inside the text does not cut it short.
QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), int(text.size()));
}

}  // namespace

// Rate, channel count and frame count describe the audio as stored; FinishAudio reads them and
// then replaces them with those of the converted samples.
void Pvxd::ApplyHeader(const PvxdRecord& record, TranscriptionJob& job) const {
  job.creator_version = record.created_version;
  job.source_path = FromUtf8(record.source_path);
  job.title = FromUtf8(record.title);
  job.sheet_title = job.title;
  job.start_time = record.start_time;
  job.stop_time = record.stop_time;
  job.sample_rate = double(record.sample_rate);
  job.channel_count = record.channel_count;
  job.frame_count = record.frame_count;
}

// Converts the stored samples to the processing rate and folds their channels, then decides
// whether loading goes on. False means the format was refused or the job is cancelled.
bool Pvxd::FinishAudio(const std::shared_ptr<TranscriptionJob>& job) {
  TranscriptionJob& j = *job;
  int channels = j.channel_count;
  // Rounds to a whole rate, 44099.6 to 44100; the cap keeps a huge stored rate within int.
  const int source_rate = int(std::min(j.sample_rate + 0.5, 2147483647.0));
  try {
    ResamplePcm16(kProcessingRate, source_rate, channels, j.samples);
  } catch (const std::invalid_argument&) {
    FailInvalidFormat(job);
    return false;
  } catch (const std::length_error&) {
    // A tiny stored rate would ask for more audio than any recording holds.
    FailInvalidFormat(job);
    return false;
  }
  FoldChannels(kTargetChannels, channels, j.samples);
  j.channel_count = channels;
  j.sample_rate = kProcessingRate;
  // Samples are interleaved, so 88200 values in 2 channels are 44100 frames.
  j.frame_count = int32_t(j.samples.size() / size_t(channels));
  j.mono = MonoMix(j.samples, channels, j.frame_count);
  // Too short to analyse: the job ends quietly, as it does for a short audio input.
  if (j.frame_count >= kShortestAudioFrames) {
    j.audio_ready = true;
  } else {
    j.Cancel(job);
  }
  if (j.print_audio_length) {
    const double ms = j.cancelled ? -1.0 : j.duration * 1000.0 + 0.5;
    // Only a finite value below 9e18 is cast, as it fits long long; anything else prints -1, like
    // a cancelled job.
    const long long shown = std::isfinite(ms) && std::fabs(ms) < 9e18 ? (long long)ms : -1;
    std::printf("AUDIO_LENGTH=%lld ms\n", shown);
    std::fflush(stdout);
    // A run that asks for the length needs nothing more, so cancelling here makes the result
    // false.
    j.Cancel(job);
  }
  return !j.cancelled;
}

// Without stored amplitudes the project counts as compact and its spectrogram is left untouched.
void Pvxd::ApplySpectrogram(const PvxdRecord& record, TranscriptionJob& job) const {
  if (record.spectrogram_bytes.empty()) {
    job.compact_project = true;
    return;
  }
  Spectrogram& s = job.spectrogram;
  s.time_step = record.spectrogram_time_step;
  s.Init(record.spectrogram_start, record.spectrogram_stop, record.bins_per_key);
  s.min_level = float(record.level_min);
  s.max_level = float(record.level_max);
  // The levels are set before this call because the stored bytes are decoded against them.
  DecodeAmplitudes(s.bin_count, s.frame_count, record.spectrogram_bytes, s.min_level, s.max_level,
                   s.data);
  s.low_percentile = float(record.low_percentile);
  s.high_percentile = float(record.high_percentile);
  s.low_level = float(record.low_level);
  s.high_level = float(record.high_level);
  s.levels_known = true;
  // This pointer leads into the job itself, so it is valid only as long as the job lives.
  job.gui_spectrograms.push_back(&s);
  job.spectrogram_ready = true;
}
