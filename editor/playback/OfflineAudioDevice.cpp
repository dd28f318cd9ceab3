/*
 * An output makes progress only inside Pull, which reads from the device given to Start, appends
 * whole frames to a running record, then raises the notifications and idle state that follow.
 * Commands and Pull change state through SetState, which signals real changes only, while Report
 * signals whatever it is given. Directly connected slots run inside these calls and may stop or
 * delete the output midway.
 */
#include "editor/playback/OfflineAudioDevice.h"

#include <QIODevice>

OfflineAudioOutput::OfflineAudioOutput(const QAudioFormat& format) : format_(format) {}

OfflineAudioOutput::~OfflineAudioOutput() {
  if (on_destruction) on_destruction(*this);
}

// The error is stored even when the state stays the same, and both fields are set before the
// signal, so a slot that reads them sees the new values.
void OfflineAudioOutput::SetState(QAudio::State state, QAudio::Error error) {
  error_ = error;
  if (state_ == state) return;
  state_ = state;
  emit StateChanged(state);
}

void OfflineAudioOutput::Start(QIODevice* device) {
  if (state_ != QAudio::StoppedState) Stop();
  device_ = device;
  // Only the clock restarts: played_ keeps its bytes, so the record of one output runs on across
  // restarts.
  played_frames_ = 0;
  next_notify_us_ = static_cast<int64_t>(notify_interval_ms_) * 1000;
  SetState(QAudio::ActiveState, QAudio::NoError);
}

void OfflineAudioOutput::Stop() {
  ++stop_calls;
  if (state_ == QAudio::StoppedState) return;
  device_ = nullptr;
  SetState(QAudio::StoppedState, QAudio::NoError);
}

void OfflineAudioOutput::Suspend() {
  ++suspend_calls;
  if (state_ == QAudio::ActiveState || state_ == QAudio::IdleState)
    SetState(QAudio::SuspendedState, QAudio::NoError);
}

void OfflineAudioOutput::Resume() {
  ++resume_calls;
  if (state_ == QAudio::SuspendedState) SetState(QAudio::ActiveState, QAudio::NoError);
}

int64_t OfflineAudioOutput::ProcessedUSecs() const {
  if (processed_override_us_ >= 0) return processed_override_us_;
  const int rate = format_.sampleRate();
  return rate > 0 ? played_frames_ * 1000000 / rate : 0;
}

int64_t OfflineAudioOutput::Pull(int64_t frames) {
  if (!device_ || (state_ != QAudio::ActiveState && state_ != QAudio::IdleState)) return 0;
  const int frame_bytes = format_.bytesPerFrame();
  if (frame_bytes <= 0 || frames <= 0) return 0;
  if (state_ == QAudio::IdleState) {
    if (device_->bytesAvailable() < frame_bytes) return 0;
    SetState(QAudio::ActiveState, QAudio::NoError);
  }
  const QByteArray data = device_->read(frames * frame_bytes);
  // Rounds down to whole frames: 10 bytes of 4-byte frames count as 2, and the last 2 bytes are
  // not recorded.
  const int64_t got = data.size() / frame_bytes;
  played_.append(data.constData(), static_cast<int>(got * frame_bytes));
  played_frames_ += got;
  QPointer<OfflineAudioOutput> alive(this);
  while (alive && state_ == QAudio::ActiveState && notify_interval_ms_ > 0 &&
         ProcessedUSecs() >= next_notify_us_) {
    // The deadline moves before the signal, so a slot that pulls again does not repeat it. With a
    // 1000 ms interval, a first pull reaching 2,500,000 us notifies twice and leaves the deadline
    // at 3,000,000.
    next_notify_us_ += static_cast<int64_t>(notify_interval_ms_) * 1000;
    emit Notify();
  }
  // A device with nothing more to give leaves the output idle, as a sound card does.
  if (alive && got < frames && state_ == QAudio::ActiveState)
    SetState(QAudio::IdleState, QAudio::UnderrunError);
  return got;
}

void OfflineAudioOutput::Report(QAudio::State state, QAudio::Error error) {
  error_ = error;
  state_ = state;
  emit StateChanged(state);
}

bool OfflineAudioDevice::IsFormatSupported(const QAudioFormat& format) const {
  if (refuses && refuses(format)) return false;
  return format.codec() == QLatin1String("audio/pcm") && format.sampleSize() == 16 &&
         format.sampleType() == QAudioFormat::SignedInt && format.sampleRate() > 0 &&
         format.channelCount() > 0;
}

std::unique_ptr<AudioOutput> OfflineAudioDevice::CreateOutput(const QAudioFormat& format) {
  auto output = std::make_unique<OfflineAudioOutput>(format);
  // The caller owns the output; the QPointer kept here turns null once it is deleted.
  outputs_.emplace_back(output.get());
  return output;
}

OfflineAudioOutput* OfflineAudioDevice::Latest() const {
  return outputs_.empty() ? nullptr : outputs_.back().data();
}
