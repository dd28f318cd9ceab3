#include <QCoreApplication>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>

#include "engine/audio/AnnouncedAudio.h"
#include "engine/audio/Audio.h"
#include "engine/audio/DecodeHelperProcess.h"
#include "engine/audio/DecodeHelperStream.h"
#include "engine/audio/DroppedFrames.h"
#include "engine/audio/JobMemory.h"
#include "engine/audio/JobMessages.h"
#include "engine/audio/SilenceAtEnd.h"
#include "engine/audiodata/DecodeLimits.h"
#include "engine/audiodata/HeldAudio.h"
#include "engine/workers/OpenFileAllowance.h"
#include "engine/workers/ThreadStart.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/Strings.h"

// The platform decoder's road: a file none of our decoders takes goes to the helper program,
// whose stream of samples arrives through this thread's event loop and is held against what
// the file's header and container say it holds.

namespace {

static_assert(Audio::kTargetRate == decode_helper::kStreamRate, "the helper sends audio at the rate the program works at");
constexpr char kHelperName[] = "partivox-decode";
// The platform decoder now and then stalls before its first audio on a busy machine and
// decodes the same file when started again: a helper that sends no audio in time gets one
// more start before the file is refused.
constexpr int kHelperStarts = 2;
constexpr int kRefusals[] = {EAGAIN, ENOMEM};
// What the silence for damage that ends a stream may pass its reckoning by: the frames a
// decoder drops where its sound resumes.
constexpr double kEndSlackSeconds = 0.2;

// QProcess tells a start that failed as "<the call>: <its error's text>", the fork's or the
// exec's; the system refuses a process with EAGAIN (a limit on processes) or ENOMEM.
bool StartRefusedBySystem(const QString& why) {
  return std::any_of(std::begin(kRefusals), std::end(kRefusals), [&why](int code) {
    return why.endsWith(QStringLiteral(": ") + qt_error_string(code));
  });
}

}  // namespace

void Audio::LoadWithPlatformDecoder(const AnnouncedAudio& announced, const AudioClip& clip) {
  platform_declined_ = clip.declined;
  platform_held_seconds_ = clip.held_seconds;
  platform_missing_from_ = clip.missing_from_seconds;
  platform_frames_lost_at_ = clip.frames_lost_at_seconds;
  platform_dropped_ = clip.dropped_seconds;
  platform_zeros_from_seconds_ = clip.zeros_from_seconds;
  platform_held_apart_ = clip.held_apart;
  platform_held_apart_seconds_ = clip.held_apart_seconds;
  platform_other_format_places_ = 0;
  // Files joined after an AIFF, which the platform decoder does not read on to: those of its
  // format are handed to it after it, in turn, and what the others hold is told as audio of
  // another format after the song.
  platform_spans_.clear();
  if (platform_held_seconds_ < 0 && !announced.joined.empty() && AnnouncedSeconds(announced) >= 0) {
    platform_held_seconds_ = AnnouncedSeconds(announced);
    bool other_before = false;
    for (const JoinedForm& form : announced.joined) {
      platform_held_seconds_ += std::max(0.0, form.seconds);
      if (form.same_format) {
        platform_spans_ << QString::number(form.at) << QString::number(form.end);
        if (other_before) platform_other_format_places_ |= decodekit::kBetween;
        other_before = false;
      } else {
        other_before = true;
      }
    }
    if (other_before) platform_other_format_places_ |= decodekit::kAfter;
    platform_held_apart_ = true;
  }
  // Links of a chained file the platform decoder stops before, the container's walk says.
  for (const auto& [from, to] : clip.apart_links)
    platform_spans_ << QString::number(from) << QString::number(to);
  if (!AnnouncementFits(announced) || !OpenFilesSufficeForHelper()) {
    Finish();
    return;
  }
  // The helper's output comes at the working rate: the announcement is held there too.
  // Where the header announces no length, the container may say what it holds whole.
  const double announced_seconds = AnnouncedSeconds(announced);
  const double whole_seconds = announced_seconds >= 0 ? announced_seconds : clip.whole_seconds;
  // A container's tables may claim more than 64 bits of frames: held at what they can count.
  platform_announced_frames_ =
      whole_seconds < 0 ? -1 : std::int64_t(std::min(whole_seconds * kTargetRate + 0.5, 9e18));
  platform_cut_ = clip.held_cut;
  platform_estimated_ = announced_seconds < 0 && clip.whole_seconds >= 0 && clip.whole_estimated;
  platform_resumed_ = QString::fromStdString(clip.resumed_stream);
  platform_head_damaged_ = clip.head_damaged;
  platform_pauses_timed_ = clip.pauses_timed;
  // The decoder's own figure for a file whose header announces none (a fragmented M4A's) is
  // what it has read so far when asked, at a moment of its own: the container's walk measures
  // at the least what it holds, the same at every run, which jumps in the sound's times are held
  // against too.
  double measured = 0;
  if (clip.pauses_timed && announced_seconds < 0 && !clip.held_apart) {
    measured = std::max(0.0, clip.held_seconds);
    if (!clip.whole_estimated) measured = std::max(measured, clip.whole_seconds);
  }
  platform_measured_us_ = std::int64_t(std::min(measured * 1e6 + 0.5, 9e18));
  platform_repeated_ = clip.held_repeated_seconds;
  platform_shifted_ = clip.held_shifted;
  platform_twice_passed_ = clip.held_twice_passed_seconds;
  platform_damaged_ = clip.held_damaged_seconds;
  platform_damaged_at_end_ = clip.held_damaged_at_end_seconds;
  StartPlatformDecoder(announced.length_unwritten);
}

