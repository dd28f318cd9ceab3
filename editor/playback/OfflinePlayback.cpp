/*
 * Drives a PlaybackManager to the end of a passage in one blocking call: Render sets the job,
 * starts playback, pulls the output in small steps until it stops, runs dry or reaches the limit,
 * and converts the recorded bytes to samples. Messages and positions arrive through signals during
 * that call and pile up over successive renders.
 */
#include "editor/playback/OfflinePlayback.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtEndian>
#include <algorithm>

#include "model/job/TranscriptionJob.h"

namespace {
constexpr int64_t kPullFrames = 1024;  // about what a sound server asks for at a time
}

OfflinePlayback::OfflinePlayback(const QString& sample_prefix)
    : device_(std::make_shared<OfflineAudioDevice>()),
      manager_(std::make_unique<PlaybackManager>(sample_prefix, device_)) {
  QObject::connect(manager_.get(), &PlaybackManager::Message, manager_.get(),
                   [this](const std::string& text, bool) { messages.push_back(text); });
  QObject::connect(manager_.get(), &PlaybackManager::PositionChanged, manager_.get(),
                   [this](qlonglong position_ms, qlonglong, double) {
                     positions_ms.push_back(position_ms);
                     largest_buffer_bytes = std::max(largest_buffer_bytes, manager_->BytesHeld());
                   });
}

std::vector<int16_t> OfflinePlayback::Render(const std::shared_ptr<TranscriptionJob>& job,
                                             double start_time, double stop_time,
                                             double max_output_seconds) {
  manager_->SetJob(job);
  // Comparing the count before and after Play tells a new output from one left by an earlier
  // render, which Latest could still return.
  const int made = device_->OutputsMade();
  manager_->Play(start_time, stop_time);
  OfflineAudioOutput* output = device_->OutputsMade() > made ? device_->Latest() : nullptr;
  QByteArray played;
  if (output) {
    const int64_t max_frames = static_cast<int64_t>(max_output_seconds * job->sample_rate);
    int64_t frames = 0;
    while (output->State() != QAudio::StoppedState && frames < max_frames) {
      const int64_t got = output->Pull(std::min(kPullFrames, max_frames - frames));
      frames += got;
      if (got == 0 && output->State() != QAudio::ActiveState) break;  // idle and nothing to come
    }
    // Copied before Stop, which may release the output. A release goes through deleteLater, so the
    // pointer stays valid until the deferred deletes are sent below.
    played = output->Played();
    manager_->Stop();
  }
  // Released outputs and buffers are deleted by the event loop; there is none here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Two bytes make one sample, whatever the channel count; without an output the result is empty.
  std::vector<int16_t> samples(static_cast<size_t>(played.size()) / 2);
  qFromLittleEndian<qint16>(played.constData(), static_cast<qsizetype>(samples.size()), samples.data());
  return samples;
}
