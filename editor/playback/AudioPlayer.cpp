#include "editor/playback/AudioPlayer.h"

#include <QtEndian>
#include <algorithm>

#include "editor/playback/QtAudioDevice.h"

AudioPlayer::AudioPlayer(std::shared_ptr<AudioDevice> device)
    : device_info_(device ? std::move(device) : DefaultAudioDevice()) {
  give_up_timer_.setSingleShot(true);
  connect(&give_up_timer_, &QTimer::timeout, this, &AudioPlayer::Finish);
}

AudioPlayer::~AudioPlayer() = default;

void AudioPlayer::SetSound(const std::vector<int16_t>& samples, int channel_count, int sample_rate,
                           double volume) {
  if (samples.empty() || channel_count <= 0 || sample_rate <= 0) return;
  std::vector<int16_t> scaled(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const double value = std::clamp(samples[i] * volume, -32768.0, 32767.0);
    scaled[i] = qToLittleEndian(static_cast<int16_t>(value));
  }
  pcm_ = QByteArray(reinterpret_cast<const char*>(scaled.data()), static_cast<int>(scaled.size() * 2));
  format_ = Pcm16Format(sample_rate, channel_count);
  device_.setBuffer(&pcm_);
  device_.open(QIODevice::ReadOnly);
  std::unique_ptr<AudioOutput> previous = std::move(output_);
  output_ = device_info_->CreateOutput(format_);
  connect(output_.get(), &AudioOutput::StateChanged, this, &AudioPlayer::OnStateChanged);
}

void AudioPlayer::Play() {
  if (started_ == 1) return;
  started_ = 1;
  if (!output_) {
    // Nothing to sound: end on the next turn of the event loop, so deleteLater applies.
    QTimer::singleShot(0, this, &AudioPlayer::Finish);
    return;
  }
  const int frame_bytes = format_.bytesPerFrame();
  const int64_t length_ms = frame_bytes > 0 ? int64_t{pcm_.size()} / frame_bytes * 1000 / format_.sampleRate() : 0;
  give_up_timer_.start(static_cast<int>(length_ms + give_up_margin_ms_));
  output_->Start(&device_);
}

void AudioPlayer::OnStateChanged(QAudio::State state) {
  // Idle: the whole sound has been played. A stop that carries an error: the output gave up.
  const bool failed = state == QAudio::StoppedState && output_ && output_->Error() != QAudio::NoError;
  if (state != QAudio::IdleState && !failed) return;
  Finish();
}

void AudioPlayer::Finish() {
  if (finished_) return;
  finished_ = true;
  give_up_timer_.stop();
  if (output_) {
    std::unique_ptr<AudioOutput> output = std::move(output_);
    disconnect(output.get(), nullptr, this, nullptr);
    if (started_ != 0 && output->State() != QAudio::StoppedState) output->Stop();
    started_ = 0;
    // This may run inside the output's own state report, so it goes later, on this thread.
    output.release()->deleteLater();
  }
  emit Finished();
}
