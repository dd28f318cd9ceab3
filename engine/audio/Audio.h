#pragma once
// Turns a job's input file into its decoded audio: 16-bit samples at 44100 Hz, at most two
// channels, cropped to the job's range, and the mono signal the analysis steps read.
#include <QAudioDecoder>
#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QAudioBuffer>

struct CompletionFlag;
class QTimer;
class TranscriptionJob;
namespace partivox_strings {
struct Strings;
}

// Lives on the processing thread's stack and runs on a temporary decoding thread: Load and
// every handler run there, and the caller waits on the CompletionFlag, which Finish sets
// exactly once whether the audio is complete or has failed. Every failure emits Message and
// cancels the job.
class Audio : public QObject {
  Q_OBJECT

 public:
  explicit Audio(std::shared_ptr<TranscriptionJob> job);
  ~Audio() override;

  // Decodes the job's input file with our own decoders, or else with the platform decoder,
  // whose buffers then arrive through this thread's event loop.
  void Load(CompletionFlag* flag);
  // For audio already in the job's samples, sample_rate and channel_count: with cropping
  // (audio rendered from MIDI notes) or without (audio read from a project file).
  void ProcessDecoded();
  void ProcessDecodedWhole();

  // The steps, in this order wherever they run together. ConvertFormat returns false when it
  // cancelled the job (unusable sample rate, or too long to hold), and then the others are
  // skipped.
  bool ConvertFormat();
  void CropToRange();
  void MakeMono();
  // Prints the audio length when asked and releases the waiting caller; runs once, so an
  // error followed by the decoder's finish reports and releases only once.
  void Finish();

 signals:
  void Message(std::string message, bool is_fatal_error = false);

 private slots:
  void ReadBuffer();
  void OnDecodeFinished();
  void OnDecodeError(QAudioDecoder::Error code);
  void OnDecodeTimeout();

 private:
  void Fail(const std::string& text, bool is_fatal_error = false);
  // A snapshot of the language texts, safe to read on the decoding thread.
  std::shared_ptr<const partivox_strings::Strings> Texts() const;
  void StartPlatformDecoder();
  // Says that the file ends before the length its header announces, when it does.
  void ReportEarlyEnd(std::int64_t frames, std::int64_t announced_frames, int sample_rate);

  std::shared_ptr<TranscriptionJob> job_;
  bool buffer_received_ = false;
  std::unique_ptr<QAudioDecoder> decoder_;
  std::vector<QAudioBuffer> buffers_;
  std::size_t buffered_samples_ = 0;
  std::size_t platform_sample_limit_ = 0;
  int32_t decoder_channels_ = 2;
  int32_t timeout_ms_ = 10000;
  int32_t target_channels_ = 2;
  CompletionFlag* done_flag_ = nullptr;
  QTimer* timeout_timer_ = nullptr;  // child of this object, on the decoding thread
  bool finished_ = false;
};
