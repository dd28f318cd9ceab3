#include "engine/audio/Audio.h"

#include <QFileInfo>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/audio/AnnouncedAudio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioConversion.h"
#include "engine/audio/DecodeHelperStream.h"
#include "engine/audio/JobMemory.h"
#include "engine/audio/JobMessages.h"
#include "engine/audiodata/DecodeLimits.h"
#include "engine/workers/CompletionFlag.h"
#include "model/util/PathText.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/Strings.h"

// The load's order: the file's checks, our own decoders, and else the platform decoder's
// helper (AudioPlatformDecoder.cpp); then the steps every song goes through. What the user is
// told of a file lies in AudioReports.cpp.

namespace {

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
  // Refused on the platform's road too: why our decoder could not read it is kept.
  if (!platform_declined_.empty()) {
    std::fprintf(stderr, "%s\n", platform_declined_.c_str());
    platform_declined_.clear();
  }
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
    if (!ReportEarlyEnd(clip.frame_count, clip.announced_frames, clip.sample_rate, clip.cut_off,
                        clip.whole_estimated))
      ReportPassedOver(clip);
    ReportDamagedSamples(clip);
    ReportZerosToTheEnd(clip.zeros_from_seconds);
    job_->sample_rate = clip.sample_rate;
    job_->channel_count = clip.channel_count;
    job_->samples = std::move(clip.samples);
    job_->damaged_stretches = clip.silenced_seconds;
    if (ConvertFormat()) {
      CropToRange();
      MakeMono();
    }
    Finish();
    return;
  }
  if (clip.rejected) {
    FailRejected(clip, announced);
    Finish();
    return;
  }
  PrintLine(notice_stream_, "Using OS audio libs");
  LoadWithPlatformDecoder(announced, clip);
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
