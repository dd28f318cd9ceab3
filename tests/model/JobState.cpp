/*
 * Copies the editable state of a job and compares two such copies field by field. The undo check
 * captures the job before and after an action, then compares a fresh capture with the first after
 * undo and with the second after redo, running the consistency check at each step. A size mismatch
 * ends only the comparison of that list, so one failure still lets the other parts be reported.
 */
#include "tests/model/JobState.h"

#include <gtest/gtest.h>

#include "tests/model/JobFixtures.h"

namespace fixtures {

JobState Capture(TranscriptionJob& job) {
  // Held until the result is built, so notes, candidates and grid resolution belong to the same
  // moment.
  auto lock = job.note_data.Lock();
  return {job.beats, job.note_data.NotesCopy(), job.note_data.CandidatesCopy(),
          job.key_thresholds, job.note_data.SmallestNotesPerQuarter()};
}

Note Placed(TranscriptionJob& job, int key, double start, double stop, float probability) {
  Note note = MakeNote(key, start, stop, probability);
  // The start is placed before SetStopPosition gets the note, so that call sees a note already on
  // the grid.
  note.start = job.note_data.PositionAtTime(start, 0);
  job.note_data.SetStopPosition(stop, note);
  return note;
}

namespace {
void ExpectSamePosition(const NotePosition& a, const NotePosition& b, const std::string& what) {
  // Seconds may differ by a few units in the last place, while measure, step and grid indices must
  // match exactly.
  EXPECT_DOUBLE_EQ(a.time, b.time) << what;
  EXPECT_EQ(a.measure, b.measure) << what;
  EXPECT_EQ(a.step_in_measure, b.step_in_measure) << what;
  EXPECT_DOUBLE_EQ(a.step_seconds, b.step_seconds) << what;
  EXPECT_EQ(a.grid_index, b.grid_index) << what;
  EXPECT_EQ(a.fine_index, b.fine_index) << what;
}

void ExpectSameNotes(const std::vector<Note>& a, const std::vector<Note>& b,
                     const std::string& what) {
  // Fatal, since the loop below uses one index for both lists.
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string at = what + " #" + std::to_string(i);
    EXPECT_EQ(a[i].key, b[i].key) << at;
    EXPECT_DOUBLE_EQ(a[i].start_time, b[i].start_time) << at;
    EXPECT_DOUBLE_EQ(a[i].stop_time, b[i].stop_time) << at;
    EXPECT_EQ(a[i].frequency, b[i].frequency) << at;
    EXPECT_EQ(a[i].probability, b[i].probability) << at;
    EXPECT_EQ(a[i].volume, b[i].volume) << at;
    EXPECT_EQ(a[i].group, b[i].group) << at;
    EXPECT_EQ(a[i].triplet_index, b[i].triplet_index) << at;
    EXPECT_EQ(a[i].locked, b[i].locked) << at;
    EXPECT_EQ(a[i].absorbed_candidate, b[i].absorbed_candidate) << at;
    EXPECT_EQ(a[i].candidate_start_time, b[i].candidate_start_time) << at;
    // Both notes must have a triplet or neither, because the block below dereferences both
    // pointers.
    ASSERT_EQ(bool(a[i].triplet), bool(b[i].triplet)) << at;
    if (a[i].triplet) {
      EXPECT_EQ(a[i].triplet->valid, b[i].triplet->valid) << at;
      ExpectSamePosition(a[i].triplet->Span().first, b[i].triplet->Span().first, at + " triplet");
      ExpectSamePosition(a[i].triplet->Span().second, b[i].triplet->Span().second,
                         at + " triplet");
    }
    ExpectSamePosition(a[i].start, b[i].start, at + " start");
    // A note in a valid triplet plays its third; its own stored stop is not used until the
    // triplet goes, and a grid rebuild sets it to the triplet's end.
    if (a[i].InTriplet() && b[i].InTriplet())
      ExpectSamePosition(a[i].StopPosition(), b[i].StopPosition(), at + " third's stop");
    else
      ExpectSamePosition(a[i].stop, b[i].stop, at + " stop");
  }
}
}  // namespace

// Beat times are compared with ==, without the small tolerance that note times get, so undo has to
// bring back the identical value rather than recompute a close one.
void ExpectSameState(const JobState& expected, const JobState& actual, const std::string& what) {
  ASSERT_EQ(expected.beats.size(), actual.beats.size()) << what;
  for (size_t i = 0; i < expected.beats.size(); ++i) {
    const Beat& a = expected.beats[i];
    const Beat& b = actual.beats[i];
    EXPECT_TRUE(a.number == b.number && a.time == b.time &&
                a.time_signature_top == b.time_signature_top &&
                a.time_signature_bottom == b.time_signature_bottom && a.tempo == b.tempo &&
                a.key_signature == b.key_signature)
        << what << " beat " << i;
  }
  ExpectSameNotes(expected.notes, actual.notes, what + " notes");
  ExpectSameNotes(expected.candidates, actual.candidates, what + " candidates");
  EXPECT_TRUE(expected.thresholds == actual.thresholds) << what << " thresholds";
  EXPECT_EQ(expected.smallest_notes_per_quarter, actual.smallest_notes_per_quarter) << what;
}

// Leaves the job in the redone state, so a caller can chain another action onto it. The returned
// state was captured after the first run, and the last comparison checks that redo reproduced it.
JobState ExpectExactUndoRedo(TranscriptionJob& job, const std::shared_ptr<UndoRedoAction>& action,
                             const std::string& what) {
  const JobState before = Capture(job);
  job.actions.DoAction(action);
  // Runs before the capture, so a broken index or measure is reported at the step that caused it.
  ExpectConsistent(job);
  const JobState after = Capture(job);
  job.actions.Undo();
  ExpectConsistent(job);
  ExpectSameState(before, Capture(job), what + " undone");
  job.actions.Redo();
  ExpectConsistent(job);
  ExpectSameState(after, Capture(job), what + " redone");
  return after;
}

}  // namespace fixtures
