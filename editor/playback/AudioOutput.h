#pragma once
// The part of a sound-card output that playback uses, so tests and offline renders can put a
// stand-in where the sound card would be. The real one wraps QAudioOutput (QtAudioDevice.h);
// OfflineAudioDevice.h holds the one that is driven by hand. Outputs live on the thread that
// made them, and like QAudioOutput they report state changes synchronously from inside
// Start, Stop, Suspend and Resume.
#include <QAudio>
#include <QAudioFormat>
#include <QObject>
#include <cstdint>
#include <memory>

class QIODevice;

class AudioOutput : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Pull mode: the output reads the sound from device as it needs it.
  virtual void Start(QIODevice* device) = 0;
  virtual void Stop() = 0;
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Microseconds of audio processed since Start.
  virtual int64_t ProcessedUSecs() const = 0;
  // Microseconds of the processed audio that the sound server holds and has not played yet.
  virtual int64_t QueuedUSecs() const = 0;
  virtual QAudio::Error Error() const = 0;
  virtual QAudio::State State() const = 0;
  virtual void SetNotifyInterval(int milliseconds) = 0;
  virtual void SetVolume(double volume) = 0;

 signals:
  // Every notify interval of processed audio while the output plays.
  void Notify();
  void StateChanged(QAudio::State state);
};

// The system's default output device, or a stand-in for it.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual bool IsFormatSupported(const QAudioFormat& format) const = 0;
  // A new output for format, without a Qt parent, on the calling thread.
  virtual std::unique_ptr<AudioOutput> CreateOutput(const QAudioFormat& format) = 0;
};

// 16-bit signed little-endian PCM at the given rate and channel count.
QAudioFormat Pcm16Format(int sample_rate, int channel_count);
