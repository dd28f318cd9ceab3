// Beat markers in the plots and the measure selection: one marker per beat, their grid
// ticks, their moves while beats are dragged, the highlight bar and the selection clamp.
#include <QApplication>
#include <QGraphicsRectItem>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "editor/items/BeatGraphicsItem.h"
#include "editor/items/BeatNumberGraphicsItem.h"
#include "model/job/TranscriptionJob.h"
#include "tests/editor/EditorFixture.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakeShownJob;

// Lays time along x, so the tests can check a marker's place through `pos().x()`, then runs the
// pending events so that whatever was queued while the job was being shown is done before a test
// looks at the items.
void ShowJob(DisplayManager& display, const std::shared_ptr<TranscriptionJob>& job) {
  display.SetTimeVertical(false);
  display.SetJob(job);
  display.SetSpectrogram(&job->spectrogram, &display.ColorMaps()[0]);
  QApplication::processEvents();
}

TEST(BeatMarkersTest, OneMarkerPerBeatTheLastClosingTheLastMeasure) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob(10.0);
  ShowJob(d, job);
  internal::PlotsManager& plots = d.plots_manager_;
  const size_t n = job->beats.size();
  ASSERT_EQ(plots.beat_items_.size(), n);
  const double pps = plots.PixelsPerSecond();
  // At a scale of 0 the width check further down would pass with nothing drawn, since
  // `static_cast<int>(0.5 * 0 + 0.5)` is 0.
  ASSERT_GT(pps, 0.0);
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const internal::BeatGraphicsItem* marker = plots.beat_items_[i];
    EXPECT_DOUBLE_EQ(marker->pos().x(), plots.TimeToX(job->beats[i].time));
    EXPECT_EQ(marker->pos().y(), 0.0);
    EXPECT_EQ(marker->height_, plots.scene_height_);
    // The marker of the last beat is the closing one. Its style shows beat number 1 whatever
    // number the beat itself has, just as a style built without a beat does.
    EXPECT_EQ(marker->closing_marker_, i + 1 == n);
    EXPECT_EQ(marker->style_.beat_number, i + 1 == n ? 1 : job->beats[i].number);
    EXPECT_EQ(marker->zValue(), plots.layer_z_[PlotLayer::Beats]);
  }
  EXPECT_EQ(plots.beat_items_.back()->beat_width_, 0);
  // Beats lie 0.5 s apart, and the width is rounded to the nearest whole pixel: at 75 px/s, 37.5
  // px would become 38.
  EXPECT_EQ(plots.beat_items_.front()->beat_width_, static_cast<int>(0.5 * pps + 0.5));
  EXPECT_EQ(plots.beat_items_.front()->subdivision_count_, 4);
}

TEST(BeatMarkersTest, NoMarkersWithoutReadyBeatsOrForACancelledJob) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob(4.0);
  ShowJob(d, job);
  internal::PlotsManager& plots = d.plots_manager_;
  ASSERT_FALSE(plots.beat_items_.empty());
  // Only the flag changes and the beats stay in the job, so `DrawBeats` can bring the markers back
  // once the flag is set again.
  job->beats_ready = false;
  plots.DrawBeats();
  EXPECT_TRUE(plots.beat_items_.empty());
  job->beats_ready = true;
  plots.DrawBeats();
  ASSERT_FALSE(plots.beat_items_.empty());
  job->cancelled = true;
  plots.DrawBeats();
  EXPECT_TRUE(plots.beat_items_.empty());
  // The scene is searched as well, because an emptied `beat_items_` alone would not show that the
  // items had left the scene.
  for (QGraphicsItem* item : plots.scene_.items()) {
    EXPECT_EQ(dynamic_cast<internal::BeatGraphicsItem*>(item), nullptr);
  }
}

// The expected count is `smallest_per_quarter * 4 / bottom` in whole numbers: 4 per quarter in
// eighths gives 16 / 8 = 2, in halves 16 / 2 = 8, and 1 per quarter in sixteenths gives 4 / 16 =
// 0, so no ticks.
struct SubdivisionRow {
  int smallest_per_quarter, bottom, count;
};

