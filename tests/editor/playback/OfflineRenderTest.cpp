// What playback sends to the sound card, rendered offline: the song at full speed, its pitch
// and length when slowed, the notes' timing against the song, and the buffer while looping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/playback/OfflinePlayback.h"
#include "tests/editor/playback/PlaybackFixtures.h"

using namespace playback_fixtures;

namespace {

constexpr double kGain = 1.0 / 1.5;

// Two channels of something like music: a few partials that differ per channel and a
// little noise, loud enough to use most of the 16-bit range.
double Music(int64_t f, int c) {
  const double t = f / kRate;
  const double noise = static_cast<double>((f * 1103515245 + 12345 + c * 7) % 2001) - 1000.0;
  return 9000.0 * std::sin(2 * M_PI * 220.0 * (c + 1) * t) + 6000.0 * std::sin(2 * M_PI * 659.3 * t + c) +
         4000.0 * std::sin(2 * M_PI * 1318.5 * t) * std::sin(2 * M_PI * 0.7 * t) + 3.0 * noise;
}

// Frequency of a steady tone from its rising zero crossings.
double ToneFrequency(const std::vector<int16_t>& mono, size_t from, size_t to) {
  std::vector<double> crossings;
  for (size_t i = from + 1; i < to; ++i) {
    if (mono[i - 1] < 0 && mono[i] >= 0)
      crossings.push_back(i - 1 + static_cast<double>(-mono[i - 1]) / (mono[i] - mono[i - 1]));
  }
  if (crossings.size() < 2) return 0.0;
  return (crossings.size() - 1) * kRate / (crossings.back() - crossings.front());
}

// Output time (s) at which each event first reaches half its loudest, searching
// [expected - window, expected + window] around each expected time.
std::vector<double> EventOnsets(const std::vector<int16_t>& mono, const std::vector<double>& expected,
                                double window) {
  std::vector<double> envelope(mono.size(), 0.0);
  double sum = 0.0;
  constexpr size_t kSmooth = 64;
  for (size_t i = 0; i < mono.size(); ++i) {
    sum += std::abs(mono[i]);
    if (i >= kSmooth) sum -= std::abs(mono[i - kSmooth]);
    envelope[i] = sum / kSmooth;
  }
  std::vector<double> onsets;
  for (double e : expected) {
    const size_t a = static_cast<size_t>(std::max(0.0, (e - window) * kRate));
    const size_t b = std::min(mono.size(), static_cast<size_t>((e + window) * kRate));
    if (a >= b) {
      onsets.push_back(-1.0);
      continue;
    }
    const double peak = *std::max_element(envelope.begin() + a, envelope.begin() + b);
    size_t i = a;
    while (i < b && envelope[i] < peak * 0.5) ++i;
    onsets.push_back(peak > 0 ? i / kRate : -1.0);
  }
  return onsets;
}

}  // namespace

TEST(OfflineRender, AtFullSpeedTheSongComesOutWithinTwoUnitsOfItsScaledSamples) {
  auto job = MakeSongJob(3.0, 2, Music);
  OfflinePlayback playback(NoSamples());
  const std::vector<int16_t> out = playback.Render(job, 0.0, 3.0, 10.0);
  ASSERT_TRUE(playback.messages.empty());
  ASSERT_GE(out.size(), job->samples.size());
  // The song passes the gain twice; the first block fades in with the window's rising half,
  // and the last frame's tail fades out.
  const size_t first = 2 * 2048, last = job->samples.size() - 2 * 4096;
  int worst = 0;
  for (size_t i = first; i < last; ++i) {
    const int expected = static_cast<int>(std::trunc(job->samples[i] * kGain * kGain));
    worst = std::max(worst, std::abs(out[i] - expected));
  }
  EXPECT_LE(worst, 2);
  EXPECT_GT(playback.positions_ms.size(), 15u);
}

