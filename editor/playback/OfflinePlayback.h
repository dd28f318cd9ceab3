#pragma once
// Playback without a sound card: a PlaybackManager whose output is pulled by hand as fast as
// it renders, keeping every byte the output received. The offline render tool and the tests
// hear playback through it exactly as the sound card would get it.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/playback/OfflineAudioDevice.h"
#include "editor/playback/PlaybackManager.h"

class TranscriptionJob;

class OfflinePlayback {
 public:
  explicit OfflinePlayback(const QString& sample_prefix);

  PlaybackManager& Manager() { return *manager_; }
  OfflineAudioDevice& Device() { return *device_; }

  // Plays start..stop (song seconds) of job until playback stops or max_output_seconds of
  // output have played, and returns the interleaved samples the output received. Messages of
  // the manager are kept in messages.
  std::vector<int16_t> Render(const std::shared_ptr<TranscriptionJob>& job, double start_time,
                              double stop_time, double max_output_seconds);

  std::vector<std::string> messages;
  std::vector<int64_t> positions_ms;  // every position reported
  int64_t largest_buffer_bytes = 0;  // the most rendered audio held at once

 private:
  std::shared_ptr<OfflineAudioDevice> device_;
  std::unique_ptr<PlaybackManager> manager_;
};
