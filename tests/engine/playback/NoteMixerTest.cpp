// Note mixing: where notes start, continuity across blocks, saturation, channel mapping, the
// origin of the frame count, and the two ways of taking the note lock.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/playback/NoteMixer.h"
#include "engine/playback/PianoSampleBank.h"
#include "model/job/TranscriptionJob.h"

namespace {

constexpr int kRate = 100;  // frames per second, so times map to round frames

AudioClip Ramp(int frames, int channels, int16_t step) {
  AudioClip clip;
  clip.loaded = true;
  clip.sample_rate = kRate;
  clip.channel_count = channels;
  clip.frame_count = frames;
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) clip.samples.push_back(static_cast<int16_t>((f + 1) * step * (c + 1)));
  return clip;
}

std::shared_ptr<TranscriptionJob> MakeJob(int channels, const std::vector<Note>& notes, double start_time = 0.0) {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  job->sample_rate = kRate;
  job->channel_count = channels;
  job->start_time = start_time;
  job->note_data.SetNotes({}, notes);
  return job;
}

// A note whose start position (no beats: the stored one) lies at time seconds.
Note NoteAt(int key, double seconds, int volume = 127) {
  Note note(key, seconds, seconds + 1.0);
  note.volume = volume;
  note.start = NotePosition(seconds, 1, 1, 1.0, 1, 1);
  note.stop = NotePosition(seconds + 1.0, 1, 2, 1.0, 2, 2);
  return note;
}

struct Mixer {
  PianoSampleBank bank{"/nonexistent/piano_key_"};
  NoteMixer mixer{&bank};
};

}  // namespace

TEST(NoteMixer, NotesContinueAcrossBlocksWithoutRepeatedOrMissingFrames) {
  Mixer m;
  m.bank.StoreClip(10, Ramp(25, 1, 1));
  auto job = MakeJob(1, {NoteAt(10, 0.05)});  // frame 5
  std::vector<int16_t> song;
  for (int start = 0; start < 40; start += 10) {
    std::vector<int16_t> block(10, 0);
    EXPECT_TRUE(m.mixer.MixNotes(start, 1.0, job, block, 0.0, NoteMixer::LockMode::kTryLock));
    song.insert(song.end(), block.begin(), block.end());
  }
  std::vector<int16_t> expected(40, 0);
  for (int i = 0; i < 25; ++i) expected[5 + i] = static_cast<int16_t>(i + 1);
  EXPECT_EQ(song, expected);
}

TEST(NoteMixer, SlowedBlocksPlaceNotesByTheirStretchedDistanceAndPlayTheSampleAtItsOwnSpeed) {
  Mixer m;
  m.bank.StoreClip(10, Ramp(12, 1, 1));
  // Blocks of 20 frames that stand for 10 song frames each (half speed): a note at song
  // frame 13 lies 3 song frames into the second block, which is 6 of its frames.
  auto job = MakeJob(1, {NoteAt(10, 0.13), NoteAt(10, 0.20)});
  std::vector<int16_t> out;
  for (int start = 0; start < 30; start += 10) {
    std::vector<int16_t> block(20, 0);
    m.mixer.MixNotes(start, 1.0, job, block, 0.0, NoteMixer::LockMode::kTryLock, 10);
    out.insert(out.end(), block.begin(), block.end());
  }
  std::vector<int16_t> expected(60, 0);
  for (int i = 0; i < 12; ++i) expected[20 + 6 + i] += static_cast<int16_t>(i + 1);  // no gaps, no repeats
  for (int i = 0; i < 12; ++i) expected[40 + i] += static_cast<int16_t>(i + 1);      // the third block's first frame
  EXPECT_EQ(out, expected);
}

