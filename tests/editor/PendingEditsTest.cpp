// Pending edits: live drags of beats, notes and note edges, paste that follows the mouse,
// and the note commands. Each gesture is one undo step, and redo gives the live result.
#include <QApplication>
#include <QCursor>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <tuple>

#include "editor/items/BeatGraphicsItem.h"
#include "editor/views/PlotsGraphicsView.h"
#include "formats/project/ProjectFileLimits.h"
#include "model/job/TranscriptionJob.h"
#include "tests/editor/EditorFixture.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakeShownJob;

using NoteRow = std::tuple<int, double, double>;

std::vector<NoteRow> NotesOf(TranscriptionJob& job) {
  std::vector<NoteRow> rows;
  for (const Note& note : job.note_data.NotesCopy()) {
    rows.emplace_back(note.key, note.start_time, note.stop_time);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<double> BeatTimes(const TranscriptionJob& job) {
  std::vector<double> times;
  for (const Beat& beat : job.beats) times.push_back(beat.time);
  return times;
}

size_t IndexOfKey(TranscriptionJob& job, int key) {
  const std::vector<Note> notes = job.note_data.NotesCopy();
  for (size_t i = 0; i < notes.size(); ++i) {
    if (notes[i].key == key) return i;
  }
  return DisplayManager::kNoNote;
}

// A shown, editable 10 s job (beats every 0.5 s, grid steps of 0.125 s) with three notes.
class PendingEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d_.SetTimeVertical(false);
    job_ = MakeShownJob(10.0);
    editor_test::AddNotes(*job_, {{40, 1.0}, {44, 2.0}, {47, 3.0}});
    d_.SetJob(job_);
    d_.SetSpectrogram(&job_->spectrogram, &d_.ColorMaps()[0]);
    d_.OnNotesReady();
    QApplication::processEvents();
    ASSERT_TRUE(job_->IsEditable());
  }
  double X(double t) { return d_.plots_manager_.TimeToX(t); }
  double Y(int key) { return d_.plots_manager_.KeyToY(key); }
  // Undo must leave nothing more to undo: the gesture was exactly one step.
  void ExpectOneStepUndone() {
    QSignalSpy enabled(&job_->actions, &ActionQueue::EnabledActionsChanged);
    job_->actions.Undo();
    ASSERT_FALSE(enabled.isEmpty());
    EXPECT_FALSE(enabled.last().at(0).toBool());
  }

  EditorFixture f_;
  DisplayManager& d_ = *f_.display_;
  std::shared_ptr<TranscriptionJob> job_;
};

TEST_F(PendingEditsTest, ABeatDragIsOneStepAndRedoEqualsTheLiveResult) {
  d_.SetEditMode(EditMode::Measures);
  const std::vector<double> before = BeatTimes(*job_);
  d_.mouse_down_beat_ = &job_->beats[4];
  d_.pressed_button_ = Qt::LeftButton;
  for (double t : {2.05, 2.1, 2.15}) d_.OnPlotsMouseMove(X(t), Y(40), Qt::NoModifier);
  ASSERT_TRUE(d_.pending_beat_move_);
  EXPECT_TRUE(d_.beat_dragged_);
  EXPECT_NEAR(job_->beats[4].time, 2.15, 1e-6);
  // The markers follow live.
  EXPECT_DOUBLE_EQ(d_.plots_manager_.beat_items_[4]->pos().x(), X(job_->beats[4].time));
  d_.OnPlotsMouseUp(X(2.15), Y(40), Qt::LeftButton);
  EXPECT_FALSE(d_.pending_beat_move_);
  EXPECT_EQ(d_.mouse_down_beat_, nullptr);
  const std::vector<double> live = BeatTimes(*job_);
  EXPECT_TRUE(job_->has_unsaved_changes);

  ExpectOneStepUndone();
  EXPECT_EQ(BeatTimes(*job_), before);
  job_->actions.Redo();
  const std::vector<double> redone = BeatTimes(*job_);
  ASSERT_EQ(redone.size(), live.size());
  for (size_t i = 0; i < live.size(); ++i) EXPECT_NEAR(redone[i], live[i], 1e-9) << i;
}

