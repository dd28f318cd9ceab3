#pragma once
// Sounds one piano key once: owns a scaled copy of the sound, a read-only buffer over it and
// an output of its own, so any number of players sound together and beside the song. It
// emits Finished once when the sound has run out (or the output gave up), after the output
// is gone; its owner connects that to deleteLater. Lives on the GUI thread.
#include <QAudioFormat>
#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/playback/AudioOutput.h"

class AudioPlayer : public QObject {
  Q_OBJECT

 public:
  // device: where the sound goes; null means the system's default output device.
  explicit AudioPlayer(std::shared_ptr<AudioDevice> device = nullptr);
  ~AudioPlayer() override;

  // Keeps samples x volume (truncated toward zero) as 16-bit little-endian bytes and makes
  // an output for them. Empty samples set nothing up.
  void SetSound(const std::vector<int16_t>& samples, int channel_count, int sample_rate, double volume);
  // Starts the sound once; a player with nothing to play finishes at once.
  void Play();
  void OnStateChanged(QAudio::State state);

  // How long after the sound's own length a silent output is given before it is dropped.
  void SetGiveUpMarginMs(int milliseconds) { give_up_margin_ms_ = milliseconds; }
  const QByteArray& Pcm() const { return pcm_; }
  bool HasOutput() const { return output_ != nullptr; }

 signals:
  void Finished();

 private:
  // Stops and drops the output and emits Finished, once.
  void Finish();

  std::shared_ptr<AudioDevice> device_info_;
  std::unique_ptr<AudioOutput> output_;
  QByteArray pcm_;
  QBuffer device_;
  QAudioFormat format_;
  int32_t started_ = 0;
  bool finished_ = false;
  // Frees a player whose output never reports that it ran dry (a refused format, a sound
  // server that went away): the sound's length plus a margin after Play.
  QTimer give_up_timer_;
  int give_up_margin_ms_ = 2000;
};
