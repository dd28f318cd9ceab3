// The controller on real widgets: its state after construction, binding and closing jobs,
// the routing of mouse and wheel input, following playback, and teardown.
#include <QApplication>
#include <QGraphicsTextItem>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "editor/display/ScrollAnimation.h"
#include "editor/items/NoteGraphicsItem.h"
#include "editor/items/PlaybackLineItem.h"
#include "editor/playback/PlaybackManager.h"
#include "editor/views/PlotsGraphicsView.h"
#include "editor/views/SideGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "tests/editor/EditorFixture.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakeShownJob;

// What CloseJob must leave the same however often it runs.
struct DisplayState {
  int frames, bins, press_x, press_y, selected_measure, plots_items, timeline_items, keys;
  bool has_job, has_spectrogram, shown, timeline_active;
  double time_extent;
  // Written out field by field, so a field added to the struct is ignored by the comparison until
  // it is added here too.
  bool operator==(const DisplayState& o) const {
    return frames == o.frames && bins == o.bins && press_x == o.press_x && press_y == o.press_y &&
           selected_measure == o.selected_measure && plots_items == o.plots_items &&
           timeline_items == o.timeline_items && keys == o.keys && has_job == o.has_job &&
           has_spectrogram == o.has_spectrogram && shown == o.shown &&
           timeline_active == o.timeline_active && time_extent == o.time_extent;
  }
};

// The braces fill DisplayState by position, so this order must follow its declaration; two swapped
// ints would still compile. The casts are needed because braces do not allow the narrowing from
// size types to int.
DisplayState StateOf(DisplayManager& d) {
  return {d.frame_count_,
          d.bin_count_,
          d.press_x_,
          d.press_y_,
          d.plots_manager_.selected_measure_,
          static_cast<int>(d.plots_manager_.scene_.items().size()),
          static_cast<int>(d.timeline_.scene_.items().size()),
          static_cast<int>(d.keyboard_.key_items_.size()),
          d.job_ != nullptr,
          d.plots_manager_.spectrogram_shown_,
          d.shown_spectrogram_ != nullptr,
          d.timeline_.active_,
          d.time_extent_px_};
}

// The spectrogram is passed as a pointer into the job and the colour map as a pointer into the
// display's own list, so neither may go away while shown. Running the event loop at the end lets
// posted layout work finish before a test reads any geometry.
void ShowJob(DisplayManager& display, const std::shared_ptr<TranscriptionJob>& job) {
  display.SetJob(job);
  display.SetSpectrogram(&job->spectrogram, &display.ColorMaps()[0]);
  QApplication::processEvents();
}

