// The transport of PlaybackManager: starting a range, stopping, pausing, the output's state
// reports and the position reports.
#include <QBuffer>
#include <algorithm>
#include <cstdio>
#include <string>

#include "editor/playback/PlaybackManager.h"
#include "model/job/TranscriptionJob.h"

void PlaybackManager::Play(double start_time, double stop_time) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!job_ || !job_->audio_ready || job_->cancelled) return;
  Stop();
  start_time_ = start_time;
  stop_time_ = stop_time;
  StartFrom(start_time, false);
}

void PlaybackManager::StartFrom(double from_time, bool notes_sound_on) {
  state_ = PlaybackState::Playing;
  read_frame_ = FrameAt(from_time);
  note_frame_ = read_frame_;
  if (notes_sound_on) {
    const double output_per_song_frame = static_cast<double>(hop_size_) / PhaseVocoder::AnalysisHop(playback_rate_);
    note_mixer_.PlaceAt(note_frame_, job_, job_->start_time, output_per_song_frame, NoteMixer::LockMode::kTryLock);
  } else {
    note_mixer_.ResetPositions();
  }
  block_count_ = 0;
  block_times_.assign(1, BlockTime{0, from_time});
  const double end = (stop_time_ - job_->start_time) * job_->sample_rate + 0.5;
  const double last_frame = static_cast<double>(job_->frame_count) - 1.0;
  end_frame_ = end > last_frame ? static_cast<int32_t>(last_frame)
                                : (end > INT32_MIN ? static_cast<int32_t>(end) : INT32_MIN);
  if (static_cast<int64_t>(end_frame_) - read_frame_ + 1 < window_size_) {
    Stop();
    return;
  }
  const QAudioFormat format = Pcm16Format(static_cast<int>(job_->sample_rate), job_->channel_count);
  if (!device_info_->IsFormatSupported(format)) {
    // Mostly no output device, or no sound server that answers.
    emit Message(job_->strings->PLAYBACK_ERROR + "No audio output plays " + std::to_string(format.sampleRate()) +
                     " Hz " + std::to_string(format.channelCount()) +
                     "-channel sound: is an audio output device or a sound server available?",
                 false);
    Stop();
    return;
  }
  vocoder_.Reset(job_->channel_count);
  pcm_.clear();
  // The output kept open for this format is already connected: it only has to resume.
  const bool parked = parked_output_ && parked_format_ == format;
  if (parked) {
    output_ = parked_output_;
    device_ = parked_device_;
    parked_output_ = nullptr;
    parked_device_ = nullptr;
  } else {
    ReleaseParkedOutput();
    device_ = new QBuffer();
    output_ = device_info_->CreateOutput(format).release();
    output_->setParent(this);
    device_->setBuffer(&pcm_);
    // Unbuffered, so dropping the played front of pcm_ never leaves stale read-ahead behind.
    device_->open(QIODevice::ReadWrite | QIODevice::Unbuffered);
  }
  output_->SetNotifyInterval(notify_interval_ms_);
  output_->SetVolume(1.0);
  connect(output_, &AudioOutput::Notify, this, &PlaybackManager::OnNotify);
  connect(output_, &AudioOutput::StateChanged, this, &PlaybackManager::OnStateChanged);
  {
    NoteData::NoteLock notes = job_->note_data.Lock();
    for (const Note& note : job_->note_data.Notes()) {
      if (note.key >= 0 && note.key < PianoSampleBank::kKeyCount) samples_.LoadKey(note.key);
    }
  }
  FillBuffer();
  // Rendering may already have stopped playback (a device error).
  if (output_) {
    if (parked) {
      output_->Resume();
    } else {
      output_->Start(device_);
    }
  }
}

int32_t PlaybackManager::FrameAt(double song_time) const {
  const double frame = (song_time - job_->start_time) * job_->sample_rate + 0.5;
  return !(frame > 0.0) ? 0 : (frame >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(frame));
}

void PlaybackManager::Rewind() {
  read_frame_ = FrameAt(start_time_);
  note_frame_ = read_frame_;
  note_mixer_.ResetPositions();
}

