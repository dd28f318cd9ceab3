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

}  // namespace

TEST(NoteTranscription, FindsTheNotesOfARenderedPiece) {
  renderedpiece::Piece piece;
  std::string why;
  if (!renderedpiece::Render(4, 120.0, 6, piece, why)) GTEST_SKIP() << why;
  ASSERT_FALSE(piece.notes.empty());

  InitNoteNetWeights();
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  job->mono = piece.mono;
  job->sample_rate = 44100.0;
  job->thread_count = 4;
  job->stop_time = piece.mono.size() / 44100.0;
  job->audio_ready = true;
  DownbeatDetector beats(BeatNetParameterSet());
  beats.Run(job);
  AutoFocusSpectrogram spectrogram;
  spectrogram.Run(job);
  Notes notes(NoteNetProgramSupply());
  notes.SetGpuLibraryPath("");
  notes.FindNotes(job);
  ASSERT_FALSE(job->cancelled);

  const Score score = Compare(piece.notes, job->note_data.NotesCopy());
  const double precision = score.found ? static_cast<double>(score.matched) / score.found : 0.0;
  const double recall = static_cast<double>(score.matched) / score.expected;
  // The compiled network gives about 0.93 and 0.97 here; the margin allows a note or two to
  // fall the other way on another processor.
  EXPECT_GE(precision, 0.85) << score.matched << " of " << score.found << " found notes are true";
  EXPECT_GE(recall, 0.85) << score.matched << " of " << score.expected << " true notes found";
}