TEST(BeatMarkersTest, GridTicksFollowTheSmallestNoteAndTheBeatValue) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob(4.0);
  ShowJob(d, job);
  for (const SubdivisionRow& row : {SubdivisionRow{4, 4, 4}, SubdivisionRow{4, 8, 2},
                                    SubdivisionRow{4, 2, 8}, SubdivisionRow{1, 16, 0},
                                    SubdivisionRow{3, 4, 3}}) {
    SCOPED_TRACE(row.bottom);
    // Only the first beat gets the new signature. `UpdateMeasures` has to run before the markers
    // are drawn, and the check on `markers[3]` shows that a later beat takes over the signature in
    // force. The closing marker has no way to a next beat to split, so its count stays 0.
    job->beats[0].time_signature_bottom = row.bottom;
    job->beats_analyzer.UpdateMeasures();
    job->note_data.RestoreSmallestNotesPerQuarter(row.smallest_per_quarter);
    d.plots_manager_.DrawBeats();
    const auto& markers = d.plots_manager_.beat_items_;
    EXPECT_EQ(markers.front()->subdivision_count_, row.count);
    EXPECT_EQ(markers[3]->subdivision_count_, row.count);
    EXPECT_EQ(markers.back()->subdivision_count_, 0);
  }
}

TEST(BeatMarkersTest, AMovedBeatMovesItsMarkerAndItsPredecessorsWidth) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob(6.0);
  ShowJob(d, job);
  internal::PlotsManager& plots = d.plots_manager_;
  const double pps = plots.PixelsPerSecond();
  // A copy of the pointers, so that the comparison after the move tells whether the very same
  // items are still in use.
  std::vector<internal::BeatGraphicsItem*> before = plots.beat_items_;
  std::vector<QPointF> places;
  for (auto* marker : before) places.push_back(marker->pos());

  // Beat 5 goes from 2.5 s to 2.7 s. The gap from beat 4 grows to 0.7 s and the gap to beat 6
  // shrinks to 0.3 s, so two widths change although only index 5 is passed on. The model is
  // changed first, since the markers take their new places from the beat times.
  job->beats[5].time += 0.2;
  d.OnRepositionBeats({5});
  EXPECT_EQ(plots.beat_items_, before);  // moved, not rebuilt
  EXPECT_DOUBLE_EQ(before[5]->pos().x(), plots.TimeToX(job->beats[5].time));
  EXPECT_EQ(before[4]->beat_width_, static_cast<int>(0.7 * pps + 0.5));
  EXPECT_EQ(before[5]->beat_width_, static_cast<int>(0.3 * pps + 0.5));
  // The tick spacing comes from the rounded pixel width, not from the time, so the four steps fill
  // exactly the width the marker has.
  EXPECT_DOUBLE_EQ(before[5]->subdivision_spacing_, before[5]->beat_width_ / 4.0);
  EXPECT_EQ(before[6]->pos(), places[6]);

  // The first beat has no predecessor; an empty set moves nothing.
  job->beats[0].time = 0.1;
  d.OnRepositionBeats({0});
  EXPECT_DOUBLE_EQ(before[0]->pos().x(), plots.TimeToX(0.1));
  const QPointF third = before[2]->pos();
  job->beats[2].time += 0.1;
  // The model has already changed here, yet the marker keeps its old place: a beat that is not
  // named in the set, and has no named neighbour, is not brought up to date.
  d.OnRepositionBeats({});
  EXPECT_EQ(before[2]->pos(), third);

  // The closing marker only moves.
  job->beats.back().time += 0.3;
  d.OnRepositionBeats({job->beats.size() - 1});
  EXPECT_DOUBLE_EQ(before.back()->pos().x(), plots.TimeToX(job->beats.back().time));
  EXPECT_EQ(before.back()->beat_width_, 0);
}

TEST(BeatMarkersTest, TheRulersNumbersFollowEveryDownbeat) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob(6.0);
  ShowJob(d, job);
  // With four beats to a measure, number m belongs to beat 4 * m. The ruler has its own scale, and
  // its numbers stand at time times that scale, without the plots' `TimeToX`.
  const auto& numbers = d.timeline_.measure_numbers_;
  ASSERT_GE(numbers.size(), 3u);
  const double e = d.timeline_.px_per_second_;
  job->beats[4].time += 0.2;  // the second downbeat
  d.OnRepositionBeats({4});
  EXPECT_DOUBLE_EQ(numbers[1]->pos().x(), job->beats[4].time * e);
  EXPECT_DOUBLE_EQ(numbers[2]->pos().x(), job->beats[8].time * e);
}