TEST(DisplayManagerTest, ConstructionLeavesAnEmptyDisplay) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  EXPECT_EQ(d.job_, nullptr);
  EXPECT_EQ(d.shown_spectrogram_, nullptr);
  EXPECT_EQ(d.frame_count_, 1);
  // Without a job the geometry assumes 88 keys of 4 bins each: 88 * 4 = 352.
  EXPECT_EQ(d.bin_count_, 352);
  EXPECT_FALSE(d.time_vertical_);
  EXPECT_EQ(d.time_zoom_, 0.0);
  EXPECT_EQ(d.key_zoom_, 0.0);
  EXPECT_EQ(d.ui_scale_, 1.0);
  EXPECT_EQ(d.edit_mode_, EditMode::Notes);
  EXPECT_EQ(d.plots_manager_.selected_measure_, -1);
  EXPECT_TRUE(d.clipboard_.empty());
  EXPECT_FALSE(d.pending_beat_move_ || d.pending_edge_drag_ || d.pending_note_move_ ||
               d.pending_paste_ || d.pending_tapping_);
  // -1 marks that no press is in progress; a release brings both values back to it.
  EXPECT_EQ(d.press_x_, -1);
  EXPECT_EQ(d.press_y_, -1);
  EXPECT_FALSE(d.show_playback_line_);
  EXPECT_EQ(d.playback_line_offset_ms_, 0);
  EXPECT_EQ(d.scroll_animation_, nullptr);
  // Rainbow, blue, green, orange: told apart by their first colours.
  ASSERT_EQ(d.ColorMaps().size(), 4u);
  EXPECT_EQ(d.ColorMaps()[0].colors.front(), 0x00007fu);
  EXPECT_EQ(d.ColorMaps()[1].colors.front(), 0x00194bu);
  EXPECT_EQ(d.ColorMaps()[2].colors.front(), 0x004b00u);
  EXPECT_EQ(d.ColorMaps()[3].colors.front(), 0x4b0000u);

  // The keyboard is drawn for the default geometry, the timeline is empty, and the side
  // views wait for SetTimeVertical to get their scenes.
  EXPECT_EQ(d.keyboard_.key_items_.size(), 88u);
  EXPECT_EQ(d.keyboard_.key_highlight_items_.size(), 88u);
  EXPECT_EQ(d.keyboard_.key_labels_.size(), 7u);
  EXPECT_TRUE(d.timeline_.scene_.items().isEmpty());
  EXPECT_TRUE(d.plots_manager_.scene_.items().isEmpty());
  EXPECT_EQ(f.beside_view_->scene(), nullptr);
  EXPECT_EQ(f.below_view_->scene(), nullptr);
  EXPECT_EQ(f.plots_view_->scene(), &d.plots_manager_.scene_);
  // isVisibleTo asks whether the view would show whenever its window does, so the result depends
  // on the view's own hidden flag and not on the window's state.
  EXPECT_TRUE(f.beside_view_->isVisibleTo(&f.window_));
  EXPECT_FALSE(f.below_view_->isVisibleTo(&f.window_));
  EXPECT_EQ(f.spacer_->geometry().width(), 0);
  EXPECT_EQ(f.spacer_->sizeHint().width(), 0);
}

TEST(DisplayManagerTest, TimeOrientationAssignsTheSideScenes) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  // With time running across, the keys run up the side and the timeline lies below; the second
  // call must swap both scenes, not just set them once.
  d.SetTimeVertical(false);
  EXPECT_EQ(f.beside_view_->scene(), &d.keyboard_.scene_);
  EXPECT_EQ(f.below_view_->scene(), &d.timeline_.scene_);
  d.SetTimeVertical(true);
  EXPECT_EQ(f.below_view_->scene(), &d.keyboard_.scene_);
  EXPECT_EQ(f.beside_view_->scene(), &d.timeline_.scene_);
}

TEST(DisplayManagerTest, ShowingAJobFillsEveryScene) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  d.SetTimeVertical(false);
  auto job = MakeShownJob();
  editor_test::AddNotes(*job, {{40, 1.0}, {44, 2.0}, {47, 3.0}});
  ShowJob(d, job);
  // AddNotes only puts the notes into the job; this call is what tells the controller to draw
  // them.
  d.OnNotesReady();
  internal::PlotsManager& plots = d.plots_manager_;
  EXPECT_TRUE(plots.spectrogram_shown_);
  EXPECT_EQ(d.frame_count_, 1000);
  EXPECT_EQ(plots.background_items_.size(), 1u);
  EXPECT_EQ(plots.margin_items_.size(), 2u);
  EXPECT_EQ(plots.tile_items_.size(), 2u);  // 1000 frames: 910 + 90
  EXPECT_EQ(plots.note_line_items_.size(), 88u);
  EXPECT_EQ(plots.harmonic_line_items_.size(), 10u);
  EXPECT_EQ(plots.playback_line_items_.size(), 1u);
  EXPECT_EQ(plots.beat_items_.size(), job->beats.size());
  EXPECT_EQ(plots.note_items_.size(), 3u);
  EXPECT_TRUE(job->notes_drawn);
  EXPECT_TRUE(d.timeline_.active_);
  EXPECT_FALSE(d.timeline_.tick_lines_.empty());
  // There is one number more than there are measures, so the count must not be taken as one per
  // measure.
  EXPECT_EQ(d.timeline_.measure_numbers_.size(), job->beats_analyzer.measures_.size() + 1);
  EXPECT_TRUE(f.below_view_->isVisibleTo(&f.window_));
}

