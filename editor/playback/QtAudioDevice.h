#pragma once
// The real sound card: Qt's default output device and QAudioOutput behind AudioOutput.
#include <memory>

#include "editor/playback/AudioOutput.h"

class QAudioOutput;

class QtAudioOutput : public AudioOutput {
  Q_OBJECT

 public:
  explicit QtAudioOutput(const QAudioFormat& format);
  ~QtAudioOutput() override;

  void Start(QIODevice* device) override;
  void Stop() override;
  void Suspend() override;
  void Resume() override;
  int64_t ProcessedUSecs() const override;
  int64_t QueuedUSecs() const override;
  QAudio::Error Error() const override;
  QAudio::State State() const override;
  void SetNotifyInterval(int milliseconds) override;
  void SetVolume(double volume) override;

 private:
  QAudioOutput* output_;  // child of this object
};

class QtAudioDevice : public AudioDevice {
 public:
  bool IsFormatSupported(const QAudioFormat& format) const override;
  std::unique_ptr<AudioOutput> CreateOutput(const QAudioFormat& format) override;
};

// The one program-wide real device.
std::shared_ptr<AudioDevice> DefaultAudioDevice();