std::size_t Audio::PlatformLengthLimit() const {
  if (helper_settings_.max_samples > 0) return helper_settings_.max_samples;
  return std::size_t(decodekit::kMaxSongSeconds * kTargetRate) * std::size_t(decoder_channels_);
}

std::size_t Audio::PlatformSampleLimit() const {
  // The samples gathered, 16 bits each, at 44100 Hz already.
  std::size_t sample_limit = std::min<std::size_t>(
      decodekit::kMaxDecodedSamples, std::size_t(std::min(job_memory::UsableBytes() / 4.0, 1e18)));
  return std::min(sample_limit, PlatformLengthLimit());
}

bool Audio::AnnouncementFits(const AnnouncedAudio& announced) {
  if (!announced.known) return true;
  const auto texts = Texts();
  if (!(announced.sample_rate >= decodekit::kMinSampleRate &&
        announced.sample_rate <= decodekit::kMaxSampleRate)) {
    Fail(texts->INVALID_SAMPLE_RATE);
    return false;
  }
  const double samples = AnnouncedSeconds(announced) * kTargetRate * decoder_channels_;
  if (samples > double(PlatformSampleLimit())) {
    FailPlatformTooLong(samples, true);
    return false;
  }
  return true;
}

bool Audio::OpenFilesSufficeForHelper() {
  const int needed = job_->platform_decoder_open_files;
  if (needed <= 0) return true;
  // The helper's own process and its pipes here: fewer files would end it, or this process,
  // before it could say anything.
  const long allowed = OpenFilesAllowedFor(needed);
  if (allowed >= needed) return true;
  std::fprintf(stderr, "Open files: %ld allowed, %d needed for the platform decoder\n", allowed,
               needed);
  Fail(QString::fromStdString(Texts()->OPEN_FILE_LIMIT_TOO_LOW)
           .arg(needed)
           .arg(allowed)
           .toStdString());
  return false;
}

void Audio::FailPlatformTooLong(double samples, bool announced) {
  const double seconds = samples / (double(kTargetRate) * decoder_channels_);
  if (samples > double(PlatformLengthLimit())) {
    Fail(announced ? TooLongText(Texts()->AUDIO_TOO_LONG, seconds)
                   : LongerThanLimitText(Texts()->AUDIO_LONGER_THAN_LIMIT));
    return;
  }
  // Held as 16 bits with room to grow, on half of what is free (PlatformSampleLimit), and
  // held whole by the song's own check.
  FailForMemory(std::max(8.0 * samples,
                         job_memory::NeededBytes(SectionSeconds(seconds), job_->thread_count) +
                             job_memory::HeldSamplesBytes(seconds, kTargetRate, decoder_channels_)));
}

