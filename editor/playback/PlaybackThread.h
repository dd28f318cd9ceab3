#pragma once
// The window's playback: a PlaybackManager built on the calling (GUI) thread, where its
// piano samples decode, then moved to a thread of its own. Destroying it closes playback on
// that thread, so the audio output is stopped and destroyed on the thread it belongs to,
// before the thread ends and the manager goes.
#include <QString>
#include <QThread>
#include <memory>

#include "editor/playback/PlaybackManager.h"
#include "engine/workers/EventLoopThread.h"

class PlaybackThread {
 public:
  explicit PlaybackThread(const QString& sample_prefix, std::shared_ptr<AudioDevice> device = nullptr);
  ~PlaybackThread();
  PlaybackThread(const PlaybackThread&) = delete;
  PlaybackThread& operator=(const PlaybackThread&) = delete;

  // Connect the window's signals to its commands with Qt::QueuedConnection.
  PlaybackManager* Manager() const { return manager_.get(); }
  QThread* Thread() { return &thread_; }

 private:
  EventLoopThread thread_;  // renders the sound, so it flushes subnormal floats
  std::unique_ptr<PlaybackManager> manager_;
};
