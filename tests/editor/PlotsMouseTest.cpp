// The plots' mouse end to end: simulated presses, moves and releases on the plots view add
// and remove notes, draw a note by dragging, drag beats, set the hover cursor and open the
// note menu through its hook; the hit tests and the click/drag threshold on their own.
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "editor/views/PlotsGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "tests/editor/EditorFixture.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakeShownJob;

// A shown, editable 10 s job (beats every 0.5 s, grid steps of 0.125 s) zoomed so that a
// grid step is wide, with three notes.
class PlotsMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d_.SetTimeVertical(false);
    job_ = MakeShownJob(10.0);
    editor_test::AddNotes(*job_, {{40, 1.0}, {44, 2.0}, {47, 3.0}});
    d_.SetJob(job_);
    d_.SetSpectrogram(&job_->spectrogram, &d_.ColorMaps()[0]);
    d_.OnNotesReady();
    d_.SetHorizontalZoom(0.5);
    d_.SetVerticalZoom(0.3);
    QApplication::processEvents();
    ASSERT_TRUE(job_->IsEditable());
  }
  double X(double t) { return d_.plots_manager_.TimeToX(t); }
  double Y(int key) { return d_.plots_manager_.KeyToY(key); }
  // The view point of a scene point, after centring the view on it.
  QPoint At(double t, int key) {
    f_.plots_view_->centerOn(X(t), Y(key));
    QApplication::processEvents();
    return f_.plots_view_->mapFromScene(QPointF(X(t), Y(key)));
  }
  QWidget* Viewport() { return f_.plots_view_->viewport(); }
  QStringList Lines(const QSignalSpy& log) {
    QStringList lines;
    for (const QList<QVariant>& args : log) lines << args.at(0).toString();
    return lines;
  }
  int NoteCount() { return static_cast<int>(job_->note_data.NotesCopy().size()); }

  EditorFixture f_;
  DisplayManager& d_ = *f_.display_;
  std::shared_ptr<TranscriptionJob> job_;
};

TEST_F(PlotsMouseTest, AClickAddsANoteAndAClickOnItsFirstStepRemovesIt) {
  QSignalSpy log(&d_, &DisplayManager::LogStep);
  QSignalSpy played(&d_, &DisplayManager::PlayNoteSignal);
  const QPoint p = At(4.56, 50);
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, p);
  ASSERT_EQ(NoteCount(), 4);
  EXPECT_TRUE(Lines(log).contains(QStringLiteral("Plots mouse up: added note, key_idx=50, time=4.5")));
  ASSERT_EQ(played.count(), 1);
  EXPECT_EQ(played.last().at(0).toInt(), 50);
  // An open stop: the note lasts to the next onset.
  bool found = false;
  for (const Note& note : job_->note_data.NotesCopy()) {
    if (note.key == 50) {
      found = true;
      EXPECT_DOUBLE_EQ(note.start_time, 4.5);
      EXPECT_EQ(note.stop_time, 0.0);
    }
  }
  EXPECT_TRUE(found);

  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At(4.52, 50));
  EXPECT_EQ(NoteCount(), 3);
  EXPECT_TRUE(Lines(log).contains(QStringLiteral("Plots mouse up: removed note, key_idx=50, time=4.5")));
  EXPECT_EQ(played.count(), 1);
  // Each is one undo step.
  job_->actions.Undo();
  EXPECT_EQ(NoteCount(), 4);
}

TEST_F(PlotsMouseTest, CtrlClickOnlyPlaysTheKey) {
  QSignalSpy log(&d_, &DisplayManager::LogStep);
  QSignalSpy played(&d_, &DisplayManager::PlayNoteSignal);
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, At(6.1, 30));
  EXPECT_EQ(NoteCount(), 3);
  EXPECT_EQ(played.count(), 1);
  EXPECT_TRUE(Lines(log).contains(QStringLiteral("Ctrl + Click: play note, key_idx=30")));
}

