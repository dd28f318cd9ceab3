// Block production of PlaybackManager: keeping the output half a second ahead, rendering
// one block (time stretch, 16-bit output, notes) and dropping what the output has read.
#include <QBuffer>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/playback/PlaybackManager.h"
#include "model/job/TranscriptionJob.h"

void PlaybackManager::FillBuffer() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!job_ || job_->cancelled) {
    Stop();
    return;
  }
  if (!output_) return;
  DropPlayedAudio();
  const double rate = job_->sample_rate;
  const int64_t lead = static_cast<int64_t>(rate * lead_seconds_);
  const int64_t played = PlayedFrames(rate, output_->ProcessedUSecs());
  const int64_t rendered = static_cast<int64_t>(block_count_) * hop_size_;
  const int64_t missing = (lead + played - rendered) / hop_size_;
  for (int64_t i = 0; i < missing; ++i) RenderBlock();
}

bool PlaybackManager::IsOutputFailure(QAudio::Error error) {
  return error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError;
}

void PlaybackManager::ReportOutputError(QAudio::Error error) {
  // What went wrong in words, with Qt's code for whoever reads the report.
  const char* what = error == QAudio::OpenError ? "The audio output could not be opened"
                     : error == QAudio::IOError ? "The audio output stopped taking sound"
                                                : "The audio output failed";
  emit Message(job_->strings->PLAYBACK_ERROR + what + " (error " + std::to_string(static_cast<int>(error)) + ")",
               false);
}

void PlaybackManager::DropPlayedAudio() {
  // The output reads pcm_ from the front and never goes back, so what it has read is gone
  // for good; keeping it would grow the buffer for as long as a range plays or loops.
  const qint64 read = device_->pos();
  if (read <= 0) return;
  pcm_.remove(0, static_cast<int>(read));
  device_->seek(0);
}

void PlaybackManager::RenderBlock() {
  if (state_ == PlaybackState::Stopped || !output_) return;
  if (read_frame_ >= end_frame_) {
    if (!loop_) return;
    Rewind();
  }
  const QAudio::Error error = output_->Error();
  if (IsOutputFailure(error)) {
    ReportOutputError(error);
    Stop();
    return;
  }
  if (error == QAudio::UnderrunError) {
    std::puts("Underrun Error");
    std::fflush(stdout);
  }
  const double gain = audio_volume_ / 1.5;
  const double note_gain = note_volume_ * 0.5 / 1.5;
  const int32_t analysis_hop = PhaseVocoder::AnalysisHop(playback_rate_);
  const bool with_notes = play_notes_ && job_->notes_ready;
  if (!vocoder_.ProcessBlock(job_->samples, job_->frame_count, read_frame_, gain, analysis_hop,
                             block_count_ == 0, play_audio_)) {
    emit Message(job_->strings->OUT_OF_MEMORY, true);
    return;
  }
  const int channels = job_->channel_count;
  std::vector<int16_t> block(static_cast<size_t>(channels) * hop_size_, 0);
  for (int32_t i = 0; i < hop_size_; ++i) {
    for (int c = 0; c < channels; ++c) {
      float x = static_cast<float>(static_cast<double>(vocoder_.Accumulator(c)[i]) * gain);
      x = x >= 32767.0f ? 32767.0f : std::max(x, -32767.0f);
      block[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(x);
    }
  }
  // Which stretch of the song this block sounds. A moment of the song comes out of every
  // analysis frame that holds it, weighted by the window there; slowed down, those copies
  // spread apart, and what is heard as the moment is the first copy at half weight, taken
  // from kHeardOffset frames into its frame. Block k then sounds the song from
  // read_frame_ + kHeardOffset x (1 - Ha/Hs) on, one analysis hop of it, stretched to the
  // block; a fresh run starts at read_frame_, whose frame comes out unstretched. At full
  // speed this is read_frame_ on, one hop long. Notes are placed by their stretched distance
  // into that stretch, so they sound with the song at every speed, and the playback line
  // follows the same mapping.
  constexpr double kHeardOffset = PhaseVocoder::kWindowSize * 0.75;
  const double stretch_lag = kHeardOffset * (1.0 - static_cast<double>(analysis_hop) / hop_size_);
  const int32_t song_end = read_frame_ + analysis_hop + static_cast<int32_t>(stretch_lag + 0.5);
  const int32_t song_frames = std::max(1, song_end - note_frame_);
  if (with_notes) {
    note_mixer_.MixNotes(note_frame_, note_gain, job_, block, job_->start_time,
                         NoteMixer::LockMode::kTryLock, song_frames);
  }
  note_frame_ = song_end;
  qToLittleEndian<qint16>(block.data(), static_cast<qsizetype>(block.size()), block.data());
  pcm_.append(reinterpret_cast<const char*>(block.data()), static_cast<int>(block.size() * sizeof(int16_t)));
  vocoder_.Shift();
  read_frame_ += analysis_hop;
  ++block_count_;
  // The playback line follows what is heard: the song time where the next block begins.
  block_times_.push_back(BlockTime{hop_size_ * block_count_, note_frame_ / job_->sample_rate + job_->start_time});
}