TEST_F(PendingEditsTest, ABeatStopsAtItsLimitAndTheMarginsFollowTheLastBeat) {
  d_.SetEditMode(EditMode::Measures);
  const size_t last = job_->beats.size() - 1;
  d_.mouse_down_beat_ = &job_->beats[last];
  d_.OnPlotsMouseMove(X(10.2), Y(40), Qt::NoModifier);  // the capture at the first move
  const double limit = d_.beat_max_time_;
  const double target = std::min(limit, 12.0);
  d_.OnPlotsMouseMove(X(target), Y(40), Qt::NoModifier);
  EXPECT_NEAR(job_->beats[last].time, target, 1e-6);
  EXPECT_NEAR(d_.pending_beat_move_->beat_moves.back().time, target, 1e-6);
  // The earlier neighbour holds the beat back.
  d_.OnPlotsMouseMove(X(1.0), Y(40), Qt::NoModifier);
  EXPECT_DOUBLE_EQ(job_->beats[last].time, d_.beat_min_time_);
  d_.OnPlotsMouseMove(X(target), Y(40), Qt::NoModifier);
  const int timeline_after = d_.timeline_.margin_after_px_;
  const double right = d_.plots_manager_.scene_.sceneRect().right();
  ASSERT_TRUE(d_.CommitPendingActions());
  if (target > 10.0) {
    EXPECT_GT(d_.timeline_.margin_after_px_, timeline_after);
    EXPECT_GT(d_.plots_manager_.scene_.sceneRect().right(), right);
  }
  EXPECT_EQ(d_.timeline_.margin_after_px_ - 100,
            static_cast<int>(d_.plots_manager_.scene_.sceneRect().right()) -
                d_.plots_manager_.scene_width_);
}

// A drag never carries the beats further from the song than a project file stores them: the
// first beat dragged 30 s on with the later beats (Ctrl) stops where the closing beat lies
// 10 s past the song's end, and the recorded step redoes to beats that are stored as well.
// Beats that followed the pointer all the way would leave a project that does not save.
TEST_F(PendingEditsTest, ABeatDragStopsWhereAProjectFileCouldNoLongerStoreTheBeats) {
  d_.SetEditMode(EditMode::Measures);
  const auto storable = [this] {
    return project_limits::BeatsStorable(job_->beats, job_->start_time, job_->stop_time);
  };
  ASSERT_TRUE(storable());
  d_.mouse_down_beat_ = &job_->beats[0];
  d_.pressed_button_ = Qt::LeftButton;
  d_.press_modifiers_ = Qt::ControlModifier;
  for (double t : {5.0, 15.0, 30.0}) {
    d_.OnPlotsMouseMove(X(t), Y(40), Qt::ControlModifier);
    EXPECT_TRUE(storable()) << t;
  }
  EXPECT_NEAR(job_->beats.back().time, job_->stop_time + 10.0, 1e-3);
  d_.OnPlotsMouseUp(X(30.0), Y(40), Qt::LeftButton);
  EXPECT_TRUE(storable());
  job_->actions.Undo();
  EXPECT_DOUBLE_EQ(job_->beats.front().time, 0.0);
  job_->actions.Redo();
  EXPECT_TRUE(storable());
  EXPECT_NEAR(job_->beats.back().time, job_->stop_time + 10.0, 1e-3);
}

TEST_F(PendingEditsTest, ANoteMoveIsOneStepAndPlaysTheNewKey) {
  const std::vector<NoteRow> before = NotesOf(*job_);
  QSignalSpy played(&d_, &DisplayManager::PlayNoteSignal);
  d_.mouse_down_for_move_ = IndexOfKey(*job_, 44);
  d_.press_x_ = static_cast<int>(X(2.0)) + 1;  // pressed at the note's start
  // Along time only: plays nothing.
  d_.DragNotes(X(2.5), Y(44));
  EXPECT_EQ(played.count(), 0);
  ASSERT_TRUE(d_.pending_note_move_);
  d_.DragNotes(X(2.5), Y(46));
  ASSERT_EQ(played.count(), 1);
  EXPECT_EQ(played.last().at(0).toInt(), 46);
  // The same key and grid step again changes nothing.
  d_.DragNotes(X(2.51), Y(46));
  EXPECT_EQ(played.count(), 1);
  const NoteMoveParams& move = d_.pending_note_move_->note_moves.front();
  EXPECT_EQ(move.key_delta, 2);
  EXPECT_EQ(move.grid_delta, 4);
  ASSERT_TRUE(d_.CommitPendingActions());
  const std::vector<NoteRow> live = NotesOf(*job_);
  EXPECT_NE(live, before);
  EXPECT_NE(IndexOfKey(*job_, 46), DisplayManager::kNoNote);

  ExpectOneStepUndone();
  EXPECT_EQ(NotesOf(*job_), before);
  job_->actions.Redo();
  EXPECT_EQ(NotesOf(*job_), live);
}

