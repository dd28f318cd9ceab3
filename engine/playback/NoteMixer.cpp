#include "engine/playback/NoteMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/playback/PianoSampleBank.h"
#include "model/job/TranscriptionJob.h"

namespace {

constexpr double kSampleLimit = 32767.0;

// Frame of a song time, rounded, kept well inside 64 bits for absurd times.
int64_t FrameAt(double seconds, double origin_seconds, double rate) {
  const double frame = (seconds - origin_seconds) * rate + 0.5;
  if (!(frame > -1e15)) return INT64_MIN / 2;  // NaN and far before the origin
  if (frame > 1e15) return INT64_MAX / 2;
  return static_cast<int64_t>(frame);
}

}  // namespace

NoteMixer::NoteMixer(PianoSampleBank* bank) : bank_(bank) {}

bool NoteMixer::MixNotes(int64_t start_frame, double gain, std::shared_ptr<TranscriptionJob> job,
                         std::vector<int16_t>& block, double origin_seconds, LockMode lock_mode,
                         int64_t song_frames) {
  NoteData::NoteLock lock = lock_mode == LockMode::kWait ? job->note_data.Lock()
                                                         : job->note_data.TryLock();
  if (!lock.owns_lock()) return false;
  const int channels = job->channel_count;
  if (channels <= 0) return true;
  const int64_t frames = static_cast<int64_t>(block.size()) / channels;
  const int64_t span = song_frames > 0 ? song_frames : frames;
  const int64_t end = start_frame + span;
  // Block frame of a song frame at or after start_frame; exact (no scaling) at full speed.
  auto block_offset = [&](int64_t frame) { return (frame - start_frame) * frames / span; };
  for (const Note& note : job->note_data.Notes()) {
    if (note.key < 0 || note.key >= PianoSampleBank::kKeyCount) continue;
    const double note_time = note.StartPosition().time;
    const double factor = note.volume * gain / 127.0;
    const int64_t first = FrameAt(note_time, origin_seconds, job->sample_rate);
    int32_t& position = played_notes_.try_emplace({note.key, note_time}, 0).first->second;
    bank_->LoadKey(note.key);
    const std::shared_ptr<const AudioClip> clip = bank_->Clip(note.key);
    const int clip_channels = clip->channel_count;
    const int32_t clip_frames = clip->frame_count;
    if (clip_channels <= 0 || clip_frames <= 0) continue;
    if (first >= end || (first < start_frame && position == 0) || position >= clip_frames)
      continue;
    // A sounding note whose sample would have ended by now at this speed (its blocks were
    // skipped while the note list was busy) stays silent.
    if (position != 0 && (start_frame - first) * frames / span > clip_frames) continue;
    for (int64_t i = first > start_frame ? block_offset(first) : 0; i < frames && position < clip_frames;
         ++i, ++position) {
      const size_t clip_base = static_cast<size_t>(clip_channels) * position;
      for (int c = 0; c < channels; ++c) {
        int16_t& out = block[static_cast<size_t>(i * channels + c)];
        const double sum = std::trunc(clip->samples[clip_base + c % clip_channels] * factor + out);
        out = static_cast<int16_t>(std::clamp(sum, -kSampleLimit, kSampleLimit));
      }
    }
  }
  return true;
}

bool NoteMixer::PlaceAt(int64_t start_frame, const std::shared_ptr<TranscriptionJob>& job,
                        double origin_seconds, double output_per_song_frame, LockMode lock_mode) {
  played_notes_.clear();
  NoteData::NoteLock lock = lock_mode == LockMode::kWait ? job->note_data.Lock()
                                                         : job->note_data.TryLock();
  if (!lock.owns_lock()) return false;
  for (const Note& note : job->note_data.Notes()) {
    if (note.key < 0 || note.key >= PianoSampleBank::kKeyCount) continue;
    const double note_time = note.StartPosition().time;
    const int64_t first = FrameAt(note_time, origin_seconds, job->sample_rate);
    if (first >= start_frame) continue;
    // Past the end of any sample: kept silent, as a note whose sample has played out.
    const double position = std::ceil(static_cast<double>(start_frame - first) * output_per_song_frame);
    played_notes_[{note.key, note_time}] = static_cast<int32_t>(std::min(position, 2147483647.0));
  }
  return true;
}