TEST(NoteMixer, NotesStartOnlyAtTheirOwnFrame) {
  Mixer m;
  m.bank.StoreClip(10, Ramp(4, 1, 1));
  // Frames 10 (the block's first), 20 (the block's end: next block), 5 (before the run).
  auto job = MakeJob(1, {NoteAt(10, 0.10), NoteAt(10, 0.20), NoteAt(10, 0.05)});
  std::vector<int16_t> block(10, 0);
  m.mixer.MixNotes(10, 1.0, job, block, 0.0, NoteMixer::LockMode::kTryLock);
  EXPECT_EQ(block, (std::vector<int16_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
  std::fill(block.begin(), block.end(), 0);
  m.mixer.MixNotes(20, 1.0, job, block, 0.0, NoteMixer::LockMode::kTryLock);
  EXPECT_EQ(block, (std::vector<int16_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
}

// A song resumed mid-way: the notes begun before the resume frame sound on from where their
// samples had got (at half speed the sample had played twice as far), a note whose sample
// had ended stays silent, and later notes start at their own frame.
TEST(NoteMixer, AResumedSongSoundsOnTheNotesBegunBeforeIt) {
  for (const double output_per_song_frame : {1.0, 2.0}) {
    SCOPED_TRACE(output_per_song_frame);
    Mixer m;
    m.bank.StoreClip(10, Ramp(25, 1, 1));
    m.bank.StoreClip(11, Ramp(4, 1, 100));
    auto job = MakeJob(1, {NoteAt(10, 0.05), NoteAt(11, 0.02), NoteAt(10, 0.12)});
    ASSERT_TRUE(m.mixer.PlaceAt(10, job, 0.0, output_per_song_frame, NoteMixer::LockMode::kTryLock));
    std::vector<int16_t> block(10, 0);
    m.mixer.MixNotes(10, 1.0, job, block, 0.0, NoteMixer::LockMode::kTryLock);
    const int had_played = static_cast<int>(5 * output_per_song_frame);
    std::vector<int16_t> expected(10, 0);
    for (int i = 0; i < 10; ++i) expected[i] = static_cast<int16_t>(had_played + i + 1);
    for (int i = 2; i < 10; ++i) expected[i] = static_cast<int16_t>(expected[i] + i - 1);
    EXPECT_EQ(block, expected);
  }
}

TEST(NoteMixer, GainVolumeAndSaturation) {
  Mixer m;
  m.bank.StoreClip(1, Ramp(3, 1, 10000));  // 10000, 20000, 30000
  auto job = MakeJob(1, {NoteAt(1, 0.0, 127), NoteAt(1, 0.01, 127), NoteAt(2, 0.0, 0)});
  m.bank.StoreClip(2, Ramp(3, 1, 10000));
  std::vector<int16_t> block = {-30000, 30000, 0, 0, 0};
  m.mixer.MixNotes(0, 0.5, job, block, 0.0, NoteMixer::LockMode::kWait);
  // Frame 1: 30000 + 10000 + 5000 clamps; volume 0 adds nothing.
  EXPECT_EQ(block, (std::vector<int16_t>{-25000, 32767, 25000, 15000, 0}));
  std::vector<int16_t> low = {-32000, 0, 0};
  Mixer n;
  n.bank.StoreClip(3, Ramp(1, 1, -20000));
  n.mixer.MixNotes(0, 1.0, MakeJob(1, {NoteAt(3, 0.0)}), low, 0.0, NoteMixer::LockMode::kWait);
  EXPECT_EQ(low[0], -32767);
}

TEST(NoteMixer, ChannelsMapByModuloAndSameNotesShareOnePosition) {
  Mixer m;
  m.bank.StoreClip(5, Ramp(2, 1, 100));  // mono sample
  m.bank.StoreClip(6, Ramp(2, 2, 100));  // stereo sample: channel 1 doubles
  auto stereo = MakeJob(2, {NoteAt(5, 0.0)});
  std::vector<int16_t> block(6, 0);
  m.mixer.MixNotes(0, 1.0, stereo, block, 0.0, NoteMixer::LockMode::kWait);
  EXPECT_EQ(block, (std::vector<int16_t>{100, 100, 200, 200, 0, 0}));

  Mixer n;
  n.bank.StoreClip(6, Ramp(2, 2, 100));
  auto mono = MakeJob(1, {NoteAt(6, 0.0), NoteAt(6, 0.0)});  // doubled note sounds once
  std::vector<int16_t> one(4, 0);
  n.mixer.MixNotes(0, 1.0, mono, one, 0.0, NoteMixer::LockMode::kWait);
  EXPECT_EQ(one, (std::vector<int16_t>{100, 200, 0, 0}));
}

TEST(NoteMixer, FramesCountFromTheGivenOrigin) {
  Mixer m;
  m.bank.StoreClip(0, Ramp(2, 1, 7));
  auto job = MakeJob(1, {NoteAt(0, 5.03)}, 5.0);
  std::vector<int16_t> playback(6, 0);
  m.mixer.MixNotes(0, 1.0, job, playback, job->start_time, NoteMixer::LockMode::kTryLock);
  EXPECT_EQ(playback, (std::vector<int16_t>{0, 0, 0, 7, 14, 0}));

  Mixer r;
  r.bank.StoreClip(0, Ramp(2, 1, 7));
  std::vector<int16_t> rendering(510, 0);  // counted from 0 s: the note lies at frame 503
  r.mixer.MixNotes(0, 1.0, job, rendering, 0.0, NoteMixer::LockMode::kWait);
  EXPECT_EQ(rendering[503], 7);
  EXPECT_EQ(rendering[504], 14);
  EXPECT_EQ(rendering[3], 0);
}

TEST(NoteMixer, ABusyNoteListIsSkippedByPlaybackAndAwaitedByTheRendering) {
  Mixer m;
  m.bank.StoreClip(0, Ramp(2, 1, 7));
  auto job = MakeJob(1, {NoteAt(0, 0.0)});
  std::atomic<bool> locked{false};
  std::atomic<bool> tried{false};
  // The holder keeps the lock until the try-lock has been made, so a slow machine cannot
  // let the lock go early; the waiting mix then blocks until the holder lets go.
  std::thread holder([&] {
    auto lock = job->note_data.Lock();
    locked = true;
    while (!tried) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  while (!locked) std::this_thread::yield();
  std::vector<int16_t> block(3, 0);
  EXPECT_FALSE(m.mixer.MixNotes(0, 1.0, job, block, 0.0, NoteMixer::LockMode::kTryLock));
  tried = true;
  EXPECT_EQ(block, (std::vector<int16_t>{0, 0, 0}));
  EXPECT_TRUE(m.mixer.MixNotes(0, 1.0, job, block, 0.0, NoteMixer::LockMode::kWait));
  EXPECT_EQ(block, (std::vector<int16_t>{7, 14, 0}));  // the skipped block left no position
  holder.join();
}

TEST(NoteMixer, SilentKeysAndKeysOutsideThePianoAddNothing) {
  Mixer m;  // no sample files at all
  Note stray = NoteAt(0, 0.0);
  stray.key = 200;
  auto job = MakeJob(1, {NoteAt(4, 0.0), stray});
  std::vector<int16_t> block(3, 0);
  EXPECT_TRUE(m.mixer.MixNotes(0, 1.0, job, block, 0.0, NoteMixer::LockMode::kWait));
  EXPECT_EQ(block, (std::vector<int16_t>{0, 0, 0}));
}
