#include "engine/audio/Audio.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/audio/AnnouncedAudio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioConversion.h"
#include "engine/audio/DecodeHelperProcess.h"
#include "engine/audio/DecodeHelperStream.h"
#include "engine/audio/JobMemory.h"
#include "engine/audio/JobMessages.h"
#include "engine/workers/CompletionFlag.h"
#include "engine/workers/OpenFileAllowance.h"
#include "engine/workers/ThreadStart.h"
#include "engine/decodekit/DecodeLimits.h"
#include "engine/decodekit/HeldAudio.h"
#include "model/util/PathText.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/Strings.h"

namespace {

constexpr int kTargetRate = 44100;
static_assert(kTargetRate == decode_helper::kStreamRate, "the helper sends audio at the rate the program works at");
constexpr char kHelperName[] = "partivox-decode";
// The platform decoder now and then stalls before its first audio on a busy machine and
// decodes the same file when started again: a helper that sends no audio in time gets one
// more start before the file is refused.
constexpr int kHelperStarts = 2;
constexpr int kRefusals[] = {EAGAIN, ENOMEM};

// QProcess tells a start that failed as "<the call>: <its error's text>", the fork's or the
// exec's; the system refuses a process with EAGAIN (a limit on processes) or ENOMEM.
bool StartRefusedBySystem(const QString& why) {
  return std::any_of(std::begin(kRefusals), std::end(kRefusals), [&why](int code) {
    return why.endsWith(QStringLiteral(": ") + qt_error_string(code));
  });
}

void PrintLine(std::FILE* stream, const char* text) {
  std::fprintf(stream, "%s\n", text);
  std::fflush(stream);
}

}  // namespace

Audio::Audio(std::shared_ptr<TranscriptionJob> job) : job_(std::move(job)) {}

Audio::~Audio() { StopHelper(); }

std::shared_ptr<const partivox_strings::Strings> Audio::Texts() const {
  return job_->strings.Get();
}

void Audio::Fail(const std::string& text, bool is_fatal_error) {
  emit Message(text, is_fatal_error);
  job_->Cancel(job_);
}

