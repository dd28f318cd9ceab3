// Steps shared by the loaders of tagged project files (versions 6 to 9).
#include "engine/audio/Audio.h"
#include "engine/audio/JobMemory.h"
#include "engine/audio/JobMessages.h"
#include "formats/project/Pvxd.h"
#include "model/job/TranscriptionJob.h"

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), int(text.size()));
}

}  // namespace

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

bool Pvxd::FailShortOfMemory(const PvxdRecord& record,
                             const std::shared_ptr<TranscriptionJob>& job) {
  // The audio-length mode takes no song's memory, as with any other input.
  if (job->print_audio_length || !(record.sample_rate > 0)) return false;
  const double rate = double(record.sample_rate);
  const double song = job_memory::NeededBytes(record.stop_time - record.start_time, job->thread_count);
  const double available = job_memory::AvailableBytes();
  // Refused only where the song's own check, once the audio is decoded, would refuse it too:
  // the decode takes less than the song's need, and the samples it leaves often lie in room
  // the allocator has mapped already, which that check then finds as free as now.
  if (song <= available) return false;
  // Told its need from here, with those samples, so that a run given it passes both checks.
  const double needed =
      song + job_memory::HeldSamplesBytes(record.frame_count / rate, rate, record.channel_count);
  emit Message(NotEnoughMemoryText(Text(*job, &partivox_strings::Strings::NOT_ENOUGH_MEMORY),
                                   needed, available),
               false);
  job->Cancel(job);
  return true;
}

void Pvxd::FailOutOfMemory(const std::shared_ptr<TranscriptionJob>& job) {
  Emit(*job, &partivox_strings::Strings::OUT_OF_MEMORY);
  job->Cancel(job);
}

bool Pvxd::FinishAudio(const std::shared_ptr<TranscriptionJob>& job) {
  // The stored rate and channels were checked, so only audio too short to analyse (or the
  // audio-length mode) ends the job here, with the same message as a short audio input.
  Audio audio(job);
  QObject::connect(&audio, &Audio::Message, this, &Pvxd::Message);
  audio.ProcessDecodedWhole();
  return !job->cancelled;
}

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
  DecodeAmplitudes(s.bin_count, s.frame_count, record.spectrogram_bytes, s.min_level, s.max_level,
                   s.data);
  s.low_percentile = float(record.low_percentile);
  s.high_percentile = float(record.high_percentile);
  s.low_level = float(record.low_level);
  s.high_level = float(record.high_level);
  s.levels_known = true;
  job.gui_spectrograms.push_back(&s);
  job.spectrogram_ready = true;
}
