// The piano sample bank: file names, keys out of range, missing and rejected files tried again,
// and the committed 88 samples.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "engine/audio/AudioClip.h"
#include "engine/playback/PianoSampleBank.h"
#include "tests/common/TestPaths.h"
#include "tests/engine/AudioFixtures.h"

namespace {

// Each test builds a bank from a path prefix, asks Clip for a key and checks the clip's fields.
// FreshFolder empties and recreates a named scratch folder, so files from an earlier run cannot be
// loaded by mistake. OggBytes and the audio fixtures fill that folder, and the test then changes
// files between calls to see which keys LoadKey reads again. The last test points the bank at the
// sample folder in the source tree instead.
QString FreshFolder(const QString& name) {
  const QString dir = testpaths::ScratchDir() + "/" + name;
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  return dir;
}

// Encodes a mono 44100 Hz test signal with AudioClip itself, so no binary fixture is needed; a
// failed encode is reported here, at its cause.
std::vector<uint8_t> OggBytes(int frames) {
  AudioClip clip;
  clip.sample_rate = 44100;
  clip.channel_count = 1;
  clip.frame_count = frames;
  clip.samples = audiofixtures::TestSignal(44100, 1, frames);
  std::vector<uint8_t> out;
  EXPECT_TRUE(clip.EncodeOggVorbis(0.4f, out));
  return out;
}

}  // namespace

TEST(PianoSampleBank, NamesKeysWithoutLeadingZerosAndRefusesKeysOutOfRange) {
  PianoSampleBank bank("/nonexistent/piano_key_");
  EXPECT_EQ(bank.FileName(0), "/nonexistent/piano_key_0.ogg");
  EXPECT_EQ(bank.FileName(9), "/nonexistent/piano_key_9.ogg");
  EXPECT_EQ(bank.FileName(87), "/nonexistent/piano_key_87.ogg");
  EXPECT_THROW(bank.LoadKey(88), std::out_of_range);
  EXPECT_THROW(bank.LoadKey(-1), std::out_of_range);
  EXPECT_THROW(bank.Clip(88), std::out_of_range);
  // Asking for a key whose file is absent does not throw: the clip comes back unloaded, with a
  // frame count of -1.
  EXPECT_EQ(bank.Clip(5)->frame_count, -1);
  EXPECT_FALSE(bank.Clip(5)->loaded);
}

TEST(PianoSampleBank, MissingOrRejectedFilesAreTriedAgainAndLoadedOnesStay) {
  const QString dir = FreshFolder("piano_bank");
  const QString prefix = dir + "/piano_key_";
  audiofixtures::WriteBytes(prefix + "3.ogg", OggBytes(4410));
  audiofixtures::WriteBytes(prefix + "4.ogg", audiofixtures::Wav16Bytes(44100, 1, {1, 2, 3, 4}));
  PianoSampleBank bank(prefix.toStdString());
  EXPECT_TRUE(bank.Clip(3)->loaded);
  EXPECT_EQ(bank.Clip(3)->sample_rate, 44100);
  EXPECT_NEAR(bank.Clip(3)->frame_count, 4410, 1);
  EXPECT_FALSE(bank.Clip(4)->loaded);  // WAV bytes under an ".ogg" name
  EXPECT_FALSE(bank.Clip(7)->loaded);

  audiofixtures::WriteBytes(prefix + "7.ogg", OggBytes(2205));
  audiofixtures::WriteBytes(prefix + "4.ogg", OggBytes(1000));
  // With its file gone, key 3 can only stay loaded if LoadKey leaves an already loaded clip alone.
  QFile::remove(prefix + "3.ogg");
  bank.LoadKey(7);
  bank.LoadKey(4);
  bank.LoadKey(3);
  EXPECT_TRUE(bank.Clip(7)->loaded);
  EXPECT_TRUE(bank.Clip(4)->loaded);
  EXPECT_TRUE(bank.Clip(3)->loaded);  // kept from memory
}

TEST(PianoSampleBank, CommittedSamplesCoverEveryKeyAtTheMixingRate) {
  PianoSampleBank bank((testpaths::SourceDir() + "/resources/piano_samples/piano_key_").toStdString());
  for (int key = 0; key < PianoSampleBank::kKeyCount; ++key) {
    // Adds the key number to a failure message, which would otherwise not tell which sample is at
    // fault.
    SCOPED_TRACE(key);
    const auto clip = bank.Clip(key);
    ASSERT_TRUE(clip->loaded);
    EXPECT_EQ(clip->sample_rate, 44100);
    EXPECT_EQ(clip->channel_count, 1);
    EXPECT_GT(clip->frame_count, 44100);  // at least a second of decay
  }
}