TEST_F(PendingEditsTest, ACtrlDragClonesAndUndoRemovesTheCopies) {
  const std::vector<NoteRow> before = NotesOf(*job_);
  d_.mouse_down_for_move_ = IndexOfKey(*job_, 40);
  d_.press_modifiers_ = Qt::ControlModifier;
  d_.DragNotes(X(1.5), Y(40));
  ASSERT_TRUE(d_.CommitPendingActions());
  EXPECT_EQ(NotesOf(*job_).size(), before.size() + 1);
  ExpectOneStepUndone();
  EXPECT_EQ(NotesOf(*job_), before);
}

TEST_F(PendingEditsTest, AStopEdgeFollowsThePointerAndLogsGridSteps) {
  const size_t index = IndexOfKey(*job_, 44);
  const Note note = job_->note_data.NotesCopy()[index];
  const std::pair<NotePosition, NotePosition> limits =
      job_->note_data.EdgeDragLimits(note, true);
  d_.mouse_down_for_edge_ = index;
  d_.drag_edge_ = 1;
  d_.edge_min_time_ = limits.first.time;
  d_.edge_max_time_ = limits.second.time;
  QSignalSpy log(&d_, &DisplayManager::LogStep);
  // Inside the stop's own grid step: nothing changes, nothing is made.
  d_.DragNoteEdge(X(note.StopPosition().time + 0.01), 0);
  EXPECT_FALSE(d_.pending_edge_drag_);
  d_.DragNoteEdge(X(2.8), 0);
  ASSERT_TRUE(d_.pending_edge_drag_);
  EXPECT_EQ(d_.pending_edge_drag_->type, NOTE_SET_STOP_TIME);
  ASSERT_EQ(log.count(), 1);
  EXPECT_TRUE(log.last().at(0).toString().startsWith(QStringLiteral("Moved note stop: key=44, new_time=")));
  EXPECT_NEAR(job_->note_data.NotesCopy()[index].stop_time, 2.8, 1e-6);
  EXPECT_NEAR(d_.pending_edge_drag_->stop_times.back().first, 2.8, 1e-6);
  ASSERT_TRUE(d_.CommitPendingActions());
  const std::vector<NoteRow> live = NotesOf(*job_);
  ExpectOneStepUndone();
  EXPECT_NEAR(std::get<2>(NotesOf(*job_)[1]), note.stop_time, 1e-9);
  job_->actions.Redo();
  EXPECT_EQ(NotesOf(*job_), live);
}

TEST_F(PendingEditsTest, AnEdgeDragThatReachesNoOtherStepRecordsNothing) {
  const size_t index = IndexOfKey(*job_, 47);
  const Note note = job_->note_data.NotesCopy()[index];
  d_.mouse_down_for_edge_ = index;
  d_.drag_edge_ = -1;
  d_.edge_min_time_ = 0.0;
  d_.edge_max_time_ = 10.0;
  d_.DragNoteEdge(X(note.StartPosition().time + 0.01), 0);
  EXPECT_FALSE(d_.pending_edge_drag_);
  EXPECT_FALSE(d_.CommitPendingActions());
}