TEST_F(PlotsMouseTest, ADragToTheRightDrawsANoteOnlyWhereTheRowIsFree) {
  QSignalSpy log(&d_, &DisplayManager::LogStep);
  const double y = Y(60);
  d_.OnPlotsMouseDown(X(5.0) + 1, y, Qt::LeftButton, Qt::NoModifier);
  d_.OnPlotsMouseMove(X(5.6), y, Qt::NoModifier);
  d_.OnPlotsMouseUp(X(5.6), y, Qt::LeftButton);
  ASSERT_EQ(NoteCount(), 4);
  EXPECT_EQ(Lines(log).last(), QStringLiteral("Plots mouse up: click + drag added note: 60"));
  for (const Note& note : job_->note_data.NotesCopy()) {
    if (note.key != 60) continue;
    EXPECT_DOUBLE_EQ(note.start_time, 5.0);
    EXPECT_NEAR(note.StopTime(), 5.6, 0.13);
  }
  // Over the note just drawn: nothing.
  d_.OnPlotsMouseDown(X(5.2), y, Qt::LeftButton, Qt::NoModifier);
  d_.OnPlotsMouseUp(X(5.9), y, Qt::LeftButton);
  EXPECT_EQ(NoteCount(), 4);
  EXPECT_EQ(Lines(log).last(), QStringLiteral("Plots mouse up: click + drag did nothing"));
  // To the left, or into another key row: nothing either.
  d_.OnPlotsMouseDown(X(8.0), y, Qt::LeftButton, Qt::NoModifier);
  d_.OnPlotsMouseUp(X(7.0), y, Qt::LeftButton);
  EXPECT_EQ(Lines(log).last(), QStringLiteral("Plots mouse up"));
  d_.OnPlotsMouseDown(X(8.0), y, Qt::LeftButton, Qt::NoModifier);
  d_.OnPlotsMouseUp(X(9.0), Y(70), Qt::LeftButton);
  EXPECT_EQ(Lines(log).last(), QStringLiteral("Plots mouse up"));
  EXPECT_EQ(NoteCount(), 4);
}

TEST_F(PlotsMouseTest, FifteenPixelsIsADragAndLessIsAClick) {
  const double y = Y(65);
  const double x0 = static_cast<int>(X(7.0)) + 0.0;
  QSignalSpy log(&d_, &DisplayManager::LogStep);
  d_.OnPlotsMouseDown(x0, y, Qt::LeftButton, Qt::NoModifier);
  d_.OnPlotsMouseUp(x0 + 14.9, y, Qt::LeftButton);
  EXPECT_TRUE(Lines(log).last().startsWith(QStringLiteral("Plots mouse up: added note")));
  job_->actions.Undo();
  d_.OnPlotsMouseDown(x0, y, Qt::LeftButton, Qt::NoModifier);
  d_.OnPlotsMouseUp(x0 + 15.0, y, Qt::LeftButton);
  EXPECT_TRUE(Lines(log).last().startsWith(QStringLiteral("Plots mouse up: click + drag")));
}

TEST_F(PlotsMouseTest, ARightDragSelectsTheNotesInItsBox) {
  QSignalSpy log(&d_, &DisplayManager::LogStep);
  QTest::mousePress(Viewport(), Qt::RightButton, Qt::NoModifier, At(0.9, 49));
  const QPoint to = f_.plots_view_->mapFromScene(QPointF(X(3.2), Y(38)));
  QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(Viewport(), &move);
  QTest::mouseRelease(Viewport(), Qt::RightButton, Qt::NoModifier, to);
  EXPECT_EQ(d_.SelectedNotes().size(), 3u);
  EXPECT_EQ(Lines(log).last(), QStringLiteral("Plots mouse up: selection updated, SelectedNotes=3"));
  // A right click elsewhere clears it, and sounds nothing, as there was a selection.
  QSignalSpy played(&d_, &DisplayManager::PlayNoteSignal);
  QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, At(7.3, 30));
  EXPECT_TRUE(d_.SelectedNotes().empty());
  EXPECT_EQ(played.count(), 0);
}

