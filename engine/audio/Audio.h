#pragma once
// Turns a job's input file into its decoded audio: 16-bit samples at 44100 Hz, at most two
// channels, cropped to the job's range, and the mono signal the analysis steps read.
#include <QAudioDecoder>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <vector>

#include "engine/audio/AudioClip.h"

struct AnnouncedAudio;
struct CompletionFlag;
class DecodeHelperProcess;
class QTimer;
class TranscriptionJob;
namespace partivox_strings {
struct Strings;
}
namespace decode_helper {
class StreamReader;
}

// How the platform decoder runs: a helper program of ours in a process of its own, so that
// a crash or a runaway allocation in the platform's codecs ends that process, not ours.
struct DecodeHelperSettings {
  QString program;  // empty: "partivox-decode" beside the running program
  std::uint64_t memory_bytes = std::uint64_t(1) << 30;  // data memory the helper may use
  // The format must arrive this long after the helper's stream begins, or the helper is
  // started once more, and then refused. Its start-up before that (the platform's first run
  // after its plugins changed scans them all, for as long as the machine makes it) is bounded
  // by the time limit alone.
  int first_data_ms = 10000;
  // The whole decode's bound: fixed when above 0, else a minute plus two seconds per MB.
  qint64 time_limit_ms = 0;
  // Samples of the longest song taken, when above 0: tests stand a small figure in for three
  // hours of the helper's output.
  std::size_t max_samples = 0;
};

// Lives on the processing thread's stack and runs on a temporary decoding thread: Load and
// every handler run there, and the caller waits on the CompletionFlag, which Finish sets
// exactly once whether the audio is complete or has failed. Every failure emits Message and
// cancels the job.
class Audio : public QObject {
  Q_OBJECT

 public:
  // The rate every song is worked at.
  static constexpr int kTargetRate = 44100;

  explicit Audio(std::shared_ptr<TranscriptionJob> job);
  ~Audio() override;

  // Decodes the job's input file with our own decoders, or else with the platform decoder's
  // helper, whose output then arrives through this thread's event loop.
  void Load(CompletionFlag* flag);
  // Call before Load.
  void SetDecodeHelper(const DecodeHelperSettings& settings) { helper_settings_ = settings; }
  // Where the line naming the decoder in use goes (standard output unless set): tools whose
  // standard output is their data send it to standard error. Call before Load.
  void SetNoticeStream(std::FILE* stream) { notice_stream_ = stream; }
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
  // Ends the helper, prints the audio length when asked and releases the waiting caller;
  // runs once, so an error followed by the decoder's finish reports and releases only once.
  void Finish();

 signals:
  void Message(std::string message, bool is_fatal_error = false);

 private slots:
  void ReadBuffer();
  void OnDecodeFinished();
  void OnHelperEnded();
  void OnHelperError(QProcess::ProcessError error);
  // Passes on what the helper writes to standard error; a thread it was refused ends it.
  void OnHelperErrorOutput();
  void Watch();

 private:
  void Fail(const std::string& text, bool is_fatal_error = false);
  // A snapshot of the language texts, safe to read on the decoding thread.
  std::shared_ptr<const partivox_strings::Strings> Texts() const;
  // The refusal of a file that one of our decoders knows and found unusable (AudioReports.cpp).
  void FailRejected(const AudioClip& clip, const AnnouncedAudio& announced);

  // The platform decoder's road (AudioPlatformDecoder.cpp), for a file none of our decoders
  // takes: what the clip's reader measured of its container, the file's checks, then the helper.
  void LoadWithPlatformDecoder(const AnnouncedAudio& announced, const AudioClip& clip);
  // With length_unwritten (AnnouncedAudio), the length the decoder draws from the same header
  // is not heeded.
  void StartPlatformDecoder(bool length_unwritten);
  // The samples of the platform decoder's output that make the longest song, and the most
  // that its output may grow to (that length, or less when memory allows less).
  std::size_t PlatformLengthLimit() const;
  std::size_t PlatformSampleLimit() const;
  // False, after the message, when the file's header announces a song longer than the
  // program transcribes: refused before the file is read whole.
  bool AnnouncedLengthFits(const AnnouncedAudio& announced);
  // False, after the message, when the file's header announces a rate or a length that the
  // platform decoder's output could never hold: refused before anything is decoded.
  bool AnnouncementFits(const AnnouncedAudio& announced);
  // False, after the message, when the run may not hold the files it needs while the
  // helper runs (TranscriptionJob::platform_decoder_open_files).
  bool OpenFilesSufficeForHelper();
  // The message for a platform decode that would hold this many samples.
  void FailPlatformTooLong(double samples, bool announced);
  // The message for a song that needs more memory than is free, with both figures.
  void FailForMemory(double needed_bytes);
  // What a song decoded whole, of this length, rate and channel count, needs before our
  // decoders take it, for the decode and the song's own check (job_memory).
  double DecodedSongBytes(double whole_seconds, double sample_rate, int channels) const;
  // The length of the section the job takes of a song this long.
  double SectionSeconds(double whole_seconds) const;
  // Says that the file ends before the length its header announces, or, where nothing
  // announces one, in the middle of its stream (cut_off), when it does; true when it said so.
  // An estimated length is one reckoned from the file's size: told as what is missing, about.
  bool ReportEarlyEnd(std::int64_t frames, std::int64_t announced_frames, int sample_rate,
                      bool cut_off, bool estimated = false);
  // Says, where the file holds audio that the decode left out (damaged pages, passed-over frames).
  void ReportPassedOver(const AudioClip& clip);
  // The same for the platform decoder's frames at 44100 Hz, against what the file's
  // container holds (platform_held_seconds_): of the frames, placed are silence the helper
  // placed at gaps in the timestamps, the first at first_placed_at (-1 when none).
  void ReportPlatformShortfall(std::int64_t frames, std::int64_t placed,
                               std::int64_t first_placed_at);
  // Windows of samples no recording holds (AudioClip::damaged_seconds), when they add up to
  // more than a tenth of a second: read as noise, their music is lost all the same.
  void ReportDamagedSamples(const AudioClip& clip);
  // Says that the file's sound turns to zeros to its end from_seconds on, where that is so
  // (from_seconds not negative): a download made at its full size and stopped.
  void ReportZerosToTheEnd(double from_seconds);
  // Says that read_seconds were read without left_out_seconds: audio of another format at
  // other_format_places (decodekit::PassedOverPlace), where it lay; else apart, in parts of
  // the file the reader does not read; or else in damage, whose music begins to be missing at
  // missing_from_seconds of the song, where that is known (not negative). Estimated: what was
  // left out is reckoned from the file's size, and told as about so much.
  void TellPassedOver(double read_seconds, double left_out_seconds, bool apart,
                      unsigned other_format_places = 0, double missing_from_seconds = -1,
                      bool estimated = false);
  // Says that read_seconds were read with twice_seconds of them a second time, from
  // from_seconds of the song (not negative), as a range of the file written twice reads.
  void TellReadTwice(double read_seconds, double twice_seconds, double from_seconds);
  // Frames lost at at_seconds of the song, how many nothing in the file says.
  void TellFramesLost(double read_seconds, double at_seconds);
  // Music written twice in the file (a resumed download) that was read once.
  void TellTwicePassedOver(double read_seconds, double twice_seconds, double from_seconds);