void PlaybackManager::Stop() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (state_ == PlaybackState::Stopped) return;
  state_ = PlaybackState::Stopped;
  // Ready for the next play while the song stays loaded, and opened before the playing output
  // goes: a sound server left without any output for a moment plays far ahead on silence,
  // and the next play would wait behind it.
  ParkOutput();
  if (output_) output_->Stop();
  ReleaseOutput();
}

void PlaybackManager::TogglePause() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (state_ == PlaybackState::Paused) {
    ResumeFromPause();
  } else if (state_ == PlaybackState::Playing) {
    paused_time_ = output_ && job_ ? HeardSongTime() : start_time_;
    state_ = PlaybackState::Paused;
    if (output_) output_->Suspend();
    // The output the resume plays through, opened while the paused one still holds the
    // sound server (see Stop).
    ParkOutput();
  }
}

void PlaybackManager::ResumeFromPause() {
  // A suspended output of the sound server, resumed, often sounded late or not at all. So the
  // song starts afresh where it was heard at the pause, through the output opened then, as a
  // play does; the editor is not told of a stop.
  if (!output_ || !job_ || !job_->audio_ready || job_->cancelled) {
    state_ = PlaybackState::Playing;
    if (output_) output_->Resume();
    return;
  }
  ReleaseOutput();
  // The notes that sounded at the pause sound on.
  StartFrom(paused_time_, true);
  // Too little of the range left to play: the song ends here.
  if (state_ == PlaybackState::Stopped) emit PlaybackStopped();
}

void PlaybackManager::OnNotify() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!job_ || job_->cancelled) {
    Stop();
    return;
  }
  if (!output_) return;
  const double song_time = HeardSongTime();
  const qint64 heard_at_ns = SteadyNowNs();
  const int64_t position_ms = static_cast<int64_t>(song_time * 1000.0);
  emit PositionChanged(position_ms, ReportedStopMs(job_->stop_time, position_ms), playback_rate_,
                       heard_at_ns);
  FillBuffer();
}

double PlaybackManager::HeardSongTime() {
  // What the sound server still holds has not sounded yet: the line and the taps follow the ear.
  const int64_t heard_us = std::max<int64_t>(0, output_->ProcessedUSecs() - output_->QueuedUSecs());
  return SongTimeAt(block_times_, PlayedFrames(job_->sample_rate, heard_us));
}

void PlaybackManager::OnStateChanged(QAudio::State state) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!output_ || state == QAudio::ActiveState) return;
  if (state_ == PlaybackState::Playing) {
    const QAudio::Error error = output_->Error();
    if (state == QAudio::IdleState) {
      // A sound server reports idle whenever it finds nothing new to play, which a busy
      // machine makes happen mid-song; it pulls again by itself. Only an output that has
      // played everything the range asked for has ended.
      if (IsOutputFailure(error)) {
        ReportOutputError(error);
      } else if (!PlayedToTheEnd()) {
        if (error == QAudio::UnderrunError) {
          std::fputs("Audio buffer underrun error\n", stdout);
          std::fflush(stdout);
        }
        FillBuffer();
        return;
      }
      Stop();
    } else if (state == QAudio::StoppedState) {
      // The output stopped by itself (our own stops set the state first): nothing more sounds.
      if (error == QAudio::UnderrunError) {
        std::fputs("Audio buffer underrun error\n", stdout);
        std::fflush(stdout);
      } else if (IsOutputFailure(error)) {
        ReportOutputError(error);
      }
      Stop();
    } else {
      // Suspended or interrupted by someone else: the song is not over, so nothing is told.
      return;
    }
  }
  if (state_ == PlaybackState::Paused) {
    emit PlaybackPaused();
  } else {
    emit PlaybackStopped();
  }
}

bool PlaybackManager::PlayedToTheEnd() const {
  // Looping renders the range again, so only a range that is not looped runs out.
  return !loop_ && read_frame_ >= end_frame_ && BytesAhead() == 0 && output_->State() == QAudio::IdleState;
}
