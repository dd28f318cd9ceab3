// The trained note network in the whole detection (beats, spectrograms, network, merging) on
// a rendered piano piece of known notes: repeated chords with a bass and a melody.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/spectrogram/AutoFocusSpectrogram.h"
#include "engine/notes/Notes.h"
#include "engine/beats/DownbeatDetector.h"
#include "model/job/TranscriptionJob.h"
#include "params/BeatNetWeights.h"
#include "params/NoteNetWeights.h"
#include "tests/params/RenderedPiece.h"

namespace {

struct Score {
  int matched = 0;
  int found = 0;
  int expected = 0;
};

// Pairs each true note with an unused found note of its key within 50 ms.
Score Compare(const std::vector<std::pair<double, int>>& truth, const std::vector<Note>& found) {
  Score score;
  score.found = static_cast<int>(found.size());
  score.expected = static_cast<int>(truth.size());
  std::vector<bool> used(found.size(), false);
  for (const auto& [onset, midi_key] : truth) {
    for (size_t i = 0; i < found.size(); ++i) {
      if (!used[i] && found[i].key + 21 == midi_key && std::abs(found[i].start_time - onset) <= 0.05) {
        used[i] = true;
        ++score.matched;
        break;
      }
    }
  }
  return score;
}

// The whole detection on a mono signal at 44100 Hz; the accepted notes.
std::vector<Note> Transcribe(const std::vector<float>& mono) {
  InitNoteNetWeights();
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  job->mono = mono;
  job->sample_rate = 44100.0;
  job->thread_count = 4;
  job->stop_time = mono.size() / 44100.0;
  job->audio_ready = true;
  DownbeatDetector beats(BeatNetParameterSet());
  beats.Run(job);
  AutoFocusSpectrogram spectrogram;
  spectrogram.Run(job);
  Notes notes(NoteNetProgramSupply());
  notes.SetGpuLibraryPath("");
  notes.FindNotes(job);
  EXPECT_FALSE(job->cancelled);
  return job->note_data.NotesCopy();
}

}  // namespace

TEST(NoteTranscription, FindsTheNotesOfARenderedPiece) {
  renderedpiece::Piece piece;
  std::string why;
  if (!renderedpiece::Render(4, 120.0, 6, piece, why)) GTEST_SKIP() << why;
  ASSERT_FALSE(piece.notes.empty());

  const Score score = Compare(piece.notes, Transcribe(piece.mono));
  const double precision = score.found ? static_cast<double>(score.matched) / score.found : 0.0;
  const double recall = static_cast<double>(score.matched) / score.expected;
  // The compiled network gives about 0.93 and 0.97 here; the margin allows a note or two to
  // fall the other way on another processor.
  EXPECT_GE(precision, 0.85) << score.matched << " of " << score.found << " found notes are true";
  EXPECT_GE(recall, 0.85) << score.matched << " of " << score.expected << " true notes found";
}

TEST(NoteTranscription, NoNotesInTheNearSilentTailAfterThePiece) {
  renderedpiece::Piece piece;
  std::string why;
  if (!renderedpiece::Render(4, 120.0, 6, piece, why)) GTEST_SKIP() << why;
  ASSERT_FALSE(piece.notes.empty());
  // The render ends in its own dither noise, about 90 dB under the music: repeat that last
  // second until the piece is followed by 7 s of it, as recordings often are.
  const double last_onset = piece.notes.back().first;
  const size_t second = 44100;
  ASSERT_GT(piece.mono.size(), size_t((last_onset + 2.0) * 44100));
  std::vector<float> mono = piece.mono;
  const std::vector<float> tail(piece.mono.end() - second, piece.mono.end());
  for (int k = 0; k < 7; ++k) mono.insert(mono.end(), tail.begin(), tail.end());

  double square = 0.0;
  for (float v : tail) square += double(v) * v;
  ASSERT_LT(std::sqrt(square / tail.size()), 4.0) << "the render no longer ends in silence";

  const std::vector<Note> notes = Transcribe(mono);
  const double music_end = last_onset + 1.0;  // the last chord has died away by then
  std::vector<Note> in_tail;
  for (const Note& note : notes)
    if (note.start_time > music_end) in_tail.push_back(note);
  EXPECT_TRUE(in_tail.empty()) << in_tail.size() << " notes in the tail, the first at "
                               << in_tail.front().start_time << " s, key "
                               << in_tail.front().key + 21;
  // The music keeps its notes.
  const Score score = Compare(piece.notes, notes);
  EXPECT_GE(static_cast<double>(score.matched) / score.expected, 0.85);
}