TEST(DisplayManagerTest, ClosingTwiceGivesTheSameStateAsAfterConstruction) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  d.SetTimeVertical(false);
  QApplication::processEvents();
  // Taken after the orientation is set and the events have run, so that only the effects of the
  // job can make the later states differ.
  const DisplayState fresh = StateOf(d);
  auto job = MakeShownJob();
  ShowJob(d, job);
  // Without a selected measure the check that closing puts the selection back to -1 would pass for
  // nothing.
  d.plots_manager_.SelectMeasure(4);
  // The spies are created after SelectMeasure, so they count only what CloseJob emits, and they
  // are read before the second close.
  QSignalSpy selection(&d, &DisplayManager::SelectionChanged);
  QSignalSpy beat(&d, &DisplayManager::BeatSelected);
  d.CloseJob();
  QApplication::processEvents();
  EXPECT_EQ(selection.count(), 1);
  EXPECT_EQ(beat.count(), 1);
  const DisplayState once = StateOf(d);
  d.CloseJob();
  QApplication::processEvents();
  EXPECT_TRUE(StateOf(d) == once);
  EXPECT_TRUE(once == fresh) << once.time_extent << " " << fresh.time_extent << " items "
                             << once.plots_items << " " << fresh.plots_items << " tl "
                             << once.timeline_items << " " << fresh.timeline_items << " "
                             << once.selected_measure << " " << fresh.selected_measure;
  EXPECT_FALSE(d.plots_manager_.layer_visible_[PlotLayer::SpectrogramArea]);
  // The plots fall back to a spectrogram owned by the display, so their pointer is neither null
  // nor left pointing into the closed job.
  EXPECT_EQ(d.plots_manager_.spectrogram_, &d.default_spectrogram_);
  // The tiles stay for a redraw; the items are gone.
  EXPECT_FALSE(d.plots_manager_.tile_pixmaps_.empty());
  EXPECT_TRUE(d.plots_manager_.tile_items_.empty());
  EXPECT_FALSE(f.below_view_->isVisibleTo(&f.window_));
}

TEST(DisplayManagerTest, AClosedJobNoLongerRedrawsTheDisplay) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  // The test holds on to the first job so that it can still emit signals after the display has let
  // go of it.
  auto first = MakeShownJob();
  ShowJob(d, first);
  d.CloseJob();
  auto second = MakeShownJob(5.0);
  ShowJob(d, second);
  editor_test::AddNotes(*second, {{30, 1.0}});
  emit second->note_data.DataChanged();
  // Shows that the second job's signal does redraw; otherwise the unchanged count after the first
  // job's signal would prove nothing.
  EXPECT_EQ(d.plots_manager_.note_items_.size(), 1u);
  // Two notes here against one in the second job, so drawing from the wrong job would change the
  // count.
  editor_test::AddNotes(*first, {{30, 1.0}, {31, 2.0}});
  emit first->note_data.DataChanged();
  EXPECT_EQ(d.plots_manager_.note_items_.size(), 1u);
}