TEST(BeatMarkersTest, TheHighlightMovesOnlyWithTheSelectedBeat) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob(6.0);
  ShowJob(d, job);
  internal::PlotsManager& plots = d.plots_manager_;
  // The argument is an index into the beats, not a measure number: 4 is the downbeat of the second
  // measure.
  plots.SelectMeasure(4);
  ASSERT_EQ(plots.measure_highlight_items_.size(), 1u);
  QGraphicsRectItem* bar = plots.measure_highlight_items_.front();
  const double x = bar->pos().x();
  job->beats[5].time += 0.1;
  d.OnRepositionBeats({5});  // beat 4 is only the added neighbour
  EXPECT_DOUBLE_EQ(bar->pos().x(), x);
  // The beat just before the selected one moves, which changes that beat's own marker but must
  // leave the bar alone.
  job->beats[3].time += 0.1;
  d.OnRepositionBeats({3});
  EXPECT_DOUBLE_EQ(bar->pos().x(), x);
  job->beats[4].time += 0.1;
  d.OnRepositionBeats({4});
  EXPECT_DOUBLE_EQ(bar->pos().x(), plots.TimeToX(job->beats[4].time));
}

TEST(BeatMarkersTest, TheHighlightBarAtTwoScales) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob(6.0);
  ShowJob(d, job);
  internal::PlotsManager& plots = d.plots_manager_;
  // Halves are rounded upwards: at 1.5 the left edge -22.5 becomes -22 and the top 7.5 becomes 8,
  // while the width is exactly 45. The height of 0 in the rows is not used; the check puts in the
  // scene height.
  for (const auto& [scale, rect] : {std::pair<double, QRectF>{1.0, {-15, 5, 30, 0}},
                                    std::pair<double, QRectF>{1.5, {-22, 8, 45, 0}}}) {
    SCOPED_TRACE(scale);
    d.SetUiScale(scale);
    // Selecting after the scale change gives a bar in the new size. It must replace the earlier
    // one, hence exactly one item, and the pointer is fetched anew on each pass.
    plots.SelectMeasure(8);
    ASSERT_EQ(plots.measure_highlight_items_.size(), 1u);
    const QGraphicsRectItem* bar = plots.measure_highlight_items_.front();
    EXPECT_EQ(bar->rect(), QRectF(rect.x(), rect.y(), rect.width(), plots.scene_height_));
    EXPECT_DOUBLE_EQ(bar->pos().x(), plots.TimeToX(job->beats[8].time));
    EXPECT_EQ(bar->zValue(), plots.layer_z_[PlotLayer::MeasureHighlight]);
    EXPECT_EQ(bar->pen().style(), Qt::NoPen);
  }
}

TEST(BeatMarkersTest, ASelectionPastTheEndIsStoredButSelectsNothing) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob(6.0);
  ShowJob(d, job);
  QSignalSpy selected(&d, &DisplayManager::BeatSelected);
  // The index is stored and signalled without being clamped, so code that reads the selection has
  // to expect a null beat, both past the end and for -1.
  d.plots_manager_.SelectMeasure(1000);
  EXPECT_EQ(selected.count(), 1);
  EXPECT_EQ(d.SelectedMeasureIndex(), 1000);
  EXPECT_EQ(d.SelectedMeasureBeat(), nullptr);
  EXPECT_TRUE(d.plots_manager_.measure_highlight_items_.empty());
  d.plots_manager_.SelectMeasure(4);
  EXPECT_EQ(d.SelectedMeasureBeat(), &job->beats[4]);
  d.plots_manager_.SelectMeasure(-1);
  EXPECT_EQ(d.SelectedMeasureBeat(), nullptr);
}

TEST(BeatMarkersTest, AStructuralEditPullsTheSelectionBackIntoTheList) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob(6.0);
  ShowJob(d, job);
  d.plots_manager_.SelectMeasure(12);
  // The spy is created after the first selection, so it counts only the signals that the redraw
  // sends.
  QSignalSpy selected(&d, &DisplayManager::BeatSelected);
  // Nine beats leave the indices 0 to 8, so the selection at 12 falls back to 8. The measures are
  // rebuilt before the redraw, which relies on them matching the shortened list.
  job->beats.resize(9);
  job->beats_analyzer.UpdateMeasures();
  d.OnRedrawBeats();
  EXPECT_EQ(d.SelectedMeasureIndex(), 8);
  EXPECT_EQ(d.SelectedMeasureBeat(), &job->beats[8]);
  EXPECT_EQ(d.plots_manager_.beat_items_.size(), 9u);
  EXPECT_EQ(d.plots_manager_.measure_highlight_items_.size(), 1u);
  EXPECT_EQ(selected.count(), 2);  // forwarded from the plots, then after the redraw

  // A selection inside the list stays; with no beats at all it becomes -1.
  d.plots_manager_.SelectMeasure(3);
  d.OnRedrawBeats();
  EXPECT_EQ(d.SelectedMeasureIndex(), 3);
  // With an empty list the last index is 0 - 1 = -1, which is also the value for no selection.
  job->beats.clear();
  job->beats_analyzer.UpdateMeasures();
  d.OnRedrawBeats();
  EXPECT_EQ(d.SelectedMeasureIndex(), -1);
  EXPECT_TRUE(d.plots_manager_.beat_items_.empty());
  EXPECT_TRUE(d.timeline_.measure_numbers_.empty());
}

