#pragma once
// Plays a job's song through the sound card on a thread of its own: the decoded recording,
// slowed to the chosen rate by a phase vocoder that keeps the pitch, with the piano sample
// of every note mixed in, rendered in blocks of 2048 output frames half a second ahead of
// the output, while the song position is reported to the editor every 150 ms of output.
// Single keys sound on the GUI thread through one-shot players (PlayNote).
//
// Threads: the window builds it on the GUI thread (the 88 samples decode there) and moves it
// to the playback thread, where the commands (queued), the output's reports and the
// rendering run. The GUI thread writes the settings and reads state_ as atomics and calls
// PlayNote directly. Lock order: mutex_ before the job's note lock; rendering only tries the
// note lock and plays a block without notes while it is busy.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editor/playback/AudioOutput.h"
#include "editor/playback/PhaseVocoder.h"
#include "editor/playback/PositionReport.h"
#include "engine/playback/NoteMixer.h"
#include "engine/playback/PianoSampleBank.h"

class QBuffer;
class TranscriptionJob;

enum class PlaybackState : int32_t { Stopped = 0, Playing = 1, Paused = 2 };

class PlaybackManager : public QObject {
  Q_OBJECT

 public:
  // sample_prefix: the piano samples are sample_prefix + key + ".ogg". device: where the sound
  // goes; null means the system's default output device.
  explicit PlaybackManager(const QString& sample_prefix, std::shared_ptr<AudioDevice> device = nullptr);
  ~PlaybackManager() override;

  // Commands, connected queued to the window's signals. Times are song seconds.
  void Play(double start_time, double stop_time);
  void Stop();
  void TogglePause();
  // Stops playback, releases the output and takes the job (which may be empty).
  void SetJob(std::shared_ptr<TranscriptionJob> job);
  // From now until the job changes, keeps an output open (connected to the sound server,
  // paused, empty) for the job's format, so that a play sounds at once instead of first
  // connecting, which can take most of a second. Called once the job's audio is decoded;
  // does nothing without playable audio or when the device refuses the format.
  void PrepareOutput();
  // Stops playback and drops the job.
  void ClosePlayback();
  // GUI thread: sounds one piano key at note_volume_ x 0.5 through a self-deleting player.
  // False (nothing sounds) for a key outside 0..87 or a key without a sample.
  bool PlayNote(int key);

  // Set by the window at any time; rendering reads them once per block.
  std::atomic<double> playback_rate_{1.0};  // 0.1 .. 1.0
  std::atomic<double> audio_volume_{1.0};   // 0 .. 1
  std::atomic<bool> loop_{false};
  std::atomic<bool> play_audio_{true};
  std::atomic<bool> play_notes_{true};
  std::atomic<PlaybackState> state_{PlaybackState::Stopped};
  std::atomic<double> note_volume_{1.0};  // 0 .. 1

  // Inspection for tests and the offline render tool.
  PianoSampleBank& Samples() { return samples_; }
  const PhaseVocoder& Vocoder() const { return vocoder_; }
  int32_t ReadFrame() const;
  int32_t EndFrame() const;
  int32_t BlockCount() const;
  std::vector<BlockTime> BlockTimes() const;
  // Rendered bytes the output has not read yet, and all bytes held.
  int64_t BytesAhead() const;
  int64_t BytesHeld() const;
  bool HasOutput() const;
  // An output is open and waiting for the next play.
  bool HasParkedOutput() const;

  static constexpr int32_t kNotifyIntervalMs = 150;
  static constexpr double kLeadSeconds = 0.5;

 signals:
  // heard_at_ns: when the position was taken from the output (steady clock, nanoseconds since
  // its epoch), so a listener carries it on from then, not from when the report reached it;
  // negative when unknown.
  void PositionChanged(qlonglong position_ms, qlonglong stop_time_ms, double playback_rate,
                       qint64 heard_at_ns = -1);
  void PlaybackPaused();
  void PlaybackStopped();
  void Message(std::string message, bool is_fatal_error = false);

 protected slots:
  void OnNotify();
  void OnStateChanged(QAudio::State state);
  void FillBuffer();

 private:
  void RenderBlock();
  // The output has played the whole range: everything rendered, read and sounded.
  bool PlayedToTheEnd() const;
  static bool IsOutputFailure(QAudio::Error error);
  // Tells the musician why playback stops, in words and with Qt's code.
  void ReportOutputError(QAudio::Error error);
  // Starts the range asked by the last play from song time from_time, with a fresh output
  // or the one kept open; notes_sound_on: the notes begun before it sound on from there.
  void StartFrom(double from_time, bool notes_sound_on);
  void ResumeFromPause();
  // The song time the output is heard at now; drops the block times it has passed.
  double HeardSongTime();
  int32_t FrameAt(double song_time) const;
  void Rewind();
  void ReleaseOutput();
  // Opens the waiting output when the job is prepared, none waits yet and nothing plays.
  void ParkOutput();
  void ReleaseParkedOutput();
  // Drops the rendered audio that the output has already read.
  void DropPlayedAudio();

  mutable std::recursive_mutex mutex_;
  std::shared_ptr<TranscriptionJob> job_;
  std::shared_ptr<AudioDevice> device_info_;
  int32_t read_frame_ = 0;
  int32_t end_frame_ = 0;
  int32_t block_count_ = 0;
  // Song frame at which the next block's share of the notes begins (see RenderBlock).
  int32_t note_frame_ = 0;
  AudioOutput* output_ = nullptr;  // child of this object
  QByteArray pcm_;                 // rendered audio not yet read by the output
  QBuffer* device_ = nullptr;      // over pcm_, no parent
  // The output waiting for the next play, started on its own empty device over pcm_ (which
  // holds nothing while stopped) and suspended; a play takes both over.
  AudioOutput* parked_output_ = nullptr;  // child of this object
  QBuffer* parked_device_ = nullptr;      // no parent
  QAudioFormat parked_format_;
  bool keep_output_open_ = false;
  const int32_t notify_interval_ms_ = kNotifyIntervalMs;
  const double lead_seconds_ = kLeadSeconds;
  const int32_t window_size_ = PhaseVocoder::kWindowSize;
  const int32_t hop_size_ = PhaseVocoder::kHopSize;
  double start_time_ = 0.0;
  double stop_time_ = 0.0;
  double paused_time_ = 0.0;  // where the song was heard when paused
  PhaseVocoder vocoder_;  // accumulators and phases, one set per channel
  std::vector<BlockTime> block_times_;
  PianoSampleBank samples_;
  NoteMixer note_mixer_;  // mixes the notes; keeps each note's next sample frame
  QString sample_prefix_;
};