void Audio::ReportPlatformShortfall(std::int64_t frames, std::int64_t placed,
                                    std::int64_t first_placed_at) {
  if (platform_held_seconds_ < 0) return;
  // The container holds its blocks' sound: the silence placed at gaps is none of it.
  const double read = double(frames - placed) / kTargetRate;
  // What the decoder fell short of in the part it reads, and every part apart, whole: what
  // was lost, however much more of its part than the least the decoder gave.
  const double apart = platform_held_apart_seconds_;
  const double left_out = std::max(0.0, platform_held_seconds_ - apart - read) + apart;
  // Music the container holds twice, read twice: more came than it holds.
  const double read_again = std::min(platform_repeated_, read - platform_held_seconds_);
  if (left_out <= decodekit::kUntoldLossSeconds && read_again > decodekit::kUntoldLossSeconds) {
    TellReadTwice(read, read_again, platform_missing_from_);
    return;
  }
  // A range of the media data written twice or missing, put back in place: damage however
  // little it cost, which the decoder's output may not show (it may make silence of the zeros
  // standing for what is missing).
  if (platform_shifted_ && platform_twice_passed_ > 0 && left_out <= decodekit::kUntoldLossSeconds) {
    TellTwicePassedOver(read, platform_twice_passed_, platform_missing_from_);
    return;
  }
  if (platform_shifted_ && platform_twice_passed_ <= 0) {
    const double silenced = std::max(0.0, platform_damaged_ - left_out);
    TellPassedOver(std::max(0.0, read - silenced), left_out + silenced, false, 0, platform_missing_from_);
    return;
  }
  if (left_out <= decodekit::kUntoldLossSeconds) {
    // Frames lost where the bytes cannot measure them: the decoder's output cannot either.
    if (platform_frames_lost_at_ >= 0) TellFramesLost(read, platform_frames_lost_at_);
    return;
  }
  // Where the music begins to be missing. With no gap placed, where the decode ended, unless
  // a length is announced: the decode reached it (else the end was told early), so the loss
  // lies somewhere before. With gaps placed, at the first, where the container holds blocks
  // along its whole timeline; where it has gaps of its own, which placed gap lost music is
  // not known.
  const bool whole_known = platform_announced_frames_ >= 0;
  const bool gaps_of_its_own =
      whole_known && double(platform_announced_frames_) / kTargetRate - platform_held_seconds_ >
                         decodekit::kUntoldLossSeconds;
  double missing_from = -1;
  if (placed == 0 && !whole_known) missing_from = double(frames) / kTargetRate;
  if (placed > 0 && !gaps_of_its_own) missing_from = double(first_placed_at) / kTargetRate;
  // Where the container's own walk found the damage, or where frames are missing, on its
  // sound's timeline.
  if (placed == 0 && platform_missing_from_ >= 0) missing_from = platform_missing_from_;
  TellPassedOver(read, left_out, platform_held_apart_, platform_other_format_places_, missing_from,
                 platform_estimated_);
}

void Audio::StartPlatformDecoder(bool length_unwritten) {
  length_unwritten_ = length_unwritten;
  ++helper_starts_;
  stream_ = std::make_unique<decode_helper::StreamReader>(kTargetRate, decoder_channels_, PlatformSampleLimit());
  if (length_unwritten) stream_->IgnoreLengths();
  // Silence stands only at a pause the container's own times measure.
  if (!platform_pauses_timed_) stream_->IgnoreGaps();
  job_->samples.clear();
  buffer_received_ = false;
  stream_begun_ms_ = -1;

  QString program = helper_settings_.program;
  if (program.isEmpty()) program = QCoreApplication::applicationDirPath() + "/" + kHelperName;
  helper_time_limit_ms_ = helper_settings_.time_limit_ms > 0
                              ? helper_settings_.time_limit_ms
                              : 60000 + 2 * (QFileInfo(job_->input_filename).size() / 1000);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers reserve terabytes of address space up front: a limit stops them at start.
  const std::uint64_t memory_bytes = 0;
#else
  const std::uint64_t memory_bytes = helper_settings_.memory_bytes;
#endif
  if (helper_) helper_->deleteLater();  // stopped: a start that stalled
  helper_ = new DecodeHelperProcess(memory_bytes, this);
  helper_->setProcessChannelMode(QProcess::SeparateChannels);
  helper_threads_refused_ = false;
  helper_errors_tail_.clear();
  // The platform's plugin scanner loads plugins that start a BLAS thread per core at load,
  // each with buffers that a memory limit would refuse.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("OPENBLAS_NUM_THREADS", "1");
  helper_->setProcessEnvironment(environment);
  connect(helper_, &QProcess::readyReadStandardOutput, this, &Audio::ReadBuffer);
  connect(helper_, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
          &Audio::OnHelperEnded);
  connect(helper_, &QProcess::errorOccurred, this, &Audio::OnHelperError);
  connect(helper_, &QProcess::readyReadStandardError, this, &Audio::OnHelperErrorOutput);
  if (!watch_timer_) {
    watch_timer_ = new QTimer(this);
    connect(watch_timer_, &QTimer::timeout, this, &Audio::Watch);
  }
  watch_timer_->start(100);
  helper_clock_.start();
  const QStringList measured =
      platform_measured_us_ > 0 ? QStringList{"--length-us", QString::number(platform_measured_us_)}
                                : QStringList();
  const QStringList resumed =
      platform_resumed_.isEmpty() ? QStringList() : QStringList{"--pieces", platform_resumed_};
  helper_->Start(program,
                 QStringList{QFileInfo(job_->input_filename).absoluteFilePath()} + measured + resumed +
                     platform_spans_,
                 QIODevice::ReadWrite);
  if (helper_ && helper_->state() != QProcess::NotRunning) helper_->closeWriteChannel();
}

