#include <QString>
#include <algorithm>
#include <limits>
#include <utility>

#include "engine/audio/AnnouncedAudio.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioConversion.h"
#include "engine/audio/JobMemory.h"
#include "engine/audio/JobMessages.h"
#include "engine/audiodata/HeldAudio.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/Strings.h"

// What the user is told of a file: a refusal in its reason's words, and what a decode that
// went through lacks (a cut, music passed over, damaged samples).

void Audio::FailRejected(const AudioClip& clip, const AnnouncedAudio& announced) {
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
                           bool cut_off, bool estimated) {
  if (sample_rate < 1) return false;
  const QString read = QString::number(double(frames) / sample_rate, 'f', 1);
  // Not a failure: what was read is transcribed, and a headless run still reports a problem.
  if (announced_frames < 0) {
    if (cut_off) emit Message(QString::fromStdString(Texts()->AUDIO_ENDS_MID_STREAM).arg(read).toStdString());
    return cut_off;
  }
  // A tenth of a second of slack: codecs trim their own padding at either end.
  if (frames + sample_rate / 10 >= announced_frames) return false;
  if (estimated) {
    const double missing = double(announced_frames - frames) / sample_rate;
    emit Message(QString::fromStdString(Texts()->AUDIO_ENDS_MID_STREAM_ESTIMATED)
                     .arg(read, QString::number(missing, 'f', 1))
                     .toStdString());
    return true;
  }
  const QString announced = QString::number(double(announced_frames) / sample_rate, 'f', 1);
  emit Message(QString::fromStdString(Texts()->AUDIO_ENDS_EARLY).arg(read, announced).toStdString());
  return true;
}

void Audio::ReportPassedOver(const AudioClip& clip) {
  if (clip.sample_rate < 1) return;
  const double read = double(clip.frame_count) / clip.sample_rate;
  if (clip.passed_over_seconds > 0) {
    TellPassedOver(read, clip.passed_over_seconds, clip.held_apart, clip.other_format_places,
                   clip.missing_from_seconds);
  } else if (clip.pages_missing) {
    const QString seconds = QString::number(read, 'f', 1);
    emit Message(QString::fromStdString(Texts()->AUDIO_PAGES_MISSING).arg(seconds).toStdString());
  } else if (clip.frames_lost_at_seconds >= 0) {
    TellFramesLost(read, clip.frames_lost_at_seconds);
  }
}

void Audio::ReportDamagedSamples(const AudioClip& clip) {
  if (clip.sample_rate < 1 || clip.damaged_seconds <= decodekit::kUntoldLossSeconds) return;
  const double read = double(clip.frame_count) / clip.sample_rate;
  TellPassedOver(std::max(0.0, read - clip.damaged_seconds), clip.damaged_seconds, false, 0,
                 clip.damaged_from_seconds);
}

void Audio::ReportZerosToTheEnd(double from_seconds) {
  if (from_seconds < 0) return;
  // Not a failure: the file is read whole, and a headless run reports a problem.
  const QString from = QString::number(from_seconds, 'f', 1);
  emit Message(QString::fromStdString(Texts()->AUDIO_ZEROS_TO_THE_END).arg(from).toStdString());
}

void Audio::TellPassedOver(double read_seconds, double left_out_seconds, bool apart,
                           unsigned other_format_places, double missing_from_seconds,
                           bool estimated) {
  // Told as a cut is: what was read is transcribed, and a headless run reports a problem.
  const auto texts = Texts();
  const QString read = QString::number(read_seconds, 'f', 1);
  // A stretch of PCM damaged is hundredths of a second: a tenth would name none, and damage
  // told is never none.
  const bool hundredths = left_out_seconds > 0 && left_out_seconds < 0.05;
  const QString left_out =
      hundredths ? QString::number(std::max(0.01, left_out_seconds), 'f', 2)
                 : QString::number(left_out_seconds, 'f', 1);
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
  if (!apart && missing_from_seconds >= 0) {
    const QString from = QString::number(missing_from_seconds, 'f', 1);
    emit Message(QString::fromStdString(estimated ? texts->AUDIO_MUSIC_PASSED_OVER_ESTIMATED_FROM
                                                  : texts->AUDIO_MUSIC_PASSED_OVER_FROM)
                     .arg(read, left_out, from)
                     .toStdString());
    return;
  }
  const std::string& text = apart       ? texts->AUDIO_MUSIC_STORED_APART
                            : estimated ? texts->AUDIO_MUSIC_PASSED_OVER_ESTIMATED
                                        : texts->AUDIO_MUSIC_PASSED_OVER;
  emit Message(QString::fromStdString(text).arg(read, left_out).toStdString());
}

void Audio::TellFramesLost(double read_seconds, double at_seconds) {
  // Told as damage is; how much is missing nothing says, so no figure is named.
  emit Message(QString::fromStdString(Texts()->AUDIO_MUSIC_MISSING_AT)
                   .arg(QString::number(read_seconds, 'f', 1),
                        QString::number(std::max(0.0, at_seconds), 'f', 1))
                   .toStdString());
}

void Audio::TellTwicePassedOver(double read_seconds, double twice_seconds, double from_seconds) {
  // Told as damage is: what was read is transcribed, and a headless run reports a problem.
  // A few kilobytes of PCM are hundredths of a second: a tenth would name none.
  emit Message(QString::fromStdString(Texts()->AUDIO_MUSIC_TWICE_PASSED_OVER)
                   .arg(QString::number(read_seconds, 'f', 1),
                        QString::number(twice_seconds, 'f', twice_seconds < 0.05 ? 2 : 1),
                        QString::number(std::max(0.0, from_seconds), 'f', 1))
                   .toStdString());
}

void Audio::TellReadTwice(double read_seconds, double twice_seconds, double from_seconds) {
  // Told as damage is: what was read is transcribed, and a headless run reports a problem.
  emit Message(QString::fromStdString(Texts()->AUDIO_MUSIC_READ_TWICE)
                   .arg(QString::number(read_seconds, 'f', 1),
                        QString::number(twice_seconds, 'f', 1),
                        QString::number(std::max(0.0, from_seconds), 'f', 1))
                   .toStdString());
}
