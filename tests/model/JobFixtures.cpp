/*
 * Builds small jobs with fixed, hand-computable beat times and checks that a job's derived data
 * agrees with its source data. The builders fill the beat list first and then derive the measures
 * from it, because the grid checks read that measure model. The checker holds the note store's
 * lock while it compares the key indices with their lists, then walks the measures in step with
 * the beats, and finally recomputes note positions from their times.
 */
#include "tests/model/JobFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace fixtures {

std::shared_ptr<TranscriptionJob> MakeJob() {
  return std::make_shared<TranscriptionJob>(nullptr, nullptr);
}

std::vector<Beat> FourFourThenSixEight() {
  std::vector<Beat> beats;
  for (int m = 0; m < 3; ++m)
    for (int b = 0; b < 4; ++b) beats.emplace_back(b + 1, m * 2.0 + b * 0.5);
  // Replaces the first beat with one that carries a full 4/4 signature, tempo 120 and key 0. The
  // three 4/4 measures fill indices 0 to 11, so index 12 below is the first 6/8 beat.
  beats[0] = Beat(1, 0.0, 4, 4, 120, 0);
  for (int b = 0; b < 6; ++b) beats.emplace_back(b + 1, 6.0 + b * 0.3);
  beats[12].time_signature_top = 6;
  beats[12].time_signature_bottom = 8;
  beats.emplace_back(1, 7.8);
  return beats;
}

std::shared_ptr<TranscriptionJob> MakeSongJob() {
  auto job = MakeJob();
  job->beats = FourFourThenSixEight();
  // The beats were assigned directly, so the measure model has to be built here before anything
  // reads it.
  job->beats_analyzer.UpdateMeasures();
  return job;
}

Note MakeNote(int key, double start_time, double stop_time, float probability) {
  Note note(key, start_time, stop_time);
  note.probability = probability;
  return note;
}

namespace {
// The index holds every element of the list exactly once, under its key and grid index, with
// equal grid indices in list order.
void ExpectIndexMatches(const std::vector<Note>& list, const NoteData::KeyIndex& index,
                        bool by_start_position, const char* what) {
  // Counts visits by address, which exposes an element that is indexed twice.
  std::map<const Note*, int> seen;
  for (const auto& key : index) {
    const Note* previous = nullptr;
    for (const auto& entry : key.second) {
      const Note* note = entry.second;
      // Must come before the note is read: an index left over from a reallocated list would point
      // outside the storage.
      ASSERT_TRUE(note >= list.data() && note < list.data() + list.size()) << what;
      EXPECT_EQ(note->key, key.first) << what;
      const int grid =
          by_start_position ? note->StartPosition().grid_index : note->start.grid_index;
      EXPECT_EQ(grid, entry.first) << what << " key " << key.first;
      if (previous && grid == (by_start_position ? previous->StartPosition().grid_index
                                                 : previous->start.grid_index)) {
        // The list is contiguous, so comparing addresses compares list order.
        EXPECT_LT(previous, note) << what << ": equal steps out of list order";
      }
      previous = note;
      ++seen[note];
    }
  }
  EXPECT_EQ(seen.size(), list.size()) << what;
  for (const auto& entry : seen) EXPECT_EQ(entry.second, 1) << what;
}
}  // namespace

void ExpectConsistent(TranscriptionJob& job) {
  NoteData& data = job.note_data;
  auto lock = data.Lock();
  ExpectIndexMatches(data.Notes(), data.NoteIndex(), false, "notes");
  ExpectIndexMatches(data.Candidates(), data.CandidateIndex(), true, "candidates");

  const std::vector<Beat>& beats = job.beats;
  const BeatsAnalyzer& analyzer = job.beats_analyzer;
  // No measure fits in fewer than two beats; the note checks below are skipped too.
  if (beats.size() < 2) return;

  // Measures match the beats.
  size_t downbeats = 0;
  for (const Beat& beat : beats) downbeats += beat.number == 1;
  // The closing downbeat starts no measure: the song job has 19 beats and 5 downbeats, hence 4
  // measures.
  ASSERT_EQ(analyzer.measures_.size(), downbeats - 1);
  EXPECT_EQ(analyzer.measure_starts_.size(), downbeats);
  ASSERT_EQ(analyzer.beat_measures_.size(), beats.size());
  size_t beat_idx = 0;
  for (size_t m = 0; m < analyzer.measures_.size(); ++m) {
    ASSERT_FALSE(analyzer.measures_[m].empty());
    EXPECT_EQ(analyzer.measures_[m].front()->number, 1) << "measure " << m;
    for (const Beat* beat : analyzer.measures_[m]) {
      EXPECT_EQ(beat, &beats[beat_idx]) << "measure " << m;
      EXPECT_EQ(analyzer.beat_measures_[beat_idx], int(m));
      ++beat_idx;
    }
  }
  EXPECT_EQ(beat_idx + 1, beats.size()) << "only the closing beat is in no measure";

  // The grid follows the quarter positions, and positions follow the grid.
  const int n = data.SmallestNotesPerQuarter();
  for (size_t i = 0; i < beats.size(); ++i)
    EXPECT_EQ(data.GridIndexOfBeat(&beats[i]),
              int(analyzer.beat_quarter_positions_[i] * n + 0.5)) << "beat " << i;
  for (const Note& note : data.Notes()) {
    EXPECT_EQ(note.start.fine_index, int64_t(note.start.grid_index) * 6);
    EXPECT_EQ(note.start, data.PositionAtTime(note.start_time, 0)) << "key " << note.key;
    EXPECT_TRUE(note.StopPosition() > note.StartPosition()) << "key " << note.key;
    if (note.stop_time != 0.0 && !note.triplet) {
      // Recomputes the stop on a copy, so the check leaves the stored note untouched.
      Note expected = note;
      data.SetStopPosition(note.stop_time, expected);
      EXPECT_EQ(note.stop, expected.stop) << "key " << note.key;
    }
    EXPECT_TRUE(std::isfinite(note.start.time) && std::isfinite(note.stop.time));
  }
}

}  // namespace fixtures