void Audio::ReadBuffer() {
  if (finished_ || !helper_) return;
  if (job_->cancelled) {
    Finish();
    return;
  }
  using State = decode_helper::StreamReader::State;
  State state = stream_->state();
  try {
    while (state == State::Reading && helper_->bytesAvailable() > 0) {
      const QByteArray bytes = helper_->read(1 << 20);
      state = stream_->Feed(bytes.constData(), std::size_t(bytes.size()), job_->samples);
    }
  } catch (const std::bad_alloc&) {
    job_->samples = {};
    Fail(Texts()->OUT_OF_MEMORY, true);
    Finish();
    return;
  }
  if (stream_begun_ms_ < 0 && stream_->begun()) stream_begun_ms_ = helper_clock_.elapsed();
  buffer_received_ = stream_->format_seen();
  switch (state) {
    case State::Reading:
      return;
    case State::Done:
      OnDecodeFinished();
      return;
    case State::DecoderError:
      OnDecodeError(QAudioDecoder::Error(stream_->error_code()));
      return;
    case State::TooLong:
      job_->samples = {};
      FailPlatformTooLong(stream_->samples_asked(), stream_->length_announced());
      Finish();
      return;
    case State::Invalid:
      FailHelper(("sent " + stream_->problem()).c_str());
      return;
  }
}

void Audio::OnDecodeFinished() {
  if (finished_) return;
  StopHelper();
  KeepWhatWasDecoded();
  Finish();
}

void Audio::KeepWhatWasDecoded() {
  if (!job_->cancelled) {
    // Frames the decoder dropped without a break in its timestamps: silence of their length
    // at their times, which is damage, not a rest. Where its timestamps skipped them, the
    // silence placed there stands for them already.
    std::int64_t placed = stream_->placed_frames();
    std::int64_t first_placed_at = stream_->first_placed_at();
    const std::int64_t decoded = std::int64_t(job_->samples.size()) / decoder_channels_;
    const PutBackFrames put =
        PutBackDroppedFrames(job_->samples, decoder_channels_, kTargetRate,
                             double(decoded) / kTargetRate, platform_held_seconds_,
                             platform_dropped_, stream_->placed());
    placed += put.frames;
    // Damage that ends the stream: silence for it, up to the length the container holds.
    const std::int64_t before_end = std::int64_t(job_->samples.size()) / decoder_channels_;
    const std::int64_t at_end = SilenceToTheLengthHeld(
        job_->samples, decoder_channels_, kTargetRate, platform_held_seconds_,
        platform_damaged_at_end_ + kEndSlackSeconds * (platform_damaged_at_end_ > 0), PlatformSampleLimit());
    if (at_end > 0 && placed == 0) first_placed_at = before_end;
    placed += at_end;
    if (!platform_dropped_.empty() && placed > 0) {
      // Put back or placed, or decoded as silence: the damage begins at the first of them.
      const auto first_dropped = std::int64_t(std::llround(platform_dropped_.front().first * kTargetRate));
      first_placed_at = first_placed_at < 0 ? first_dropped : std::min(first_placed_at, first_dropped);
      for (const auto& [at, seconds] : platform_dropped_)
        job_->damaged_stretches.emplace_back(at, at + seconds);
    }
    const std::int64_t frames = std::int64_t(job_->samples.size()) / decoder_channels_;
    // The timeline, placed silence included, is held against the length announced.
    if (!ReportEarlyEnd(frames, platform_announced_frames_, kTargetRate, platform_cut_,
                        platform_estimated_)) {
      ReportPlatformShortfall(frames, placed, first_placed_at);
      ReportZerosToTheEnd(platform_zeros_from_seconds_);
    }
    if (ConvertFormat()) {
      CropToRange();
      MakeMono();
    }
  }
}

