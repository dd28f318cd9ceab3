// The window's playback thread: closing it stops the audio output and destroys it on the
// thread it belongs to, before the manager goes.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QThread>
#include <atomic>

#include "editor/playback/OfflineAudioDevice.h"
#include "editor/playback/PlaybackThread.h"
#include "engine/workers/SubnormalFlush.h"
#include "tests/editor/playback/PlaybackFixtures.h"

using namespace playback_fixtures;

TEST(PlaybackThread, ClosingStopsAndDestroysTheOutputOnThePlaybackThread) {
  auto device = std::make_shared<OfflineAudioDevice>();
  auto job = MakeSilentJob(5.0);
  QThread* playback_thread = nullptr;
  std::atomic<QThread*> destroyed_on{nullptr};
  std::atomic<int> state_at_destruction{-1};
  {
    PlaybackThread playback(NoSamples(), device);
    playback_thread = playback.Thread();
    PlaybackManager* manager = playback.Manager();
    EXPECT_EQ(manager->thread(), playback_thread);
    QMetaObject::invokeMethod(
        manager,
        [&, manager] {
          manager->SetJob(job);
          manager->Play(0.0, 4.0);
          OfflineAudioOutput* output = device->Latest();
          output->on_destruction = [&](const OfflineAudioOutput& dying) {
            destroyed_on = QThread::currentThread();
            state_at_destruction = static_cast<int>(dying.State());
          };
        },
        Qt::BlockingQueuedConnection);
    ASSERT_EQ(manager->state_, PlaybackState::Playing);
  }
  EXPECT_EQ(destroyed_on.load(), playback_thread);
  EXPECT_EQ(state_at_destruction.load(), static_cast<int>(QAudio::StoppedState));
}

TEST(PlaybackThread, RendersWithSubnormalsFlushed) {
  // Made before the thread starts and read after its join: race checkers see neither Qt's
  // queue nor its semaphore order the two threads, but they see those two.
  bool flushed = false;
  {
    PlaybackThread playback(NoSamples(), std::make_shared<OfflineAudioDevice>());
    QMetaObject::invokeMethod(
        playback.Manager(), [&] { flushed = SubnormalsFlushedOnThisThread(); }, Qt::BlockingQueuedConnection);
  }
  EXPECT_TRUE(flushed);
}
