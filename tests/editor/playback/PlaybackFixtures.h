#pragma once
// Jobs with made-up songs and notes for the playback tests, and a short piano-key sound.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/StringsProvider.h"

namespace playback_fixtures {

constexpr double kRate = 44100.0;

class Texts : public StringsProvider {
 public:
  Texts() {
    auto texts = std::make_shared<partivox_strings::Strings>();
    texts->PLAYBACK_ERROR = "Playback failed. ";
    texts->OUT_OF_MEMORY = "Out of memory.";
    texts_ = texts;
  }
  std::shared_ptr<const partivox_strings::Strings> Snapshot() const override { return texts_; }

 private:
  std::shared_ptr<const partivox_strings::Strings> texts_;
};

inline const Texts& SharedTexts() {
  static const Texts texts;
  return texts;
}

// A job whose song is `seconds` long, sample f of channel c being sample(f, c); the audio is
// ready and the job starts at start_time on the song's time axis.
inline std::shared_ptr<TranscriptionJob> MakeSongJob(double seconds, int channels,
                                                     const std::function<double(int64_t, int)>& sample,
                                                     double start_time = 0.0) {
  auto job = std::make_shared<TranscriptionJob>(&SharedTexts(), nullptr);
  job->sample_rate = kRate;
  job->channel_count = channels;
  job->frame_count = static_cast<int32_t>(seconds * kRate);
  job->start_time = start_time;
  job->stop_time = start_time + seconds;
  job->samples.resize(static_cast<size_t>(job->frame_count) * channels);
  for (int64_t f = 0; f < job->frame_count; ++f)
    for (int c = 0; c < channels; ++c)
      job->samples[static_cast<size_t>(f * channels + c)] = static_cast<int16_t>(std::lround(sample(f, c)));
  job->audio_ready = true;
  return job;
}

inline std::shared_ptr<TranscriptionJob> MakeSilentJob(double seconds, int channels = 1, double start_time = 0.0) {
  return MakeSongJob(seconds, channels, [](int64_t, int) { return 0.0; }, start_time);
}

// A note of `key` whose start position lies at `seconds`.
inline Note NoteAt(int key, double seconds, int volume = 127) {
  Note note(key, seconds, seconds + 0.5);
  note.volume = volume;
  note.start = NotePosition(seconds, 1, 1, 1.0, 1, 1);
  note.stop = NotePosition(seconds + 0.5, 1, 2, 1.0, 2, 2);
  return note;
}

inline void SetNotes(TranscriptionJob& job, const std::vector<Note>& notes) {
  job.note_data.SetNotes({}, notes);
  job.notes_ready = true;
}

// A sharp decaying tone burst: a stand-in for a struck key, and for a click in a song.
inline double Burst(int64_t frame, double frequency = 1000.0, double amplitude = 20000.0) {
  if (frame < 0 || frame >= 3000) return 0.0;
  return amplitude * std::exp(-frame / 300.0) * std::sin(2.0 * M_PI * frequency * frame / kRate);
}

inline AudioClip BurstClip(int channels = 1, double frequency = 1000.0) {
  AudioClip clip;
  clip.loaded = true;
  clip.sample_rate = static_cast<int32_t>(kRate);
  clip.channel_count = channels;
  clip.frame_count = 3000;
  for (int64_t f = 0; f < clip.frame_count; ++f)
    for (int c = 0; c < channels; ++c) clip.samples.push_back(static_cast<int16_t>(Burst(f, frequency)));
  return clip;
}

// Where piano samples are not: tests fill the bank themselves.
inline const char* NoSamples() { return "/nonexistent/piano_key_"; }

}  // namespace playback_fixtures