void Audio::KeepWhatCameBeforeTheHelperDied() {
  if (job_->cancelled) return;
  const std::int64_t frames = std::int64_t(job_->samples.size()) / decoder_channels_;
  const double stopped_at = double(frames) / kTargetRate;
  const double sound = double(frames - stream_->placed_frames()) / kTargetRate;
  std::fprintf(stderr, "%s died after %.1f s of sound: what it sent is kept\n", kHelperName, sound);
  // What is missing, by the larger of the container's measure of its sound and the length
  // its header announces (placed silence included); the decode stopped at the damage.
  const double by_container = platform_held_seconds_ >= 0 ? platform_held_seconds_ - sound : -1;
  const double by_header = platform_announced_frames_ >= 0
                               ? double(platform_announced_frames_) / kTargetRate - stopped_at
                               : -1;
  const double missing = std::max(by_container, by_header);
  if (platform_held_seconds_ < 0 && platform_announced_frames_ < 0) {
    // Nothing says how much more the file holds: it is told as a stream that ends there.
    ReportEarlyEnd(frames, -1, kTargetRate, true);
  } else if (missing > decodekit::kUntoldLossSeconds) {
    TellPassedOver(sound, missing, false, 0, stopped_at,
                   platform_estimated_ && by_header > by_container);
  }
  if (ConvertFormat()) {
    CropToRange();
    MakeMono();
  }
}

void Audio::OnDecodeError(QAudioDecoder::Error code) {
  if (finished_) return;
  ReadHelperErrors();
  StopHelper();
  const auto texts = Texts();
  if (helper_threads_refused_) {
    Fail(texts->THREAD_NOT_STARTED);
    Finish();
    return;
  }
  // A file that its container says is cut short: the platform's decoder gives up where the
  // cut leaves it nothing it can read, and that is what the user is told, with what it read
  // before.
  const bool unreadable = code == QAudioDecoder::FormatError ||
                          (code == QAudioDecoder::ResourceError && QFileInfo::exists(job_->input_filename));
  if (platform_cut_ && unreadable) {
    if (job_->samples.empty()) {
      Fail(texts->AUDIO_ENDS_BEFORE_AUDIO);
    } else {
      KeepWhatWasDecoded();
    }
    Finish();
    return;
  }
  if (platform_head_damaged_ && unreadable) {
    Fail(texts->AUDIO_HEAD_DAMAGED);
    Finish();
    return;
  }
  // Damage in the middle of a file its container measures: what came before it is kept, and
  // what the container holds past it told as damage.
  if (platform_held_seconds_ >= 0 && unreadable && !job_->samples.empty()) {
    KeepWhatWasDecoded();
    Finish();
    return;
  }
  switch (code) {
    case QAudioDecoder::ResourceError:
      // Load has seen the file: a resource the decoder cannot use is one it cannot read.
      Fail(QFileInfo::exists(job_->input_filename) ? texts->AUDIO_FORMAT_UNSUPPORTED
                                                   : texts->AUDIO_FILE_DOES_NOT_EXIST);
      break;
    case QAudioDecoder::FormatError:
      Fail(texts->AUDIO_FORMAT_UNSUPPORTED);
      break;
    case QAudioDecoder::AccessDeniedError:
      Fail(texts->FILE_ACCESS_DENIED);
      break;
    case QAudioDecoder::ServiceMissingError:
      Fail(texts->AUDIO_SERVICE_MISSING);
      break;
    default:
      Fail(texts->AUDIO_ERROR + std::to_string(int(code)));
      break;
  }
  Finish();
}

void Audio::OnHelperEnded() {
  if (finished_ || !helper_) return;
  ReadBuffer();  // what it wrote before it ended
  if (finished_) return;
  if (helper_->exitStatus() == QProcess::CrashExit) {
    FailHelper("crashed", true);
    return;
  }
  const QString how = QStringLiteral("ended with exit code %1").arg(helper_->exitCode());
  FailHelper(how.toUtf8().constData());
}