TEST_F(PendingEditsTest, PasteFollowsTheMouseAndIsOneStepWhereItWasDropped) {
  d_.plots_manager_.SelectAll();
  d_.CopySelectedNotes();
  ASSERT_EQ(d_.clipboard_.size(), 3u);
  const std::vector<NoteRow> before = NotesOf(*job_);
  QCursor::setPos(f_.plots_view_->mapToGlobal(QPoint(-5000, -5000)));  // outside the view
  d_.PasteNotes();
  ASSERT_TRUE(d_.IsPastePending());
  EXPECT_EQ(NotesOf(*job_).size(), 6u);
  ASSERT_EQ(d_.moved_notes_.size(), 3u);
  // Outside the view: the earliest pasted start goes to the middle of the visible range.
  VisibleBounds visible;
  d_.VisibleSceneRect(visible);
  const double middle =
      (d_.plots_manager_.XToTime(visible.left) + d_.plots_manager_.XToTime(visible.right)) / 2;
  const double first = d_.plots_manager_.XToTime(visible.left);
  EXPECT_GE(middle, first);
  double earliest = 1e9;
  for (Note* note : job_->note_data.NotesAt(d_.moved_notes_)) {
    earliest = std::min(earliest, note->start_time);
  }
  EXPECT_NEAR(earliest, middle, 0.0625 + 1e-9);

  d_.OnPlotsMouseMove(X(4.0), Y(60), Qt::NoModifier);
  earliest = 1e9;
  for (Note* note : job_->note_data.NotesAt(d_.moved_notes_)) {
    earliest = std::min(earliest, note->start_time);
  }
  EXPECT_NEAR(earliest, 4.0, 1e-6);
  // The press drops the paste and does nothing else.
  QSignalSpy log(&d_, &DisplayManager::LogStep);
  d_.OnPlotsMouseDown(X(4.0), Y(60), Qt::LeftButton, Qt::NoModifier);
  EXPECT_FALSE(d_.IsPastePending());
  EXPECT_EQ(d_.press_x_, -1);
  EXPECT_EQ(log.count(), 0);
  const std::vector<NoteRow> live = NotesOf(*job_);
  ExpectOneStepUndone();
  EXPECT_EQ(NotesOf(*job_), before);
  job_->actions.Redo();
  EXPECT_EQ(NotesOf(*job_), live);
}

TEST_F(PendingEditsTest, APasteEndingAfterTheLastBeatAndACancelledPasteLeaveNoTrace) {
  std::vector<Note> notes = job_->note_data.NotesCopy();
  notes.emplace_back(30, 0.0, 9.5);
  notes.back().probability = 0.9f;
  job_->note_data.SetNotes({}, notes);
  d_.plots_manager_.SelectAll();
  d_.CopySelectedNotes();
  const std::vector<NoteRow> before = NotesOf(*job_);
  QCursor::setPos(f_.plots_view_->mapToGlobal(QPoint(-5000, -5000)));
  d_.PasteNotes();  // the long note would end after the last beat
  EXPECT_FALSE(d_.IsPastePending());
  EXPECT_EQ(NotesOf(*job_), before);

  job_->actions.Clear();
  d_.plots_manager_.ClearSelection();
  d_.plots_manager_.SelectAll();
  ASSERT_TRUE(d_.CommitPendingActions() == false);
  // Only the short notes now: the long one is dropped from the clipboard.
  d_.clipboard_.erase(std::remove_if(d_.clipboard_.begin(), d_.clipboard_.end(),
                                     [](const Note& n) { return n.key == 30; }),
                      d_.clipboard_.end());
  d_.PasteNotes();
  ASSERT_TRUE(d_.IsPastePending());
  QSignalSpy enabled(&job_->actions, &ActionQueue::EnabledActionsChanged);
  d_.CancelPaste();
  EXPECT_FALSE(d_.IsPastePending());
  EXPECT_EQ(NotesOf(*job_), before);
  EXPECT_FALSE(d_.CommitPendingActions());
  d_.CancelPaste();  // nothing pending: nothing happens
  EXPECT_EQ(NotesOf(*job_), before);
}

TEST_F(PendingEditsTest, DeleteAndAutomaticStops) {
  QSignalSpy log(&d_, &DisplayManager::LogStep);
  d_.DeleteSelectedNotes();  // no selection area: nothing, not even a log line
  EXPECT_EQ(log.count(), 0);
  d_.plots_manager_.selection_areas_.Add(SpectrogramArea(80, 87, 0.0, 10.0));
  d_.plots_manager_.UpdateSelectedNotes();
  d_.DeleteSelectedNotes();
  ASSERT_EQ(log.count(), 1);
  EXPECT_EQ(log.last().at(0).toString(), QStringLiteral("Deleting 0 selected notes"));
  EXPECT_EQ(NotesOf(*job_).size(), 3u);

  // Automatic stops for the unlocked notes only, in one step.
  job_->note_data.SetLocked({IndexOfKey(*job_, 40)}, true);
  const std::vector<NoteRow> before = NotesOf(*job_);
  d_.plots_manager_.SelectAll();
  d_.AutosetSelectedNoteStops();
  for (const Note& note : job_->note_data.NotesCopy()) {
    EXPECT_EQ(note.stop_time == 0.0, note.key != 40) << note.key;
  }
  job_->actions.Undo();
  EXPECT_EQ(NotesOf(*job_), before);

  // The line counts the notes that go: the locked one stays.
  d_.plots_manager_.SelectAll();
  d_.DeleteSelectedNotes();
  EXPECT_EQ(log.last().at(0).toString().toStdString(), "Deleting 2 selected notes, 1 locked kept");
  // The locked note stays.
  ASSERT_EQ(NotesOf(*job_).size(), 1u);
  EXPECT_EQ(std::get<0>(NotesOf(*job_).front()), 40);
  job_->actions.Undo();
  EXPECT_EQ(NotesOf(*job_), before);
}