TEST_F(PlotsMouseTest, PressLogLines) {
  QSignalSpy log(&d_, &DisplayManager::LogStep);
  const double x = X(2.25), y = Y(44);  // the middle of the note at key 44
  d_.OnPlotsMouseDown(x, y, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(Lines(log).last(),
            QStringLiteral("Plots mouse down: leftBtn=1, mods=67108864, mouse_down_for_move_=1"));
  d_.OnPlotsMouseUp(x, y, Qt::LeftButton);
  d_.OnPlotsMouseDown(X(6.0), Y(20), Qt::RightButton, Qt::NoModifier);
  EXPECT_EQ(Lines(log).last(), QStringLiteral("Plots mouse down: leftBtn=0, mods=0, updated selection"));
  d_.OnPlotsMouseUp(X(6.0), Y(20), Qt::RightButton);
  EXPECT_EQ(Lines(log).last(), QStringLiteral("Plots mouse up: selection cleared"));
}

TEST_F(PlotsMouseTest, NoteHitsEdgesAndLockedNotes) {
  // The note at key 44 runs 2.0 .. 2.5: four grid steps.
  const size_t index = d_.NoteAt(X(2.01), Y(44), false);
  ASSERT_NE(index, DisplayManager::kNoNote);
  EXPECT_EQ(job_->note_data.NotesCopy()[index].key, 44);
  EXPECT_EQ(d_.NoteAt(X(2.2), Y(44), false), DisplayManager::kNoNote);  // a middle step
  EXPECT_EQ(d_.NoteAt(X(2.2), Y(44), true), index);
  EXPECT_EQ(d_.NoteAt(X(2.45), Y(44), false), index);  // the last step
  EXPECT_EQ(d_.NoteAt(X(2.2), Y(45), true), DisplayManager::kNoNote);

  // Edge zones: a third of a grid step, at most 20 px.
  const double step_px = X(0.125) - X(0.0);
  const double zone = std::min(step_px / 3.0, 20.0);
  int edge = 5;
  EXPECT_TRUE(d_.NoteEdgeAt(X(2.0) + zone - 0.5, index, &edge));
  EXPECT_EQ(edge, -1);
  EXPECT_FALSE(d_.NoteEdgeAt(X(2.0) + zone + 0.5, index, &edge));
  EXPECT_EQ(edge, 0);
  EXPECT_TRUE(d_.NoteEdgeAt(X(2.5) - zone + 0.5, index, &edge));
  EXPECT_EQ(edge, 1);

  // A left press on an edge grabs it; on a locked note it grabs neither edge nor body.
  // (Each press starts afresh; no release, which would edit by click.)
  d_.OnPlotsMouseDown(X(2.5) - 1, Y(44), Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(d_.mouse_down_for_edge_, index);
  EXPECT_EQ(d_.drag_edge_, 1);
  EXPECT_EQ(d_.mouse_down_for_move_, DisplayManager::kNoNote);
  job_->note_data.SetLocked({index}, true);
  d_.OnPlotsMouseDown(X(2.5) - 1, Y(44), Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(d_.mouse_down_for_edge_, DisplayManager::kNoNote);
  EXPECT_EQ(d_.mouse_down_for_move_, DisplayManager::kNoNote);
  d_.OnPlotsMouseDown(X(2.25), Y(44), Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(d_.mouse_down_for_move_, DisplayManager::kNoNote);
  d_.OnPlotsMouseDown(X(2.25), Y(44), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(d_.mouse_down_for_move_, index);
}

TEST_F(PlotsMouseTest, HoverCursors) {
  auto cursor_at = [&](double t, int key) {
    QTest::mouseMove(Viewport(), At(t, key));
    QApplication::processEvents();
    return f_.plots_view_->cursor().shape();
  };
  EXPECT_EQ(cursor_at(2.5 - 0.01, 44), Qt::SizeHorCursor);
  EXPECT_EQ(cursor_at(2.06, 44), Qt::PointingHandCursor);
  EXPECT_EQ(cursor_at(2.3, 44), Qt::ArrowCursor);
  EXPECT_EQ(cursor_at(6.3, 60), Qt::ArrowCursor);
  d_.SetEditMode(EditMode::Measures);
  EXPECT_EQ(cursor_at(4.0, 60), Qt::OpenHandCursor);
}

// Dragging a note with the mouse: grabbed by its body it keeps its offset to the pointer
// (straight down one key leaves its start alone), grabbed by an edge only that edge moves.
TEST_F(PlotsMouseTest, ADraggedNoteKeepsItsOffsetToThePointerAndAnEdgeMovesAlone) {
  struct Case {
    const char* what;
    double press;   // seconds after the start of the note 44 (2.0 to 2.5 s, 0.125 s steps)
    double move;    // seconds the pointer moves along time
    int keys;       // keys it moves
    double start, stop;  // where the note ends up
    int key;
  };
  const double first_edge = 0.005, last_edge = 0.495;
  const Case cases[] = {
      {"body straight down", 0.3, 0.004, -1, 2.0, 2.5, 43},
      {"body from its middle, two steps on", 0.3, 0.25, 0, 2.25, 2.75, 44},
      {"body from its first step, back one step and up", 0.06, -0.125, 2, 1.875, 2.375, 46},
      {"start edge, two steps on", first_edge, 0.25, 0, 2.25, 2.5, 44},
      {"stop edge, one step back", last_edge, -0.125, 0, 2.0, 2.375, 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t index = [&] {
      const std::vector<Note> notes = job_->note_data.NotesCopy();
      for (size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].key == 44) return i;
      }
      return size_t(0);
    }();
    const QPoint press = At(2.0 + c.press, 44);
    const QPoint to = f_.plots_view_->mapFromScene(QPointF(X(2.0 + c.press + c.move), Y(44 + c.keys)));
    QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, press);
    // Moves with the button held, as the view delivers them: a little first, then the rest.
    for (const QPoint& at : {press + QPoint(1, 0), to}) {
      QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(Viewport(), &move);
    }
    QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, to);
    const Note note = job_->note_data.NotesCopy()[index];
    EXPECT_EQ(note.key, c.key);
    EXPECT_NEAR(note.StartPosition().time, c.start, 1e-9);
    EXPECT_NEAR(note.StopPosition().time, c.stop, 1e-9);
    job_->actions.Undo();
    ASSERT_EQ(job_->note_data.NotesCopy()[index].StartPosition().time, 2.0);
  }
}

TEST_F(PlotsMouseTest, ABeatDragInMeasureModeIsOneStepAndCounted) {
  d_.SetEditMode(EditMode::Measures);
  QSignalSpy log(&d_, &DisplayManager::LogStep);
  const QPoint press = At(4.0, 60);
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, press);
  EXPECT_EQ(d_.SelectedMeasureIndex(), 8);
  EXPECT_EQ(f_.plots_view_->cursor().shape(), Qt::ClosedHandCursor);
  const int shift = static_cast<int>(X(0.1) - X(0.0));
  // A move with the button held, as the view delivers it.
  QMouseEvent move(QEvent::MouseMove, press + QPoint(shift, 0), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(Viewport(), &move);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, press + QPoint(shift, 0));
  EXPECT_NEAR(job_->beats[8].time, 4.1, 0.02);
  EXPECT_EQ(job_->beat_drag_count, 1);
  EXPECT_EQ(Lines(log).last(), QStringLiteral("Plots mouse up: had_mouse_down_beat=1, had_actions=1"));
  EXPECT_EQ(f_.plots_view_->cursor().shape(), Qt::ArrowCursor);
  job_->actions.Undo();
  EXPECT_DOUBLE_EQ(job_->beats[8].time, 4.0);

  // A click on a beat without moving records nothing and counts nothing.
  d_.OnPlotsMouseDown(X(4.0), Y(60), Qt::RightButton, Qt::NoModifier);
  d_.OnPlotsMouseUp(X(4.0), Y(60), Qt::RightButton);
  EXPECT_EQ(Lines(log).last(), QStringLiteral("Plots mouse up: had_mouse_down_beat=1, had_actions=0"));
  EXPECT_EQ(job_->beat_drag_count, 1);
  // The closing beat is grabbed but opens no measure.
  d_.OnPlotsMouseDown(X(10.0), Y(60), Qt::LeftButton, Qt::NoModifier);
  EXPECT_NE(d_.mouse_down_beat_, nullptr);
  EXPECT_EQ(d_.SelectedMeasureIndex(), 8);
  d_.OnPlotsMouseUp(X(10.0), Y(60), Qt::LeftButton);
  // A release with nothing grabbed deselects the measure.
  QSignalSpy selected(&d_, &DisplayManager::BeatSelected);
  d_.OnPlotsMouseDown(X(4.25), Y(60), Qt::LeftButton, Qt::NoModifier);
  d_.OnPlotsMouseUp(X(4.25), Y(60), Qt::LeftButton);
  EXPECT_EQ(d_.SelectedMeasureIndex(), -1);
  EXPECT_GE(selected.count(), 1);
}

TEST_F(PlotsMouseTest, BeatHitRadiusFollowsTheUiScale) {
  d_.SetEditMode(EditMode::Measures);
  d_.SetUiScale(1.5);  // 22.5 px, truncated to 22
  const double x = X(4.0);
  EXPECT_EQ(d_.BeatAt(x + 22.0, 0), &job_->beats[8]);
  EXPECT_EQ(d_.BeatAt(x - 22.0, 0), &job_->beats[8]);
  EXPECT_EQ(d_.BeatAt(x + 22.4, 0), nullptr);
  // Halfway between two beats the earlier one wins.
  d_.SetUiScale(20.0);
  EXPECT_EQ(d_.BeatAt(X(4.25), 0), &job_->beats[8]);
  d_.SetEditMode(EditMode::Notes);
  EXPECT_EQ(d_.BeatAt(x, 0), nullptr);
}

TEST_F(PlotsMouseTest, ARightClickOnANoteOpensTheMenuThroughTheHook) {
  int opened = 0, closed = 0;
  bool open = false;
  QString title;
  QPoint where;
  d_.note_menu_.open = [&](const Note* note, const QString& t, std::shared_ptr<TranscriptionJob> job,
                           double scale, const QPoint& position) {
    ++opened;
    open = true;
    title = t;
    where = position;
    EXPECT_EQ(note->key, 44);
    EXPECT_EQ(job, job_);
    EXPECT_DOUBLE_EQ(scale, 1.0);
  };
  d_.note_menu_.close = [&] {
    if (open) ++closed;
    open = false;
  };
  d_.note_menu_.is_open = [&] { return open; };
  d_.plots_manager_.SelectAll();
  QSignalSpy log(&d_, &DisplayManager::LogStep);
  QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, At(2.25, 44));
  ASSERT_EQ(opened, 1);
  EXPECT_TRUE(title.startsWith(QLatin1Char('F')));  // key 44 is F4
  EXPECT_TRUE(title.endsWith(QLatin1Char('4')));
  EXPECT_EQ(where, QCursor::pos());
  EXPECT_EQ(Lines(log).mid(Lines(log).size() - 2),
            QStringList({"Plots mouse up: showing note menu", "Plots mouse up"}));
  EXPECT_FALSE(d_.plots_manager_.selection_areas_.areas.empty());
  // A right click away from notes only closes the menu; the selection stays.
  QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, At(6.3, 60));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(open);
  EXPECT_FALSE(d_.plots_manager_.selection_areas_.areas.empty());
  // Closing the job closes a menu too.
  QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, At(2.25, 44));
  d_.CloseJob();
  EXPECT_EQ(closed, 2);
}