void Audio::OnHelperError(QProcess::ProcessError error) {
  if (finished_ || error != QProcess::FailedToStart) return;
  const QString why = helper_->errorString();
  std::fprintf(stderr, "%s could not be started: %s\n", kHelperName, why.toLocal8Bit().constData());
  StopHelper();
  // Refused a process by the system (a limit on processes, or no memory for one), as a thread
  // can be; a helper that is not there, may not be run or is no program is a missing decoder.
  Fail(StartRefusedBySystem(why) ? Texts()->THREAD_NOT_STARTED : Texts()->AUDIO_SERVICE_MISSING);
  Finish();
}

// The platform's own words when the system refuses it a thread: GLib's "creating thread
// '<name>': ..." (an error that ends the helper) and GStreamer's "failed to create thread: ..."
// (a warning, after which its pipeline waits for good). Neither prefix is translated.
void Audio::ReadHelperErrors() {
  if (!helper_) return;
  const QByteArray errors = helper_->readAllStandardError();
  if (errors.isEmpty()) return;
  std::fwrite(errors.constData(), 1, std::size_t(errors.size()), stderr);
  const QByteArray seen = helper_errors_tail_ + errors;
  if (seen.contains("creating thread '") || seen.contains("failed to create thread"))
    helper_threads_refused_ = true;
  helper_errors_tail_ = seen.right(32);
}

void Audio::OnHelperErrorOutput() {
  if (finished_) return;
  ReadHelperErrors();
  // Its decode can no longer end: the helper dies of it or waits for good.
  if (helper_threads_refused_) FailHelper("was refused a thread");
}

void Audio::Watch() {
  if (finished_ || !helper_) return;
  if (job_->cancelled) {
    Finish();
  } else if (!buffer_received_ && stream_begun_ms_ >= 0 &&
             helper_clock_.elapsed() - stream_begun_ms_ >= helper_settings_.first_data_ms) {
    if (!AThreadCanStart()) {
      // The helper waits on threads of its own that the system refused (a limit on the
      // user's processes): while it holds the ones it made, none can be made here either.
      std::fprintf(stderr, "%s sent no audio in time, and no thread can be made\n", kHelperName);
      StopHelper();
      job_->samples = {};
      Fail(Texts()->THREAD_NOT_STARTED);
      Finish();
    } else if (helper_starts_ < kHelperStarts) {
      std::fprintf(stderr, "%s sent no audio in time: started again\n", kHelperName);
      StopHelper();
      StartPlatformDecoder(length_unwritten_);
    } else {
      FailHelper("sent no audio in time");
    }
  } else if (helper_clock_.elapsed() >= helper_time_limit_ms_) {
    FailHelper("took longer than its time limit");
  }
}

void Audio::FailHelper(const char* what, bool died) {
  // Whatever went wrong inside the platform decoder, for the user it is a file it cannot read;
  // the details are for whoever reads standard error.
  ReadHelperErrors();
  std::fprintf(stderr, "%s %s\n", kHelperName, what);
  StopHelper();
  // Of a file cut short, the cut is what it could not read: what came before is kept.
  if (platform_cut_ && !helper_threads_refused_ && !job_->samples.empty()) {
    KeepWhatWasDecoded();
    Finish();
    return;
  }
  // A helper killed part way through, after some sound (its platform's allocator aborting on
  // a size misread at damage, the system ending it for the memory it took): the damage is
  // what it could not read, and the sound it sent before is the file's.
  const std::int64_t frames = std::int64_t(job_->samples.size()) / decoder_channels_;
  if (died && !helper_threads_refused_ && frames > stream_->placed_frames()) {
    KeepWhatCameBeforeTheHelperDied();
    Finish();
    return;
  }
  job_->samples = {};
  // Unless it ended for a thread the system refused it: that is no fault of the file's.
  const auto texts = Texts();
  Fail(helper_threads_refused_ ? texts->THREAD_NOT_STARTED
       : platform_cut_         ? texts->AUDIO_ENDS_BEFORE_AUDIO
       : platform_head_damaged_ ? texts->AUDIO_HEAD_DAMAGED
                               : texts->AUDIO_FORMAT_UNSUPPORTED);
  Finish();
}

void Audio::StopHelper() {
  if (watch_timer_) watch_timer_->stop();
  if (!helper_) return;
  helper_->disconnect(this);
  helper_->Stop();
}