TEST_F(PendingEditsTest, ACommitWithoutASpectrogramKeepsEveryPendingEdit) {
  d_.mouse_down_for_move_ = IndexOfKey(*job_, 44);
  d_.DragNotes(X(2.5), Y(45));
  ASSERT_TRUE(d_.pending_note_move_);
  {
    internal::PlotsManager::Lock plots(d_.plots_manager_.mutex_);
    d_.plots_manager_.spectrogram_shown_ = false;
  }
  EXPECT_FALSE(d_.CommitPendingActions());
  EXPECT_TRUE(d_.pending_note_move_);
  d_.plots_manager_.spectrogram_shown_ = true;
  EXPECT_TRUE(d_.CommitPendingActions());
  EXPECT_FALSE(d_.pending_note_move_);
  EXPECT_EQ(d_.mouse_down_for_move_, DisplayManager::kNoNote);
  EXPECT_TRUE(d_.moved_notes_.empty());
  // Nothing pending: false, and the press state is still cleared.
  d_.mouse_down_for_edge_ = 0;
  EXPECT_FALSE(d_.CommitPendingActions());
  EXPECT_EQ(d_.mouse_down_for_edge_, DisplayManager::kNoNote);
}

TEST_F(PendingEditsTest, ACommitDuringTappingDropsTheTaps) {
  d_.pending_tapping_ = job_->MakeAction(SET_BEATS);
  QSignalSpy stopped(&d_, &DisplayManager::StoppedBeatTapping);
  QSignalSpy enabled(&job_->actions, &ActionQueue::EnabledActionsChanged);
  EXPECT_TRUE(d_.CommitPendingActions());
  EXPECT_EQ(stopped.count(), 1);
  EXPECT_FALSE(d_.pending_tapping_);
  EXPECT_EQ(enabled.count(), 0);  // nothing recorded
}

TEST_F(PendingEditsTest, UnfinishedEditsDieWithTheirJob) {
  d_.plots_manager_.SelectAll();
  d_.CopySelectedNotes();
  d_.PasteNotes();
  ASSERT_TRUE(d_.IsPastePending());
  auto next = MakeShownJob(6.0);
  editor_test::AddNotes(*next, {{50, 1.0}});
  QSignalSpy old_steps(&job_->actions, &ActionQueue::EnabledActionsChanged);
  QSignalSpy new_steps(&next->actions, &ActionQueue::EnabledActionsChanged);
  d_.SetJob(next);
  d_.SetSpectrogram(&next->spectrogram, &d_.ColorMaps()[0]);
  EXPECT_FALSE(d_.IsPastePending());
  EXPECT_FALSE(d_.CommitPendingActions());
  EXPECT_EQ(old_steps.count(), 0);
  EXPECT_EQ(new_steps.count(), 0);
  EXPECT_EQ(NotesOf(*next).size(), 1u);
  // The clipboard outlives the job: its notes paste into the next one.
  EXPECT_EQ(d_.clipboard_.size(), 3u);

  d_.mouse_down_for_move_ = 0;
  d_.OnNotesReady();
  d_.DragNotes(X(2.0), Y(52));
  ASSERT_TRUE(d_.pending_note_move_);
  d_.CloseJob();
  EXPECT_FALSE(d_.pending_note_move_);
  EXPECT_EQ(d_.mouse_down_for_move_, DisplayManager::kNoNote);
  EXPECT_EQ(new_steps.count(), 0);
}

}  // namespace
