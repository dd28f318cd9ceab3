#include "editor/playback/PlaybackManager.h"

#include <QBuffer>

#include "editor/playback/AudioPlayer.h"
#include "editor/playback/QtAudioDevice.h"
#include "model/job/TranscriptionJob.h"

PlaybackManager::PlaybackManager(const QString& sample_prefix, std::shared_ptr<AudioDevice> device)
    : QObject(nullptr),
      device_info_(device ? std::move(device) : DefaultAudioDevice()),
      samples_(sample_prefix.toStdString()),
      note_mixer_(&samples_),
      sample_prefix_(sample_prefix) {
  ReleaseOutput();
}

PlaybackManager::~PlaybackManager() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  keep_output_open_ = false;
  Stop();
  // Gone at once: no event loop may be left to delete them later.
  if (parked_output_ && parked_output_->State() != QAudio::StoppedState) parked_output_->Stop();
  delete parked_output_;
  delete parked_device_;
  job_.reset();
}

namespace {

// Stops an output and lets it and its device go through this thread's event loop: a release
// can come from inside the output's own state report, and the output belongs to this (the
// playback) thread. Never lets an output go while the sound card still pulls from it.
void ReleaseLater(AudioOutput*& output, QBuffer*& device) {
  if (output) {
    if (output->State() != QAudio::StoppedState) output->Stop();
    output->deleteLater();
    output = nullptr;
  }
  if (device) {
    device->deleteLater();
    device = nullptr;
  }
}

}  // namespace

void PlaybackManager::ReleaseOutput() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Late reports of a released output would only confuse the transport.
  if (output_) disconnect(output_, nullptr, this, nullptr);
  ReleaseLater(output_, device_);
  pcm_.clear();
  note_mixer_.ResetPositions();
}

void PlaybackManager::ReleaseParkedOutput() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ReleaseLater(parked_output_, parked_device_);
}

void PlaybackManager::ParkOutput() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!keep_output_open_ || parked_output_ || state_ == PlaybackState::Playing) return;
  if (!job_ || !job_->audio_ready || job_->cancelled || job_->sample_rate <= 0) return;
  const QAudioFormat format = Pcm16Format(static_cast<int>(job_->sample_rate), job_->channel_count);
  // A refused format is reported when the musician plays, not here.
  if (!device_info_->IsFormatSupported(format)) return;
  pcm_.clear();
  parked_device_ = new QBuffer();
  parked_device_->setBuffer(&pcm_);
  parked_device_->open(QIODevice::ReadWrite | QIODevice::Unbuffered);
  parked_output_ = device_info_->CreateOutput(format).release();
  parked_output_->setParent(this);
  parked_format_ = format;
  // Started, the output is connected to the sound server; suspended, it waits silently.
  parked_output_->Start(parked_device_);
  parked_output_->Suspend();
}

void PlaybackManager::PrepareOutput() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  keep_output_open_ = true;
  ParkOutput();
}

void PlaybackManager::ClosePlayback() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  keep_output_open_ = false;
  Stop();
  ReleaseParkedOutput();
  job_.reset();
}

void PlaybackManager::SetJob(std::shared_ptr<TranscriptionJob> job) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Stopping first keeps the state honest: a new job never inherits Playing with no output.
  keep_output_open_ = false;
  Stop();
  ReleaseOutput();
  ReleaseParkedOutput();
  job_ = std::move(job);
}

bool PlaybackManager::PlayNote(int key) {
  if (key < 0 || key >= PianoSampleBank::kKeyCount) return false;
  std::unique_lock<std::recursive_mutex> lock(mutex_);
  samples_.LoadKey(key);
  const std::shared_ptr<const AudioClip> clip = samples_.Clip(key);
  if (clip->samples.empty() || clip->channel_count <= 0 || clip->sample_rate <= 0) return false;
  auto* player = new AudioPlayer(device_info_);
  connect(player, &AudioPlayer::Finished, player, &QObject::deleteLater);
  player->SetSound(clip->samples, clip->channel_count, clip->sample_rate, note_volume_ * 0.5);
  lock.unlock();
  player->Play();
  return true;
}

int32_t PlaybackManager::ReadFrame() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return read_frame_;
}

int32_t PlaybackManager::EndFrame() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return end_frame_;
}

int32_t PlaybackManager::BlockCount() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return block_count_;
}

std::vector<BlockTime> PlaybackManager::BlockTimes() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return block_times_;
}

int64_t PlaybackManager::BytesAhead() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return device_ ? pcm_.size() - device_->pos() : 0;
}

int64_t PlaybackManager::BytesHeld() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return pcm_.size();
}

bool PlaybackManager::HasOutput() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return output_ != nullptr;
}

bool PlaybackManager::HasParkedOutput() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return parked_output_ != nullptr;
}