TEST_F(PlotsMouseTest, TheClickThatClosesTheNoteMenuAddsNoNote) {
  bool open = false;
  d_.note_menu_.open = [&](const Note*, const QString&, std::shared_ptr<TranscriptionJob>, double,
                           const QPoint&) { open = true; };
  d_.note_menu_.close = [&] { open = false; };
  d_.note_menu_.is_open = [&] { return open; };
  const size_t notes = job_->note_data.Notes().size();
  QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, At(2.25, 44));
  ASSERT_TRUE(open);
  // A left click on empty space only closes the menu.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At(6.3, 60));
  EXPECT_FALSE(open);
  EXPECT_EQ(job_->note_data.Notes().size(), notes);
  // The next one adds the note.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At(6.3, 60));
  EXPECT_EQ(job_->note_data.Notes().size(), notes + 1);
}

// One step per press: the open menu first, the selection with the next press.
TEST_F(PlotsMouseTest, EscapeClosesTheNoteMenuThenClearsTheSelection) {
  bool open = false;
  d_.note_menu_.open = [&](const Note*, const QString&, std::shared_ptr<TranscriptionJob>, double,
                           const QPoint&) { open = true; };
  d_.note_menu_.close = [&] { open = false; };
  d_.note_menu_.is_open = [&] { return open; };
  QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, At(2.25, 44));
  d_.plots_manager_.SelectAll();
  ASSERT_TRUE(open);
  ASSERT_FALSE(d_.SelectedNotes().empty());
  QSignalSpy changed(&d_, &DisplayManager::SelectionChanged);
  QTest::keyClick(d_.plots_view_, Qt::Key_Escape);
  EXPECT_FALSE(open);
  EXPECT_FALSE(d_.SelectedNotes().empty());
  EXPECT_EQ(changed.count(), 0);
  QTest::keyClick(d_.plots_view_, Qt::Key_Escape);
  EXPECT_TRUE(d_.SelectedNotes().empty());
  EXPECT_TRUE(d_.plots_manager_.selection_areas_.areas.empty());
  EXPECT_EQ(changed.count(), 1);
  // Nothing left to take back: no further report.
  QTest::keyClick(d_.plots_view_, Qt::Key_Escape);
  EXPECT_EQ(changed.count(), 1);
}

}  // namespace