TEST(DisplayManagerTest, APressInThePlotsReachesTheController) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  ShowJob(d, MakeShownJob());
  QSignalSpy log(&d, &DisplayManager::LogStep);
  const QPoint at(200, 150);
  // Mapped before the press, while the view is known not to have moved. The controller keeps whole
  // scene coordinates, hence the same truncating cast in the expectations.
  const QPointF scene_point = f.plots_view_->mapToScene(at);
  // Qt delivers the mouse events of a scroll area to its viewport, so the press goes there and not
  // to the view itself.
  QTest::mousePress(f.plots_view_->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(d.press_x_, static_cast<int>(scene_point.x()));
  EXPECT_EQ(d.press_y_, static_cast<int>(scene_point.y()));
  EXPECT_EQ(d.pressed_button_, Qt::LeftButton);
  ASSERT_GE(log.count(), 1);
  EXPECT_TRUE(log.last()[0].toString().startsWith("Plots mouse down: leftBtn=1"));
  QTest::mouseRelease(f.plots_view_->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(d.press_x_, -1);
  EXPECT_EQ(d.pressed_button_, Qt::NoButton);
}

TEST(DisplayManagerTest, CtrlWheelZoomsWithoutScrollingThePlots) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  ShowJob(d, MakeShownJob());
  // At zoom 0 the song just fills the width and the horizontal bar has nowhere to go. Zooming in
  // gives the bars room to move, so that an unwanted scroll would show.
  d.SetHorizontalZoom(0.5);
  d.SetVerticalZoom(0.5);
  QApplication::processEvents();
  QSignalSpy zoom(&d, &DisplayManager::Zoom);
  QScrollBar* h = f.plots_view_->horizontalScrollBar();
  QScrollBar* v = f.plots_view_->verticalScrollBar();
  const int h_before = h->value(), v_before = v->value();
  const QPoint pos = f.plots_view_->viewport()->rect().center();
  // An angle delta of 120 is one notch of an ordinary wheel, given in eighths of a degree. It is
  // vertical only, so the signal must carry 0 and 120.
  QWheelEvent event(pos, f.plots_view_->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(f.plots_view_->viewport(), &event);
  ASSERT_EQ(zoom.count(), 1);
  EXPECT_EQ(zoom[0][0].toInt(), 0);
  EXPECT_EQ(zoom[0][1].toInt(), 120);
  EXPECT_EQ(h->value(), h_before);
  EXPECT_EQ(v->value(), v_before);
}

TEST(DisplayManagerTest, AResizeIsLaidOutFromTheEventLoop) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  ShowJob(d, MakeShownJob());
  const double before = d.time_extent_px_;
  f.window_.resize(1400, 600);
  // The resize only posts the new layout, so the extent may be read only after the queue has been
  // emptied.
  QApplication::sendPostedEvents();
  QApplication::processEvents();
  EXPECT_GT(d.time_extent_px_, before);
  // At zoom 0 the song fills the viewport's width.
  EXPECT_NEAR(d.time_extent_px_, f.plots_view_->viewport()->width(), 1.0);
}

TEST(DisplayManagerTest, FollowingPlaybackKeepsOneScrollAnimation) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  ShowJob(d, MakeShownJob());
  d.SetHorizontalZoom(0.8);
  d.OnPlaybackPosition(1000, 10000, 1.0);
  // A QPointer turns null when its object is deleted, which lets the test follow the first
  // animation after the controller has replaced it.
  QPointer<ScrollAnimation> first = d.scroll_animation_;
  ASSERT_FALSE(first.isNull());
  // The time left plus one millisecond, divided by the speed: (10000 - 1000 + 1) / 1.0 = 9001.
  EXPECT_EQ(first->duration(), 9001);
  d.OnPlaybackPosition(1150, 10000, 0.5);
  ASSERT_NE(d.scroll_animation_, nullptr);
  EXPECT_NE(d.scroll_animation_, first.data());
  // The extra millisecond is added before the division: (10000 - 1150 + 1) / 0.5 = 17702, not
  // 17701.
  EXPECT_EQ(d.scroll_animation_->duration(), 17702);
  // Delivers the pending deferred deletions by hand, since no event loop has run since the second
  // report. The null pointer afterwards shows that the replaced animation was freed and not just
  // dropped.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());

  // With the playback line no view animation exists; the line moves instead.
  d.show_playback_line_ = true;
  d.OnPlaybackPosition(1300, 10000, 1.0);
  EXPECT_EQ(d.scroll_animation_, nullptr);
  EXPECT_NE(d.plots_manager_.playback_animation_, nullptr);
  d.OnPlaybackStopped();
  // Stopped and kept until the next report replaces it; the line is hidden.
  ASSERT_NE(d.plots_manager_.playback_animation_, nullptr);
  EXPECT_EQ(d.plots_manager_.playback_animation_->state(), QAbstractAnimation::Stopped);
  EXPECT_FALSE(d.plots_manager_.playback_line_items_.front()->isVisible());
}

