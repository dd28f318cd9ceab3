// Structural beat and measure edits, their refusals, and undo/redo of each kind.
#include <gtest/gtest.h>

#include "tests/model/JobFixtures.h"
#include "model/beats/Beat.h"
#include "model/job/TranscriptionJob.h"

namespace {

// `measures` measures of `top` beats `spacing` s apart from 0 s, closed by a downbeat.
std::shared_ptr<TranscriptionJob> SteadyJob(int measures, int top, double spacing) {
  auto job = fixtures::MakeJob();
  std::vector<Beat> beats;
  // Three measures of four at 0.5 s give beats 0 to 11, and the closing downbeat is index 12 at 6
  // s. Measure m therefore starts at index m * top, which the tests use to pick their beats.
  for (int i = 0; i < measures * top; ++i) beats.emplace_back(i % top + 1, i * spacing);
  beats.emplace_back(1, measures * top * spacing);
  // The signature, tempo and key are set on the first beat alone; tests that need a later change
  // add it themselves.
  beats[0].time_signature_top = top;
  beats[0].time_signature_bottom = 4;
  beats[0].tempo = 120;
  beats[0].key_signature = 0;
  job->beats_analyzer.SetBeats(beats);
  return job;
}

std::vector<int> Numbers(const TranscriptionJob& job) {
  std::vector<int> numbers;
  for (const Beat& b : job.beats) numbers.push_back(b.number);
  return numbers;
}

std::vector<double> Times(const TranscriptionJob& job) {
  std::vector<double> times;
  for (const Beat& b : job.beats) times.push_back(b.time);
  return times;
}

// Refused edits report on standard output, so the tests read their message from there. Captures do
// not nest, so the call must not start another one.
std::string Captured(const std::function<void()>& call) {
  testing::internal::CaptureStdout();
  call();
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(BeatEdits, DoublingSplitsMeasuresAndRefusesCloseBeats) {
  auto job = SteadyJob(3, 4, 0.5);
  // Measure 0 gets a beat halfway between each pair, such as 0.25 s, and its eight beats become
  // two measures of four. Three measures turn into four, with 17 beats.
  job->beats_analyzer.DoubleMeasures(0, false);
  EXPECT_EQ(job->beats_analyzer.measures_.size(), 4u);
  EXPECT_EQ(Numbers(*job), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1}));
  EXPECT_DOUBLE_EQ(job->beats[1].time, 0.25);
  fixtures::ExpectConsistent(*job);

  // Doubling would leave 0.0075 s between beats, which is refused with the list unchanged. The
  // 0.03 s job further down ends at 0.015 s and is accepted.
  auto close = SteadyJob(2, 4, 0.015);
  const auto before = close->beats;
  EXPECT_EQ(Captured([&] { close->beats_analyzer.DoubleMeasures(0, false); }),
            "Unable to double beats. Too closely spaced.\n");
  EXPECT_TRUE(SameBeats(close->beats, before));

  auto enough = SteadyJob(2, 4, 0.03);
  enough->beats_analyzer.DoubleMeasures(0, false);
  EXPECT_EQ(enough->beats_analyzer.measures_.size(), 3u);
}

TEST(BeatEdits, DoublingAllFollowingStopsAtAChangeOfSignature) {
  auto job = SteadyJob(3, 4, 0.5);
  job->beats_analyzer.SetTimeSignatureTop(8, 3);  // measure 2 becomes 3/4, re-spaced or not
  // Read after the signature change, so the test does not depend on how many measures that change
  // leaves.
  const size_t before = job->beats_analyzer.measures_.size();
  job->beats_analyzer.DoubleMeasures(0, true);
  EXPECT_EQ(job->beats_analyzer.measures_.size(), before + 2);  // measures 0 and 1 doubled
  fixtures::ExpectConsistent(*job);
}

TEST(BeatEdits, HalvingPairsMeasuresOfOneSignature) {
  auto job = SteadyJob(3, 4, 0.5);
  // Measures 0 and 1 merge by keeping every second beat, at 0, 1, 2 and 3 s. Measure 2 has no
  // partner and keeps its 0.5 s spacing.
  job->beats_analyzer.HalveMeasures(0);
  EXPECT_EQ(job->beats_analyzer.measures_.size(), 2u);
  EXPECT_EQ(Numbers(*job), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 1}));
  EXPECT_EQ(Times(*job), (std::vector<double>{0, 1, 2, 3, 4, 4.5, 5, 5.5, 6}));

  auto last = SteadyJob(3, 4, 0.5);
  const auto before = last->beats;
  // The last measure has no following one to pair with, so the call changes nothing.
  last->beats_analyzer.HalveMeasures(2);
  EXPECT_TRUE(SameBeats(last->beats, before));
}