TEST(BeatMarkersTest, MarginsStayWhileABeatIsHeld) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob(6.0);
  ShowJob(d, job);
  internal::PlotsManager& plots = d.plots_manager_;
  const QRectF scene = plots.scene_.sceneRect();
  const int timeline_before = d.timeline_.margin_before_px_;
  const int timeline_after = d.timeline_.margin_after_px_;
  job->beats.back().time += 3.0;  // 3 s more after the last beat

  // A non-null pointer here means that a beat is being held. It points into the job's vector, so
  // the list must not be resized while it is set.
  d.mouse_down_beat_ = &job->beats[2];
  d.RedrawBeats();
  EXPECT_EQ(plots.scene_.sceneRect(), scene);
  EXPECT_EQ(d.timeline_.margin_after_px_, timeline_after);
  // Only the extent is frozen during the hold; the markers themselves still follow the beat times.
  EXPECT_DOUBLE_EQ(plots.beat_items_.back()->pos().x(), plots.TimeToX(job->beats.back().time));

  d.mouse_down_beat_ = nullptr;
  d.RedrawBeats();
  // Once the beat is released, the next redraw makes room for the later last beat. Only the side
  // after the end grows, as the first beat has not moved.
  EXPECT_GT(plots.scene_.sceneRect().right(), scene.right());
  EXPECT_EQ(d.timeline_.margin_before_px_, timeline_before);
  EXPECT_GT(d.timeline_.margin_after_px_, timeline_after);
  // The ruler's margin is kept 100 px larger than the room the plots have beyond `scene_width_`.
  EXPECT_EQ(d.timeline_.margin_after_px_ - 100, static_cast<int>(plots.scene_.sceneRect().right()) -
                                                     plots.scene_width_);
}

}  // namespace

// Fully zoomed out on a five-minute song, beat lines a pixel apart and measure heads on top
// of one another are thinned out: what is drawn keeps room to be read, on the plots and on
// the ruler; zoomed in, every marker is drawn again.
TEST(BeatMarkersTest, MarkersTooCloseToReadAreThinnedOut) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob(300.0);
  d.SetTimeVertical(false);
  d.SetJob(job);
  d.SetSpectrogram(&job->spectrogram, &d.ColorMaps()[0]);
  d.SetLayerVisible(PlotLayer::Beats, true);
  // A downbeat's head is 50 px long at scale 1, plus 4 px of space. Other beats have heads of 30
  // px, which is the smaller distance used below.
  const double head = 50 + 4;
  for (double zoom : {0.0, 1.0}) {
    SCOPED_TRACE(zoom);
    d.SetHorizontalZoom(zoom);
    const auto& items = d.plots_manager_.beat_items_;
    ASSERT_EQ(items.size(), job->beats.size());
    // Far to the left of everything, so the first head and the first line pass the distance
    // checks.
    double last_head = -1e9, last_line = -1e9;
    int heads = 0, lines = 0;
    // The closing marker is left out, so the counts cover the 600 beats that 300 s hold at 0.5 s
    // each.
    for (size_t i = 0; i + 1 < items.size(); ++i) {
      const double x = items[i]->pos().x();
      if (items[i]->show_head_) {
        EXPECT_GE(x - last_head, job->beats[i].number == 1 ? head : 30.0) << i;
        last_head = x;
        ++heads;
      }
      if (items[i]->show_line_) {
        EXPECT_GE(x - last_line, 6.0) << i;
        // A line without its head would cross the heads that are drawn (beat lines, which
        // need no head, have no room at either zoom).
        EXPECT_TRUE(items[i]->show_head_) << i;
        last_line = x;
        ++lines;
      }
    }
    EXPECT_TRUE(items.front()->show_head_);  // the first measure keeps its number
    double last_number = -1e9;
    for (const auto* number : d.timeline_.measure_numbers_) {
      if (number->thinned_) continue;
      EXPECT_GE(number->pos().x() - last_number, head);
      last_number = number->pos().x();
    }
    if (zoom == 0.0) {
      // Upper bounds only: fewer than 37 heads for 150 measures, and lines for fewer than half of
      // the 600 beats.
      EXPECT_LT(heads, 150 / 4);  // 150 measures
      EXPECT_LT(lines, 600 / 2);
    } else {
      EXPECT_EQ(heads, 600);
      EXPECT_EQ(lines, 600);
    }
  }
}