TEST(DisplayManagerTest, ClosingWhileThePlaybackLineMovesStopsItsAnimationFirst) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  ShowJob(d, MakeShownJob());
  d.show_playback_line_ = true;
  d.OnPlaybackPosition(1000, 9000, 1.0);
  ASSERT_NE(d.plots_manager_.playback_animation_, nullptr);
  // The line it animates goes with the plots; the animation must not outlive it.
  d.CloseJob();
  EXPECT_EQ(d.plots_manager_.playback_animation_, nullptr);
  // Gives an animation left running time to tick. There is nothing to assert: a tick on the
  // deleted line would show as a crash.
  QTest::qWait(50);
  ShowJob(d, MakeShownJob());
  d.OnPlaybackPosition(1000, 9000, 1.0);
  d.UpdateLayout();  // a redraw replaces the line as well
  EXPECT_EQ(d.plots_manager_.playback_animation_, nullptr);
  QTest::qWait(50);
}

TEST(DisplayManagerTest, PlaybackReportsReachTheControllerQueued) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  ShowJob(d, MakeShownJob());
  d.SetHorizontalZoom(0.8);
  PlaybackManager playback(QStringLiteral("/nonexistent/piano_key_"));
  // Sender and receiver live in one thread here, where the default connection would call the slot
  // at once; the queued type has to be asked for.
  QObject::connect(&playback, &PlaybackManager::PositionChanged, &d,
                   &DisplayManager::OnPlaybackPosition, Qt::QueuedConnection);
  QObject::connect(&playback, &PlaybackManager::PlaybackStopped, &d,
                   &DisplayManager::OnPlaybackStopped, Qt::QueuedConnection);
  emit playback.PositionChanged(2000, 9000, 1.0);
  EXPECT_EQ(d.scroll_animation_, nullptr);  // not before the event loop runs
  QApplication::processEvents();
  EXPECT_NE(d.scroll_animation_, nullptr);
  emit playback.PlaybackStopped();
  QApplication::processEvents();
  // Unlike the playback line's animation, which is kept in its stopped state, the view's scroll
  // animation is gone once playback stops.
  EXPECT_EQ(d.scroll_animation_, nullptr);
}

TEST(DisplayManagerTest, TeardownDeletesEveryItemOnceWithoutSignals) {
  // Created outside the inner block so that it survives the fixture and can emit after the display
  // is gone.
  auto job = MakeShownJob();
  editor_test::AddNotes(*job, {{40, 1.0}});
  QPointer<QGraphicsTextItem> key_label;
  QPointer<QObject> playback_line;
  {
    EditorFixture f;
    DisplayManager& d = *f.display_;
    d.SetTimeVertical(false);
    ShowJob(d, job);
    d.OnNotesReady();
    // Starts a scroll animation, so that the teardown happens while one is running.
    d.OnPlaybackPosition(1000, 5000, 1.0);
    key_label = d.keyboard_.key_labels_.front();
    playback_line = d.plots_manager_.playback_line_items_.front();
    ASSERT_FALSE(d.timeline_.time_labels_.empty());
    QSignalSpy selection(&d, &DisplayManager::SelectionChanged);
    // Destroyed here and not by the fixture, while the spy is still in scope and the widgets still
    // exist. The fixture's own reset then finds an empty pointer and does nothing.
    f.display_.reset();
    EXPECT_EQ(selection.count(), 0);
  }
  EXPECT_TRUE(key_label.isNull());
  EXPECT_TRUE(playback_line.isNull());
  // The job outlives the display and may still change without reaching it.
  emit job->note_data.DataChanged();
  emit job->beats_analyzer.RedrawBeats();
}

}  // namespace