TEST(BeatEdits, DeletingTheFirstMeasurePassesItsChangesOn) {
  auto job = SteadyJob(3, 4, 0.5);
  job->beats_analyzer.DeleteMeasure(0);
  ASSERT_EQ(job->beats.size(), 9u);
  // Four of the 13 beats go, and the old beat 4 becomes the first without moving. It had no
  // signature, tempo or key of its own, so it must take over those of the deleted downbeat, or the
  // song would begin without them.
  EXPECT_DOUBLE_EQ(job->beats[0].time, 2.0);
  EXPECT_EQ(job->beats[0].time_signature_top, 4);
  EXPECT_EQ(job->beats[0].time_signature_bottom, 4);
  EXPECT_EQ(job->beats[0].tempo, 120);
  EXPECT_EQ(job->beats[0].key_signature, 0);
  fixtures::ExpectConsistent(*job);
}

TEST(BeatEdits, DeletingTheLastMeasureStretchesTheOneBefore) {
  auto job = SteadyJob(3, 4, 0.5);
  job->beats_analyzer.DeleteMeasure(2);
  // The closing beat stays at 6 s and measure 1 is spread over 2 s to 6 s, so its beats are now 1
  // s apart.
  EXPECT_EQ(Times(*job), (std::vector<double>{0, 0.5, 1, 1.5, 2, 3, 4, 5, 6}));
  EXPECT_EQ(job->beats_analyzer.measures_.size(), 2u);

  auto middle = SteadyJob(3, 4, 0.5);
  middle->beats_analyzer.DeleteMeasure(1);
  // The following measure is spread from the deleted downbeat to the closing beat.
  EXPECT_EQ(Times(*middle), (std::vector<double>{0, 0.5, 1, 1.5, 2, 3, 4, 5, 6}));
}

TEST(BeatEdits, ChangingTheTopWithoutLaterChangesRenumbersAndPads) {
  auto job = SteadyJob(2, 4, 0.5);
  // The beats keep their times and are only counted anew. The nine existing beats fill three
  // measures of three exactly, so one more beat is added at 4.5 s to close the last.
  job->beats_analyzer.SetTimeSignatureTop(0, 3);
  EXPECT_EQ(Numbers(*job), (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1}));
  EXPECT_EQ(Times(*job), (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5}));
  EXPECT_EQ(job->beats[0].time_signature_top, 3);
  fixtures::ExpectConsistent(*job);
}

// The first new downbeat at or after the song's end closes the list, as the beat completion
// leaves it: stepping the top through several values never piles up measures past the end.
TEST(BeatEdits, ChangingTheTopClosesTheListAtTheFirstDownbeatAfterTheSongsEnd) {
  auto job = SteadyJob(2, 4, 0.5);  // the closing downbeat at 4 s
  // Lies between the beats at 2.5 s and 3 s. With a top of 3 the downbeats fall at 0, 1.5 and 3 s;
  // the one at 3 s is the first past the end, so the beats after it are dropped.
  job->stop_time = 2.7;
  job->beats_analyzer.SetTimeSignatureTop(0, 3);
  EXPECT_EQ(Numbers(*job), (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
  EXPECT_EQ(Times(*job), (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3}));
  job->beats_analyzer.SetTimeSignatureTop(0, 2);
  EXPECT_EQ(Numbers(*job), (std::vector<int>{1, 2, 1, 2, 1, 2, 1}));
  EXPECT_EQ(Times(*job), (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3}));
  // With a top of 1 each beat is a downbeat, yet the one at 2.5 s is still before the end, so the
  // list closes at 3 s again.
  job->beats_analyzer.SetTimeSignatureTop(0, 1);
  EXPECT_EQ(Times(*job), (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3}));
  // The earlier steps left seven beats, just enough for one measure of seven, so the closing
  // downbeat has to be added at 3.5 s.
  job->beats_analyzer.SetTimeSignatureTop(0, 7);
  EXPECT_EQ(Numbers(*job), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1}));
  EXPECT_EQ(Times(*job), (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5}));
  fixtures::ExpectConsistent(*job);

  // A measure that starts after the song's end is regrouped as the list stands.
  auto past = SteadyJob(2, 4, 0.5);
  past->stop_time = 1.0;
  // Beat 4 at 2 s is already past the end at 1 s. The five beats from there on are regrouped in
  // threes, and two are added to complete the second group and close it.
  past->beats_analyzer.SetTimeSignatureTop(4, 3);
  EXPECT_EQ(Numbers(*past), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 1, 2, 3, 1}));
}

