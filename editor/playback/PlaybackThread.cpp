/*
 * Moves the manager to its thread before that thread starts, and at teardown closes playback there
 * while the caller waits.
 */
#include "editor/playback/PlaybackThread.h"

#include <QMetaObject>

PlaybackThread::PlaybackThread(const QString& sample_prefix, std::shared_ptr<AudioDevice> device)
    : manager_(std::make_unique<PlaybackManager>(sample_prefix, std::move(device))) {
  thread_.setObjectName(QStringLiteral("Playback"));
  manager_->moveToThread(&thread_);
  thread_.start(QThread::InheritPriority);
}

PlaybackThread::~PlaybackThread() {
  if (thread_.isRunning()) {
    PlaybackManager* manager = manager_.get();
    // Blocking keeps the manager alive until the close has run; destroying this object on the
    // playback thread itself would deadlock here.
    QMetaObject::invokeMethod(manager, [manager] { manager->ClosePlayback(); },
                              Qt::BlockingQueuedConnection);
    // The thread handles the released output's deferred deletion as it finishes.
    thread_.Join();
  }
  manager_.reset();
}
