#pragma once
// A sound card driven by hand, for tests and offline renders: an output plays only when told
// to pull frames, keeps every byte it played, and behaves as QAudioOutput does in pull mode
// (state reports from inside its commands, Notify per interval of processed audio, idle with
// an underrun error when the device runs dry, active again when data comes back).
#include <QByteArray>
#include <QPointer>
#include <functional>
#include <vector>

#include "editor/playback/AudioOutput.h"

class OfflineAudioOutput : public AudioOutput {
  Q_OBJECT

 public:
  explicit OfflineAudioOutput(const QAudioFormat& format);
  ~OfflineAudioOutput() override;

  void Start(QIODevice* device) override;
  void Stop() override;
  void Suspend() override;
  void Resume() override;
  int64_t ProcessedUSecs() const override;
  int64_t QueuedUSecs() const override { return queued_us_; }
  QAudio::Error Error() const override { return error_; }
  QAudio::State State() const override { return state_; }
  void SetNotifyInterval(int milliseconds) override { notify_interval_ms_ = milliseconds; }
  void SetVolume(double volume) override { volume_ = volume; }

  // Plays up to `frames` frames from the device; returns how many it got. Does nothing unless
  // started and not suspended or stopped.
  int64_t Pull(int64_t frames);
  // A state change as a sound card could report it, with the error it would carry.
  void Report(QAudio::State state, QAudio::Error error);
  // Makes the processed time read as if `usecs` had played (position reports).
  void SetProcessedUSecs(int64_t usecs) { processed_override_us_ = usecs; }
  // Makes that much of the processed audio wait in the sound server, not yet heard.
  void SetQueuedUSecs(int64_t usecs) { queued_us_ = usecs; }

  const QByteArray& Played() const { return played_; }
  const QAudioFormat& Format() const { return format_; }
  int NotifyIntervalMs() const { return notify_interval_ms_; }
  double Volume() const { return volume_; }
  // Called as the output is destroyed, on the destroying thread, while it can still be read.
  std::function<void(const OfflineAudioOutput&)> on_destruction;
  int stop_calls = 0;
  int suspend_calls = 0;
  int resume_calls = 0;

 private:
  void SetState(QAudio::State state, QAudio::Error error);

  QAudioFormat format_;
  QIODevice* device_ = nullptr;
  QByteArray played_;
  int64_t played_frames_ = 0;
  int64_t next_notify_us_ = 0;
  int64_t processed_override_us_ = -1;
  int64_t queued_us_ = 0;
  int notify_interval_ms_ = 1000;
  double volume_ = 1.0;
  QAudio::State state_ = QAudio::StoppedState;
  QAudio::Error error_ = QAudio::NoError;
};

class OfflineAudioDevice : public AudioDevice {
 public:
  bool IsFormatSupported(const QAudioFormat& format) const override;
  std::unique_ptr<AudioOutput> CreateOutput(const QAudioFormat& format) override;

  // The most recent output, null when none was made or it has been deleted.
  OfflineAudioOutput* Latest() const;
  int OutputsMade() const { return static_cast<int>(outputs_.size()); }
  // Formats the device refuses; by default it takes every 16-bit PCM format.
  std::function<bool(const QAudioFormat&)> refuses;

 private:
  std::vector<QPointer<OfflineAudioOutput>> outputs_;
};
