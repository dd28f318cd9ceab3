#include "engine/audio/Audio.h"

#include <QAudioFormat>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioConversion.h"
#include "engine/audio/JobMemory.h"
#include "engine/workers/CompletionFlag.h"
#include "engine/decodekit/DecodeLimits.h"
#include "model/util/PathText.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/Strings.h"

namespace {

constexpr int kTargetRate = 44100;

QAudioFormat DecoderFormat(int channels) {
  QAudioFormat format;
  format.setChannelCount(channels);
  format.setCodec("audio/pcm");
  format.setSampleType(QAudioFormat::SignedInt);
  format.setSampleRate(kTargetRate);
  format.setSampleSize(16);
  format.setByteOrder(QAudioFormat::LittleEndian);
  return format;
}

void PrintLine(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

}  // namespace

Audio::Audio(std::shared_ptr<TranscriptionJob> job) : job_(std::move(job)) {}

Audio::~Audio() = default;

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
  if (!input.isFile() || !input.isReadable()) {
    Fail(Texts()->FILE_READ_FAILED + " " + job_->input_filename.toStdString());
    Finish();
    return;
  }

  AudioClip clip;
  if (clip.LoadFile(job_->input_filename.toStdString(), job_memory::UsableBytes())) {
    PrintLine("Using internal audio decoder");
    ReportEarlyEnd(clip.frame_count, clip.announced_frames, clip.sample_rate);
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
    // Our decoder knows this container and found it invalid; the platform decoder has been
    // seen to crash on the same bytes, so its verdict stands.
    const auto texts = Texts();
    if (clip.out_of_memory) {
      Fail(texts->OUT_OF_MEMORY);
    } else if (clip.sample_rate_rejected) {
      Fail(texts->INVALID_SAMPLE_RATE);
    } else {
      Fail(texts->AUDIO_FORMAT_UNSUPPORTED + " (" + clip.rejection + ")");
    }
    Finish();
    return;
  }
  PrintLine("Using OS audio libs");
  StartPlatformDecoder();
}

void Audio::ReportEarlyEnd(std::int64_t frames, std::int64_t announced_frames, int sample_rate) {
  // A tenth of a second of slack: codecs trim their own padding at either end.
  if (sample_rate < 1 || announced_frames < 0 || frames + sample_rate / 10 >= announced_frames)
    return;
  const QString read = QString::number(double(frames) / sample_rate, 'f', 1);
  const QString announced = QString::number(double(announced_frames) / sample_rate, 'f', 1);
  // Not a failure: what was read is transcribed, and a headless run still reports a problem.
  emit Message(QString::fromStdString(Texts()->AUDIO_ENDS_EARLY).arg(read, announced).toStdString());
}

void Audio::StartPlatformDecoder() {
  // The buffers and the samples gathered from them, 16 bits each, at 44100 Hz already.
  platform_sample_limit_ = std::min<std::size_t>(
      decodekit::kMaxDecodedSamples, std::size_t(std::min(job_memory::UsableBytes() / 4.0, 1e18)));
  decoder_ = std::make_unique<QAudioDecoder>();
  decoder_->setAudioFormat(DecoderFormat(decoder_channels_));
  decoder_->setSourceFilename(job_->input_filename);
  connect(decoder_.get(), &QAudioDecoder::bufferReady, this, &Audio::ReadBuffer);
  connect(decoder_.get(), &QAudioDecoder::finished, this, &Audio::OnDecodeFinished);
  connect(decoder_.get(), QOverload<QAudioDecoder::Error>::of(&QAudioDecoder::error), this,
          &Audio::OnDecodeError);
  buffer_received_ = false;
  timeout_timer_ = new QTimer(this);
  timeout_timer_->setSingleShot(true);
  connect(timeout_timer_, &QTimer::timeout, this, &Audio::OnDecodeTimeout);
  timeout_timer_->start(timeout_ms_);
  decoder_->start();
}

void Audio::ReadBuffer() {
  buffer_received_ = true;
  if (finished_ || !decoder_) return;
  if (job_->cancelled) {
    decoder_->stop();
    Finish();
    return;
  }
  QAudioBuffer buffer = decoder_->read();
  if (!buffer.isValid()) return;
  const QAudioFormat format = buffer.format();
  if (format.sampleSize() != 16 || format.sampleType() != QAudioFormat::SignedInt ||
      format.channelCount() != decoder_channels_ || format.sampleRate() != kTargetRate) {
    // The copy below takes 16-bit frames of decoder_channels_ at 44100 Hz; anything else
    // would be noise or play at the wrong speed.
    decoder_->stop();
    Fail(Texts()->AUDIO_FORMAT_UNSUPPORTED);
    Finish();
    return;
  }
  const std::size_t count = std::size_t(buffer.sampleCount());
  if (count > platform_sample_limit_ - buffered_samples_) {
    decoder_->stop();
    Fail(Texts()->OUT_OF_MEMORY);
    Finish();
    return;
  }
  try {
    buffers_.push_back(buffer);
  } catch (const std::bad_alloc&) {
    decoder_->stop();
    Fail(Texts()->OUT_OF_MEMORY, true);
    Finish();
    return;
  }
  buffered_samples_ += count;
}

void Audio::OnDecodeFinished() {
  if (finished_) return;
  if (!job_->cancelled) {
    bool gathered = true;
    try {
      job_->samples.resize(buffered_samples_);
    } catch (const std::bad_alloc&) {
      Fail(Texts()->OUT_OF_MEMORY, true);
      job_->channel_count = 0;
      job_->frame_count = 0;
      gathered = false;
    }
    if (gathered) {
      std::size_t at = 0;
      for (const QAudioBuffer& buffer : buffers_) {
        const std::size_t count = std::size_t(buffer.sampleCount());
        const qint16* data = buffer.constData<qint16>();
        std::copy(data, data + count, job_->samples.begin() + std::ptrdiff_t(at));
        at += count;
      }
      buffers_.clear();
      if (ConvertFormat()) {
        CropToRange();
        MakeMono();
      }
    }
  }
  Finish();
}

void Audio::OnDecodeError(QAudioDecoder::Error code) {
  if (finished_) return;
  const auto texts = Texts();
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

void Audio::OnDecodeTimeout() {
  if (finished_ || buffer_received_) return;
  Fail(Texts()->AUDIO_FORMAT_UNSUPPORTED);
  Finish();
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
  if (!job.print_audio_length && !job_memory::PipelineFits(job.duration, job.thread_count)) {
    Fail(Texts()->OUT_OF_MEMORY);
    return;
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
  if (timeout_timer_) timeout_timer_->stop();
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
