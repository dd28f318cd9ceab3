/*
 * Forwards AudioOutput calls to a QAudioOutput and relays its notify and state signals. The device
 * looks up the system's default output afresh at each format check and each creation, so an output
 * already open stays on the device it was built with.
 */
#include "editor/playback/QtAudioDevice.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>

// Must match the bytes RenderBlock appends: interleaved signed 16-bit samples, low byte first, so
// a stereo frame takes 4 bytes.
QAudioFormat Pcm16Format(int sample_rate, int channel_count) {
  QAudioFormat format;
  format.setSampleRate(sample_rate);
  format.setChannelCount(channel_count);
  format.setSampleSize(16);
  format.setCodec(QStringLiteral("audio/pcm"));
  format.setByteOrder(QAudioFormat::LittleEndian);
  format.setSampleType(QAudioFormat::SignedInt);
  return format;
}

QtAudioOutput::QtAudioOutput(const QAudioFormat& format)
    : output_(new QAudioOutput(QAudioDeviceInfo::defaultOutputDevice(), format, this)) {
  // Direct, so state changes still arrive inside the call that causes them.
  connect(output_, &QAudioOutput::notify, this, &AudioOutput::Notify, Qt::DirectConnection);
  connect(output_, &QAudioOutput::stateChanged, this, &AudioOutput::StateChanged, Qt::DirectConnection);
}

QtAudioOutput::~QtAudioOutput() {
  // An output must not be torn down while the sound server still pulls from it.
  disconnect(output_, nullptr, this, nullptr);
  // With the signals cut first, the state change this stop causes is not relayed from an object
  // being destroyed.
  if (output_->state() != QAudio::StoppedState) output_->stop();
}

void QtAudioOutput::Start(QIODevice* device) { output_->start(device); }
void QtAudioOutput::Stop() { output_->stop(); }
void QtAudioOutput::Suspend() { output_->suspend(); }
void QtAudioOutput::Resume() { output_->resume(); }
int64_t QtAudioOutput::ProcessedUSecs() const { return output_->processedUSecs(); }
int64_t QtAudioOutput::QueuedUSecs() const {
  // The server's buffer less the room left in it.
  const int queued = output_->bufferSize() - output_->bytesFree();
  // At 44100 Hz stereo, 17640 queued bytes are 4410 frames, so 100000 microseconds, which
  // HeardSongTime subtracts from the processed time. A zero or negative difference counts as
  // nothing queued.
  return queued > 0 ? output_->format().durationForBytes(queued) : 0;
}
QAudio::Error QtAudioOutput::Error() const { return output_->error(); }
QAudio::State QtAudioOutput::State() const { return output_->state(); }
void QtAudioOutput::SetNotifyInterval(int milliseconds) { output_->setNotifyInterval(milliseconds); }
void QtAudioOutput::SetVolume(double volume) { output_->setVolume(volume); }

bool QtAudioDevice::IsFormatSupported(const QAudioFormat& format) const {
  return QAudioDeviceInfo::defaultOutputDevice().isFormatSupported(format);
}

std::unique_ptr<AudioOutput> QtAudioDevice::CreateOutput(const QAudioFormat& format) {
  return std::make_unique<QtAudioOutput>(format);
}

std::shared_ptr<AudioDevice> DefaultAudioDevice() {
  // Built on the first call, which C++ makes thread-safe; sharing it is cheap because it holds no
  // state.
  static const std::shared_ptr<AudioDevice> device = std::make_shared<QtAudioDevice>();
  return device;
}