TEST(BeatEdits, ChangingTheTopBeforeALaterChangeRespacesTheMeasures) {
  auto job = SteadyJob(3, 4, 0.5);
  job->beats_analyzer.SetKeySignature(8, 2);  // a later change of key at measure 2
  // The later key change rules out plain renumbering, since its downbeat would no longer start a
  // measure. Each 2 s measure instead keeps its bounds and gets two beats 1 s apart.
  job->beats_analyzer.SetTimeSignatureTop(0, 2);
  // Every measure up to a change of top is re-spaced to two beats, keeping its times.
  EXPECT_EQ(Numbers(*job), (std::vector<int>{1, 2, 1, 2, 1, 2, 1}));
  EXPECT_EQ(Times(*job), (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
  // Measure 2 now starts at index 4 instead of 8, and its key change has to move along with it.
  EXPECT_EQ(job->beats[4].key_signature, 2);

  // Re-spacing stops at the next change of top.
  auto stops = fixtures::MakeJob();
  // The downbeat at 4 s sets its own top of 3. Editing from beat 4 therefore re-spaces just the
  // measure from 2 s to 4 s, and the three-beat measure keeps its times.
  stops->beats_analyzer.SetBeats({Beat(1, 0, 4, 4), Beat(2, 0.5), Beat(3, 1), Beat(4, 1.5),
                                  Beat(1, 2), Beat(2, 2.5), Beat(3, 3), Beat(4, 3.5),
                                  Beat(1, 4, 3), Beat(2, 4.5), Beat(3, 5), Beat(1, 5.5)});
  stops->beats_analyzer.SetTimeSignatureTop(4, 2);
  EXPECT_EQ(Numbers(*stops), (std::vector<int>{1, 2, 3, 4, 1, 2, 1, 2, 3, 1}));
  EXPECT_EQ(Times(*stops), (std::vector<double>{0, 0.5, 1, 1.5, 2, 3, 4, 4.5, 5, 5.5}));

  // A measure lasts 0.2 s here, so 30 beats would be under 0.007 s apart. The key change at beat 8
  // is needed to reach the re-spacing path, where this refusal applies.
  auto tight = SteadyJob(3, 4, 0.05);
  tight->beats_analyzer.SetKeySignature(8, 2);
  const auto before = tight->beats;
  EXPECT_EQ(Captured([&] { tight->beats_analyzer.SetTimeSignatureTop(0, 30); }),
            "Unable to change time signature. Beats too closely spaced.\n");
  EXPECT_TRUE(SameBeats(tight->beats, before));
}

TEST(BeatEdits, RefusesATopBelowOneAndIndicesOutOfRange) {
  auto job = SteadyJob(2, 4, 0.5);
  const auto before = job->beats;
  // Just the presence of a message is checked, not its wording.
  EXPECT_FALSE(Captured([&] { job->beats_analyzer.SetTimeSignatureTop(0, 0); }).empty());
  EXPECT_TRUE(SameBeats(job->beats, before));
  // Edits addressed by beat index throw when it is out of range, while those addressed by measure
  // index, as with -1 and 5 below, return without a change.
  EXPECT_THROW(job->beats_analyzer.SetTempo(99, 100), std::out_of_range);
  EXPECT_THROW(job->beats_analyzer.SetTimeSignatureTop(99, 3), std::out_of_range);
  job->beats_analyzer.DoubleMeasures(-1, false);
  job->beats_analyzer.DeleteMeasure(5);
  EXPECT_TRUE(SameBeats(job->beats, before));
}

TEST(BeatEdits, ShiftingMovesInnerBeatsOnePlace) {
  auto job = fixtures::MakeJob();
  job->beats_analyzer.SetBeats({Beat(1, 0.0, 3, 4), Beat(2, 1.0), Beat(1, 2.0)});
  job->beats_analyzer.ShiftBeats(+1);
  // The first and last beats stay fixed. The inner beat has no inner neighbour to its right, so it
  // goes halfway to the last beat: (1 + 2) / 2 = 1.5.
  EXPECT_EQ(Times(*job), (std::vector<double>{0, 1.5, 2}));

  auto song = SteadyJob(2, 4, 0.5);
  song->beats_analyzer.ShiftBeats(-1);
  // Going left, each inner beat takes the time of the one before it, and the first of them goes to
  // 0.25 s, halfway to the fixed beat at 0. The gap before the closing beat grows to 1 s.
  EXPECT_EQ(Times(*song), (std::vector<double>{0, 0.25, 0.5, 1, 1.5, 2, 2.5, 3, 4}));
  EXPECT_TRUE(song->has_unsaved_changes);
}

// Each shift halves the spacing at one end. Pressed on and on, either one stops, leaving the
// beats as they are, before that spacing reaches the times' precision: a shift of ">" that
// stopped only when its second beat came within 1e-10 s of the last would, in a list of more
// than about twenty beats, stop after two beats shared one time, which no project file holds.
TEST(BeatEdits, ShiftingStopsBeforeTwoBeatsShareATime) {
  for (const int direction : {+1, -1}) {
    SCOPED_TRACE(direction);
    auto song = SteadyJob(8, 4, 0.5);
    int shifted = 0;
    // Far more presses than can succeed, so the loop also covers the presses that are refused.
    for (int press = 1; press <= 200; ++press) {
      const std::vector<double> before = Times(*song);
      const bool moved = song->beats_analyzer.ShiftBeats(direction);
      const std::vector<double> after = Times(*song);
      // The return value must tell the truth in both directions: true exactly when some time
      // changed.
      EXPECT_EQ(moved, after != before) << "press " << press;
      shifted += moved ? 1 : 0;
      for (size_t i = 1; i < after.size(); ++i)
        ASSERT_GT(after[i], after[i - 1]) << "press " << press;
    }
    // After 30 halvings the 0.5 s gap is about 5e-10 s, still distinct in a double near 16 s.
    // After 60 it would be about 4e-19 s, far below that precision, so the stop has to come in
    // between.
    EXPECT_GT(shifted, 30);
    EXPECT_LT(shifted, 60);
  }
}

TEST(BeatEdits, EveryEditKindUndoesAndRedoesExactly) {
  // Each case sets the action's type together with the one list that type reads; the name labels
  // failures.
  struct Case {
    const char* name;
    std::function<void(UndoRedoAction&)> fill;
  };
  const Case cases[] = {
      {"double", [](UndoRedoAction& a) { a.type = DOUBLE_MEASURES; a.double_measures = {{true, 1}}; }},
      {"halve", [](UndoRedoAction& a) { a.type = HALVE_MEASURES; a.halve_measures = {0}; }},
      {"delete", [](UndoRedoAction& a) { a.type = DELETE_MEASURE; a.delete_measures = {1}; }},
      {"shift", [](UndoRedoAction& a) { a.type = SHIFT_BEATS; a.shift_beats = {1}; }},
      {"top", [](UndoRedoAction& a) { a.type = TIME_SIGNATURE_TOP; a.time_signature_tops = {{3, 0, 0}}; }},
      {"bottom", [](UndoRedoAction& a) { a.type = TIME_SIGNATURE_BOTTOM; a.time_signature_bottoms = {{8, 0, 4}}; }},
      {"tempo", [](UndoRedoAction& a) { a.type = TEMPO; a.tempos = {{90, 0, 4}}; }},
      {"key", [](UndoRedoAction& a) { a.type = KEY_SIGNATURE; a.key_signatures = {{-3, 0, 4}}; }},
  };
  for (const Case& c : cases) {
    // A fresh job for each case keeps one edit's leftovers, and its undo history, out of the next.
    auto job = fixtures::MakeSongJob();
    job->note_data.SetNotes({}, {fixtures::MakeNote(40, 0.6), fixtures::MakeNote(45, 2.1, 2.4)});
    const std::vector<Beat> beats_before = job->beats;
    const auto notes_before = job->note_data.NotesCopy();
    // The type given here is a placeholder that the case's fill replaces before the action runs.
    auto action = job->MakeAction(INITIALIZE);
    c.fill(*action);
    job->actions.DoAction(action);
    const std::vector<Beat> beats_after = job->beats;
    // Guards the checks below: an edit that did nothing would pass both undo and redo.
    EXPECT_FALSE(SameBeats(beats_after, beats_before)) << c.name;
    job->actions.Undo();
    EXPECT_TRUE(SameBeats(job->beats, beats_before)) << c.name;
    const auto notes_undone = job->note_data.NotesCopy();
    // Fatal, because the loop indexes both copies by the same position.
    ASSERT_EQ(notes_undone.size(), notes_before.size()) << c.name;
    for (size_t i = 0; i < notes_before.size(); ++i) {
      // Beat edits shift the grid under the notes, so undo must restore grid positions as well as
      // beats. The fine index is the most detailed of these.
      EXPECT_EQ(notes_undone[i].start.fine_index, notes_before[i].start.fine_index)
          << c.name;
    }
    job->actions.Redo();
    EXPECT_TRUE(SameBeats(job->beats, beats_after)) << c.name;
    // Runs after redo, so the measures and note indices are checked against the edited beats, not
    // the restored ones.
    fixtures::ExpectConsistent(*job);
  }
}