  // Stops the helper and every signal from it.
  void StopHelper();
  // Died: the helper was ended by a signal, not by a time limit or a cancel.
  void FailHelper(const char* what, bool died = false);
  // What the platform decoder sent, told where it falls short, in the working format.
  void KeepWhatWasDecoded();
  // What the helper sent before it died part way through, told as the file damaged where
  // the sound stops, in the working format.
  void KeepWhatCameBeforeTheHelperDied();
  // Passes on what the helper wrote to standard error, noting a thread it was refused.
  void ReadHelperErrors();
  // The platform decoder's own error, as the helper sent it.
  void OnDecodeError(QAudioDecoder::Error code);

  std::shared_ptr<TranscriptionJob> job_;
  bool buffer_received_ = false;
  DecodeHelperSettings helper_settings_;
  bool helper_threads_refused_ = false;  // its platform decoder said a thread was refused
  QByteArray helper_errors_tail_;  // the end of its last error output, for a line cut in two
  DecodeHelperProcess* helper_ = nullptr;  // children of this object, on the decoding thread
  QTimer* watch_timer_ = nullptr;
  std::unique_ptr<decode_helper::StreamReader> stream_;
  QElapsedTimer helper_clock_;
  qint64 helper_time_limit_ms_ = 0;
  qint64 stream_begun_ms_ = -1;  // on helper_clock_; -1 until the helper's stream begins
  bool length_unwritten_ = false;  // what the helper was started with, for a second start
  int helper_starts_ = 0;
  // Frames at 44100 Hz the header of a file for the platform decoder announces (or else its
  // container says it holds whole), or -1; and whether it is cut short inside its container.
  std::int64_t platform_announced_frames_ = -1;
  bool platform_cut_ = false;
  // AudioClip::whole_estimated, where no header announces a length.
  bool platform_estimated_ = false;
  bool platform_head_damaged_ = false;  // AudioClip::head_damaged
  bool platform_pauses_timed_ = false;  // AudioClip::pauses_timed
  // What its container measures it to hold at the least, where no header announces a length
  // and its pauses are timed, in microseconds, or 0: what the helper holds jumps in the sound's
  // times against, beside the decoder's own figure.
  std::int64_t platform_measured_us_ = 0;
  double platform_repeated_ = 0;        // AudioClip::held_repeated_seconds
  bool platform_shifted_ = false;       // AudioClip::held_shifted
  double platform_twice_passed_ = 0;    // AudioClip::held_twice_passed_seconds
  double platform_damaged_ = 0;         // AudioClip::held_damaged_seconds
  double platform_damaged_at_end_ = 0;  // AudioClip::held_damaged_at_end_seconds
  // The seconds its container holds at the least by its own measure, or -1, and whether
  // they lie in more than one part (AudioClip::held_seconds).
  double platform_held_seconds_ = -1;
  // Where the first of what it holds that a decoder leaves out lies, or -1 (the same).
  double platform_missing_from_ = -1;
  double platform_frames_lost_at_ = -1;  // AudioClip::frames_lost_at_seconds
  std::vector<std::pair<double, double>> platform_dropped_;  // AudioClip::dropped_seconds
  double platform_zeros_from_seconds_ = -1;  // AudioClip::zeros_from_seconds
  bool platform_held_apart_ = false;
  // Spans of the file the helper reads after it, in turn, as FROM TO arguments.
  QStringList platform_spans_;
  // The stream the helper reads in the file's place, past damage (AudioClip::resumed_stream).
  QString platform_resumed_;
  // Our decoder's "Cannot decode …" for a file it left to the platform decoder: written to
  // standard error if the file is refused after all.
  std::string platform_declined_;
  double platform_held_apart_seconds_ = 0;
  unsigned platform_other_format_places_ = 0;  // where AIFF forms of another format lie
  int32_t decoder_channels_ = 2;
  int32_t target_channels_ = 2;
  CompletionFlag* done_flag_ = nullptr;
  bool finished_ = false;
  std::FILE* notice_stream_ = stdout;
};