void Audio::Load(CompletionFlag* flag) {
  done_flag_ = flag;
  job_->sample_rate = kTargetRate;
  job_->channel_count = decoder_channels_;
  job_->source_path = job_->input_filename;
  job_->title = TitleFromFileName(QFileInfo(job_->input_filename).baseName());
  job_->sheet_title = job_->title;

  // Said at once: the platform decoder would report a missing file or a folder only after
  // its timeout, or as a format it cannot read.
  const QFileInfo input(job_->input_filename);
  if (job_->input_filename.isEmpty() || !input.exists()) {
    Fail(Texts()->AUDIO_FILE_DOES_NOT_EXIST);
    Finish();
    return;
  }
  if (input.isDir()) {
    Fail(Texts()->INPUT_IS_FOLDER + " " + job_->input_filename.toStdString());
    Finish();
    return;
  }
  if (!input.isFile() || !input.isReadable()) {
    Fail(Texts()->FILE_READ_FAILED + " " + job_->input_filename.toStdString());
    Finish();
    return;
  }
  // Told from the header, before a recording of hours is read whole and decoded.
  const AnnouncedAudio announced = ReadAnnouncedAudio(job_->input_filename);
  if (!AnnouncedLengthFits(announced)) {
    Finish();
    return;
  }

  AudioClip clip;
  if (clip.LoadFile(job_->input_filename.toStdString(), job_memory::UsableBytes())) {
    PrintLine(notice_stream_, "Using internal audio decoder");
    // A file told cut is not told again for the music it lacks.
    if (!ReportEarlyEnd(clip.frame_count, clip.announced_frames, clip.sample_rate, clip.cut_off))
      ReportPassedOver(clip);
    job_->sample_rate = clip.sample_rate;
    job_->channel_count = clip.channel_count;
    job_->samples = std::move(clip.samples);
    if (ConvertFormat()) {
      CropToRange();
      MakeMono();
    }
    Finish();
    return;
  }
  if (clip.rejected) {
    // Our decoder knows this container and found it invalid; the platform decoder can crash
    // on the same bytes, so its verdict stands.
    const auto texts = Texts();
    if (clip.allocation_failed) {
      Fail(texts->OUT_OF_MEMORY);
    } else if (clip.too_long) {
      Fail(LongerThanLimitText(texts->AUDIO_LONGER_THAN_LIMIT));
    } else if (clip.out_of_memory) {
      // A decode refused part of the way, or a file refused unread, is as long as its header
      // announces; without a length, what the decode had reached (or the file's size, read
      // whole on half of what is free) is all that is known.
      const double seconds = std::max(clip.decoded_seconds, AnnouncedSeconds(announced));
      const double song =
          announced.known && announced.channels > 0
              ? DecodedSongBytes(seconds, announced.sample_rate, int(announced.channels))
              : job_memory::NeededBytes(SectionSeconds(seconds), job_->thread_count) + clip.decoded_bytes;
      FailForMemory(std::max(2.0 * clip.decoded_bytes, song));
    } else if (clip.sample_rate_rejected) {
      Fail(texts->INVALID_SAMPLE_RATE);
    } else {
      Fail(texts->AUDIO_FORMAT_UNSUPPORTED + " (" + clip.rejection + ")");
    }
    Finish();
    return;
  }
  PrintLine(notice_stream_, "Using OS audio libs");
  platform_held_seconds_ = clip.held_seconds;
  platform_held_apart_ = clip.held_apart;
  if (!AnnouncementFits(announced) || !OpenFilesSufficeForHelper()) {
    Finish();
    return;
  }
  // The helper's output comes at the working rate: the announcement is held there too.
  const double announced_seconds = AnnouncedSeconds(announced);
  platform_announced_frames_ = announced_seconds < 0 ? -1 : std::int64_t(announced_seconds * kTargetRate + 0.5);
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

bool Audio::AnnouncedLengthFits(const AnnouncedAudio& announced) {
  const double seconds = AnnouncedSeconds(announced);
  // A rate out of range is the decoders' to refuse, in their words: its length means nothing.
  if (seconds < 0 || !(announced.sample_rate >= decodekit::kMinSampleRate &&
                       announced.sample_rate <= decodekit::kMaxSampleRate))
    return true;
  if (!LongerThanSongLimit(seconds)) return true;
  std::fprintf(stderr, "%s: its header announces %.0f s, more than the %.0f s that can be transcribed\n",
               job_->input_filename.toUtf8().constData(), seconds, decodekit::kMaxSongSeconds);
  Fail(TooLongText(Texts()->AUDIO_TOO_LONG, seconds));
  return false;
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

void Audio::FailForMemory(double needed_bytes) {
  Fail(NotEnoughMemoryText(Texts()->NOT_ENOUGH_MEMORY, needed_bytes, job_memory::AvailableBytes()));
}

double Audio::DecodedSongBytes(double whole_seconds, double sample_rate, int channels) const {
  return job_memory::DecodedSongNeededBytes(whole_seconds, SectionSeconds(whole_seconds), sample_rate,
                                            channels, job_->thread_count);
}

double Audio::SectionSeconds(double whole_seconds) const {
  // As CropToRange will cut it, at the working rate.
  const double frames = std::min(std::max(0.0, whole_seconds) * kTargetRate,
                                 double(std::numeric_limits<std::int32_t>::max()));
  return ChooseCropWindow(kTargetRate, std::int32_t(frames), job_->whole_song, job_->start_time,
                          job_->stop_time)
      .duration;
}

bool Audio::ReportEarlyEnd(std::int64_t frames, std::int64_t announced_frames, int sample_rate,
                           bool cut_off) {
  if (sample_rate < 1) return false;
  const QString read = QString::number(double(frames) / sample_rate, 'f', 1);
  // Not a failure: what was read is transcribed, and a headless run still reports a problem.
  if (announced_frames < 0) {
    if (cut_off) emit Message(QString::fromStdString(Texts()->AUDIO_ENDS_MID_STREAM).arg(read).toStdString());
    return cut_off;
  }
  // A tenth of a second of slack: codecs trim their own padding at either end.
  if (frames + sample_rate / 10 >= announced_frames) return false;
  const QString announced = QString::number(double(announced_frames) / sample_rate, 'f', 1);
  emit Message(QString::fromStdString(Texts()->AUDIO_ENDS_EARLY).arg(read, announced).toStdString());
  return true;
}

void Audio::ReportPassedOver(const AudioClip& clip) {
  if (clip.sample_rate < 1) return;
  const double read = double(clip.frame_count) / clip.sample_rate;
  if (clip.passed_over_seconds > 0) {
    TellPassedOver(read, clip.passed_over_seconds, clip.held_apart, clip.other_format_places);
  } else if (clip.pages_missing) {
    const QString seconds = QString::number(read, 'f', 1);
    emit Message(QString::fromStdString(Texts()->AUDIO_PAGES_MISSING).arg(seconds).toStdString());
  }
}

void Audio::ReportPlatformShortfall(std::int64_t frames) {
  if (platform_held_seconds_ < 0) return;
  const double read = double(frames) / kTargetRate;
  const double left_out = platform_held_seconds_ - read;
  if (left_out > decodekit::kUntoldLossSeconds) TellPassedOver(read, left_out, platform_held_apart_);
}

void Audio::TellPassedOver(double read_seconds, double left_out_seconds, bool apart,
                           unsigned other_format_places) {
  // Told as a cut is: what was read is transcribed, and a headless run reports a problem.
  const auto texts = Texts();
  const QString read = QString::number(read_seconds, 'f', 1);
  const QString left_out = QString::number(left_out_seconds, 'f', 1);
  if (other_format_places != 0) {
    QString places;
    const std::pair<unsigned, const std::string*> named[] = {
        {decodekit::kInFront, &texts->AUDIO_PLACE_IN_FRONT},
        {decodekit::kBetween, &texts->AUDIO_PLACE_BETWEEN},
        {decodekit::kAfter, &texts->AUDIO_PLACE_AFTER}};
    for (const auto& [place, words] : named) {
      if (!(other_format_places & place)) continue;
      const QString these = QString::fromStdString(*words);
      places = places.isEmpty() ? these : QString::fromStdString(texts->AUDIO_PLACES_AND).arg(places, these);
    }
    emit Message(QString::fromStdString(texts->AUDIO_OTHER_FORMAT_PASSED_OVER)
                     .arg(read, left_out, places)
                     .toStdString());
    return;
  }
  const std::string& text = apart ? texts->AUDIO_MUSIC_STORED_APART : texts->AUDIO_MUSIC_PASSED_OVER;
  emit Message(QString::fromStdString(text).arg(read, left_out).toStdString());
}

void Audio::StartPlatformDecoder(bool length_unwritten) {
  length_unwritten_ = length_unwritten;
  ++helper_starts_;
  stream_ = std::make_unique<decode_helper::StreamReader>(kTargetRate, decoder_channels_, PlatformSampleLimit());
  if (length_unwritten) stream_->IgnoreLengths();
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
  helper_->Start(program, {QFileInfo(job_->input_filename).absoluteFilePath()}, QIODevice::ReadWrite);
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
  if (!job_->cancelled) {
    const std::int64_t frames = std::int64_t(job_->samples.size()) / decoder_channels_;
    if (!ReportEarlyEnd(frames, platform_announced_frames_, kTargetRate, false))
      ReportPlatformShortfall(frames);
    if (ConvertFormat()) {
      CropToRange();
      MakeMono();
    }
  }
  Finish();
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
  const QString how = helper_->exitStatus() == QProcess::CrashExit
                          ? QStringLiteral("crashed")
                          : QStringLiteral("ended with exit code %1").arg(helper_->exitCode());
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

void Audio::FailHelper(const char* what) {
  // Whatever went wrong inside the platform decoder, for the user it is a file it cannot read;
  // the details are for whoever reads standard error.
  ReadHelperErrors();
  std::fprintf(stderr, "%s %s\n", kHelperName, what);
  StopHelper();
  job_->samples = {};
  // Unless it ended for a thread the system refused it: that is no fault of the file's.
  Fail(helper_threads_refused_ ? Texts()->THREAD_NOT_STARTED : Texts()->AUDIO_FORMAT_UNSUPPORTED);
  Finish();
}

void Audio::StopHelper() {
  if (watch_timer_) watch_timer_->stop();
  if (!helper_) return;
  helper_->disconnect(this);
  helper_->Stop();
}

bool Audio::ConvertFormat() {
  TranscriptionJob& job = *job_;
  const int source_rate = int(job.sample_rate + 0.5);
  const int channels = job.channel_count;
  // A rate of 0 (or a fraction of one hertz) gives no time axis to resample along.
  if (!(job.sample_rate + 0.5 >= 1.0) || channels < 1) {
    Fail(Texts()->INVALID_SAMPLE_RATE);
    return false;
  }
  try {
    ResamplePcm16(kTargetRate, source_rate, channels, job.samples);
  } catch (const std::length_error&) {
    Fail(Texts()->OUT_OF_MEMORY);
    return false;
  } catch (const std::bad_alloc&) {
    Fail(Texts()->OUT_OF_MEMORY);
    return false;
  }
  job.sample_rate = kTargetRate;
  job.frame_count = int32_t(job.samples.size() / std::size_t(channels));
  int folded = channels;
  FoldChannels(target_channels_, folded, job.samples);
  job.channel_count = folded;
  return true;
}

void Audio::CropToRange() {
  TranscriptionJob& job = *job_;
  const CropWindow window = ChooseCropWindow(job.sample_rate, job.frame_count, job.whole_song,
                                             job.start_time, job.stop_time);
  job.audio_length = job.sample_rate > 0.0 ? job.frame_count / job.sample_rate : 0.0;
  job.start_time = window.start_time;
  job.stop_time = window.stop_time;
  job.duration = window.duration;
  if (window.first_frame == 0 && window.frame_count == job.frame_count) return;
  const std::size_t channels = std::size_t(job.channel_count);
  job.samples.erase(
      job.samples.begin(),
      job.samples.begin() + std::ptrdiff_t(std::size_t(window.first_frame) * channels));
  job.samples.resize(std::size_t(window.frame_count) * channels);
  job.frame_count = window.frame_count;
}

void Audio::MakeMono() {
  TranscriptionJob& job = *job_;
  // Refused now rather than after the steps that follow have grown past what the machine has.
  if (!job.print_audio_length) {
    if (!job_memory::PipelineFits(job.duration, job.thread_count)) {
      FailForMemory(job_memory::NeededBytes(job.duration, job.thread_count));
      return;
    }
    job_memory::PlanRun(job.duration, job.thread_count);
  }
  job.mono = MonoMix(job.samples, job.channel_count, job.frame_count);
  if (job.frame_count > 3) {
    job.audio_ready = true;
  } else {
    Fail(Texts()->AUDIO_TOO_SHORT);
  }
}

void Audio::Finish() {
  if (finished_) return;
  finished_ = true;
  StopHelper();
  if (job_->print_audio_length) {
    const long long ms = job_->cancelled ? -1 : (long long)(job_->duration * 1000.0 + 0.5);
    std::printf("AUDIO_LENGTH=%lld ms\n", ms);
    std::fflush(stdout);
    job_->Cancel(job_);  // audio-length mode ends the pipeline after decoding
  }
  if (done_flag_) {
    CompletionFlag* flag = done_flag_;
    done_flag_ = nullptr;
    flag->Set();
  }
}

void Audio::ProcessDecoded() {
  if (ConvertFormat()) {
    CropToRange();
    MakeMono();
  }
  Finish();
}

void Audio::ProcessDecodedWhole() {
  if (ConvertFormat()) MakeMono();
  Finish();
}