TEST(OfflineRender, AtHalfSpeedThePitchStaysAndTheLengthDoubles) {
  auto job = MakeSongJob(2.0, 1, [](int64_t f, int) { return 12000.0 * std::sin(2 * M_PI * 440.0 * f / kRate); });
  OfflinePlayback playback(NoSamples());
  playback.Manager().playback_rate_ = 0.5;
  const std::vector<int16_t> out = playback.Render(job, 0.0, 2.0, 10.0);
  ASSERT_TRUE(playback.messages.empty());
  const double seconds = out.size() / kRate;
  EXPECT_NEAR(seconds, 4.0, 2048 * 2 / kRate);
  EXPECT_NEAR(ToneFrequency(out, out.size() / 4, out.size() * 3 / 4), 440.0, 1.0);
  // And it is a steady tone, not a stutter: its level holds through the middle.
  const std::vector<int16_t> middle(out.begin() + out.size() / 4, out.begin() + out.size() * 3 / 4);
  const auto [low, high] = std::minmax_element(middle.begin(), middle.end());
  EXPECT_NEAR(*high, 12000.0 * kGain * kGain, 300.0);
  EXPECT_NEAR(*low, -12000.0 * kGain * kGain, 300.0);
}

// A song of bursts with a note at each burst: the note's piano sound must start with the
// song's burst at every speed, as a musician hears them together.
class NotesInTime : public ::testing::TestWithParam<double> {};

TEST_P(NotesInTime, NotesStartWithTheSongsOwnOnsets) {
  const double rate = GetParam();
  const std::vector<double> events = {0.3, 0.8, 1.3, 1.9, 2.4};
  auto job = MakeSongJob(3.0, 1, [&](int64_t f, int) {
    double value = 0.0;
    for (double t : events) value += Burst(f - static_cast<int64_t>(t * kRate + 0.5));
    return value;
  });
  std::vector<Note> notes;
  for (double t : events) notes.push_back(NoteAt(40, t));
  SetNotes(*job, notes);

  auto render = [&](bool audio, bool with_notes) {
    OfflinePlayback playback(NoSamples());
    playback.Manager().Samples().StoreClip(40, BurstClip());
    playback.Manager().playback_rate_ = rate;
    playback.Manager().play_audio_ = audio;
    playback.Manager().play_notes_ = with_notes;
    return playback.Render(job, 0.0, 3.0, 3.0 / rate + 2.0);
  };
  const std::vector<int16_t> song = render(true, false);
  const std::vector<int16_t> piano = render(false, true);
  std::vector<double> expected;
  for (double t : events) expected.push_back(t / rate);
  const double window = 0.2 / rate;
  const std::vector<double> song_onsets = EventOnsets(song, expected, window);
  const std::vector<double> note_onsets = EventOnsets(piano, expected, window);
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(events[i]);
    ASSERT_GE(song_onsets[i], 0.0);
    ASSERT_GE(note_onsets[i], 0.0);
    // A musician hears 20 ms apart as together. Slowed down, the song's own attack is known
    // only to within the spacing of its stretched copies (Hs - Ha output frames, 35 ms at a
    // quarter speed); notes placed by the plain stretched distance came 70 to 200 ms late.
    const double copy_spacing = (2048 - PhaseVocoder::AnalysisHop(rate)) / kRate;
    EXPECT_NEAR(note_onsets[i], song_onsets[i], std::max(0.020, copy_spacing + 0.005))
        << "song " << song_onsets[i] << " note " << note_onsets[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, NotesInTime, ::testing::Values(1.0, 0.5, 0.25));

TEST(OfflineRender, LoopingKeepsOnlyTheAudioTheOutputStillNeeds) {
  auto job = MakeSongJob(1.0, 2, Music);
  OfflinePlayback playback(NoSamples());
  playback.Manager().loop_ = true;
  const std::vector<int16_t> out = playback.Render(job, 0.0, 1.0, 12.0);
  // Twelve seconds of a one-second loop played without a gap...
  EXPECT_NEAR(out.size() / 2 / kRate, 12.0, 0.05);
  EXPECT_GT(playback.Manager().BlockCount(), 0);
  // ...while the buffer held about the half second of lead, never the whole render.
  const int64_t lead_bytes = static_cast<int64_t>(0.5 * kRate) * 2 * 2;
  const int64_t slack = 2 * 2048 * 2 * 2 + static_cast<int64_t>(0.15 * kRate) * 2 * 2;
  EXPECT_GT(playback.largest_buffer_bytes, 0);
  EXPECT_LE(playback.largest_buffer_bytes, lead_bytes + slack);
  // The playback line moves on through the range and only ever jumps back to its start.
  ASSERT_GT(playback.positions_ms.size(), 60u);
  int restarts = 0;
  for (size_t i = 1; i < playback.positions_ms.size(); ++i) {
    if (playback.positions_ms[i] >= playback.positions_ms[i - 1]) continue;
    ++restarts;
    EXPECT_LT(playback.positions_ms[i], 200) << i;
  }
  EXPECT_GE(restarts, 10);
}
