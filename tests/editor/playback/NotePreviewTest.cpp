// A single key played from the editor: refused keys, the scaled copy of the sample, players
// that sound together and free themselves, also when their output never runs dry.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <cstring>

#include "common/TimeScale.h"
#include "editor/playback/AudioPlayer.h"
#include "editor/playback/OfflineAudioDevice.h"
#include "editor/playback/PlaybackManager.h"
#include "tests/editor/playback/PlaybackFixtures.h"

using namespace playback_fixtures;

namespace {

void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

std::vector<int16_t> Samples(const QByteArray& pcm) {
  std::vector<int16_t> out(pcm.size() / 2);
  std::memcpy(out.data(), pcm.constData(), out.size() * 2);
  return out;
}

}  // namespace

TEST(NotePreview, ScalesACopyOfTheSoundAndTruncatesTowardZero) {
  auto device = std::make_shared<OfflineAudioDevice>();
  const std::vector<int16_t> sound = {32767, -32768, 3, -3, -1, 1};
  AudioPlayer half(device);
  half.SetSound(sound, 2, 48000, 0.5);
  EXPECT_EQ(Samples(half.Pcm()), (std::vector<int16_t>{16383, -16384, 1, -1, 0, 0}));
  EXPECT_EQ(half.Pcm().size(), 12);  // two bytes a sample, mono or stereo
  EXPECT_EQ(sound[0], 32767);        // the caller's samples are untouched
  ASSERT_NE(device->Latest(), nullptr);
  EXPECT_EQ(device->Latest()->Format().sampleRate(), 48000);  // the sound's own rate
  EXPECT_EQ(device->Latest()->Format().channelCount(), 2);

  AudioPlayer silent(device);
  silent.SetSound(sound, 1, 44100, 0.0);
  EXPECT_EQ(Samples(silent.Pcm()), std::vector<int16_t>(6, 0));

  AudioPlayer empty(device);
  empty.SetSound({}, 1, 44100, 0.5);
  EXPECT_FALSE(empty.HasOutput());
}

TEST(NotePreview, APlayerSoundsItsWholeSoundOnceAndThenFreesItself) {
  auto device = std::make_shared<OfflineAudioDevice>();
  QPointer<AudioPlayer> player = new AudioPlayer(device);
  QObject::connect(player, &AudioPlayer::Finished, player, &QObject::deleteLater);
  QSignalSpy finished(player, &AudioPlayer::Finished);
  player->SetSound(std::vector<int16_t>(4410, 1000), 1, 44100, 0.5);
  player->Play();
  player->Play();  // already started: nothing
  OfflineAudioOutput* output = device->Latest();
  ASSERT_EQ(output->State(), QAudio::ActiveState);
  // Active, suspended and stopped reports without an error leave it alone.
  for (QAudio::State state : {QAudio::ActiveState, QAudio::SuspendedState, QAudio::StoppedState})
    output->Report(state, QAudio::NoError);
  output->Report(QAudio::ActiveState, QAudio::NoError);
  EXPECT_EQ(finished.count(), 0);
  EXPECT_TRUE(player->HasOutput());

  while (output->State() == QAudio::ActiveState) output->Pull(1024);
  EXPECT_EQ(output->Played().size(), 4410 * 2);
  EXPECT_EQ(finished.count(), 1);
  ASSERT_TRUE(player);
  EXPECT_FALSE(player->HasOutput());
  RunDeferredDeletes();
  EXPECT_FALSE(player);
  EXPECT_EQ(device->Latest(), nullptr);  // its output went with it
}

TEST(NotePreview, PlayersWhoseOutputNeverRunsDryAreStillFreed) {
  auto device = std::make_shared<OfflineAudioDevice>();
  // An output that gave up with an error.
  QPointer<AudioPlayer> failed = new AudioPlayer(device);
  QObject::connect(failed, &AudioPlayer::Finished, failed, &QObject::deleteLater);
  failed->SetSound(std::vector<int16_t>(100, 1), 1, 44100, 0.5);
  failed->Play();
  device->Latest()->Report(QAudio::StoppedState, QAudio::OpenError);
  RunDeferredDeletes();
  EXPECT_FALSE(failed);

  // An output that goes quiet without a word: dropped once the sound's time is long past.
  QPointer<AudioPlayer> silent = new AudioPlayer(device);
  QObject::connect(silent, &AudioPlayer::Finished, silent, &QObject::deleteLater);
  silent->SetGiveUpMarginMs(20);
  silent->SetSound(std::vector<int16_t>(100, 1), 1, 44100, 0.5);
  silent->Play();
  QTRY_VERIFY_WITH_TIMEOUT(!silent, testtime::Ms(30000));
}

TEST(NotePreview, PlayNoteRefusesKeysOutsideThePianoAndKeysWithoutASample) {
  auto device = std::make_shared<OfflineAudioDevice>();
  PlaybackManager manager(NoSamples(), device);
  EXPECT_FALSE(manager.PlayNote(-1));
  EXPECT_FALSE(manager.PlayNote(88));
  EXPECT_FALSE(manager.PlayNote(39));  // no sample file for middle C
  EXPECT_EQ(device->OutputsMade(), 0);

  manager.Samples().StoreClip(39, BurstClip(2));
  ASSERT_TRUE(manager.PlayNote(39));
  ASSERT_TRUE(manager.PlayNote(39));  // a second press sounds on top of the first
  EXPECT_EQ(device->OutputsMade(), 2);
  OfflineAudioOutput* output = device->Latest();
  EXPECT_EQ(output->State(), QAudio::ActiveState);
  EXPECT_EQ(output->Format().channelCount(), 2);
  output->Pull(10);
  // At the default note volume the key plays at half its level; the bank's clip is untouched.
  const std::vector<int16_t> played = Samples(output->Played());
  const std::shared_ptr<const AudioClip> clip = manager.Samples().Clip(39);
  for (size_t i = 0; i < played.size(); ++i) EXPECT_EQ(played[i], static_cast<int16_t>(clip->samples[i] * 0.5));
  EXPECT_EQ(manager.state_, PlaybackState::Stopped);  // previews leave the transport alone

  manager.note_volume_ = 0.0;
  ASSERT_TRUE(manager.PlayNote(39));
  device->Latest()->Pull(10);
  EXPECT_EQ(Samples(device->Latest()->Played()), std::vector<int16_t>(20, 0));
}
