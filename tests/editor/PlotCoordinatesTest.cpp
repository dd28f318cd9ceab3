// Plot coordinates, the zoom law, margins, orientation and spectrogram tiles on a real
// controller.
#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QScrollBar>
#include <QSpacerItem>
#include <cmath>
#include <gtest/gtest.h>

#include "editor/views/PlotsGraphicsView.h"
#include "editor/views/SideGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "tests/editor/EditorFixture.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakeShownJob;

struct ShownJob : ::testing::Test {
  void SetUp() override {
    f.display_->SetTimeVertical(false);
    job = MakeShownJob(10.0);
    Show(job);
  }
  void Show(const std::shared_ptr<TranscriptionJob>& j) {
    f.display_->SetJob(j);
    f.display_->SetSpectrogram(&j->spectrogram, &f.display_->ColorMaps()[0]);
    QApplication::processEvents();
  }
  DisplayManager& d() { return *f.display_; }
  internal::PlotsManager& plots() { return f.display_->plots_manager_; }
  VisibleBounds Visible() {
    VisibleBounds b;
    return d().VisibleSceneRect(b);
  }

  EditorFixture f;
  std::shared_ptr<TranscriptionJob> job;
};

TEST_F(ShownJob, MappingsGoBothWays) {
  for (double t : {0.0, 0.37, 5.0, 9.99}) EXPECT_NEAR(plots().XToTime(plots().TimeToX(t)), t, 1e-9);
  for (double k : {0.0, 12.5, 44.0, 87.0}) EXPECT_NEAR(plots().YToKey(plots().KeyToY(k)), k, 1e-9);
  // Key 0 at the bottom, key 87 at the top, time to the right.
  EXPECT_GT(plots().KeyToY(0), plots().KeyToY(87));
  EXPECT_LT(plots().TimeToX(1.0), plots().TimeToX(2.0));
  EXPECT_DOUBLE_EQ(plots().TimeToX(0.0), 0.0);
}

TEST_F(ShownJob, KeyAndBinIndicesAreClampedAndRounded) {
  const double below_a0 = plots().KeyToY(-3.0), above_c8 = plots().KeyToY(90.0);
  EXPECT_EQ(plots().YToKeyIndex(below_a0), 0);
  EXPECT_EQ(plots().YToKeyIndex(above_c8), 87);
  EXPECT_EQ(plots().YToKeyIndex(plots().KeyToY(40.5)), 41);
  EXPECT_EQ(plots().YToKeyIndex(plots().KeyToY(40.49)), 40);
  EXPECT_EQ(plots().YToBin(plots().scene_height_), 0);
  EXPECT_EQ(plots().YToBin(0.0), 351);
}

TEST_F(ShownJob, WithoutASpectrogramTheMappingsGiveZeroButKeysStillCompute) {
  d().CloseJob();
  EXPECT_EQ(plots().TimeToX(3.0), 0.0);
  EXPECT_EQ(plots().XToTime(300.0), 0.0);
  EXPECT_EQ(plots().KeyToY(40.0), 0.0);
  EXPECT_EQ(plots().YToBin(10.0), 0);
  const int key = plots().YToKeyIndex(plots().scene_height_ * 0.5);
  EXPECT_GE(key, 0);
  EXPECT_LE(key, 87);
}

TEST_F(ShownJob, TheZoomLawFitsAtZeroAndReachesNinePixelsAtOne) {
  QWidget* viewport = f.plots_view_->viewport();
  EXPECT_NEAR(d().time_extent_px_, viewport->width(), 1e-6);
  EXPECT_NEAR(d().key_extent_px_, viewport->height(), 1e-6);
  const double time_fit = d().FitAlongWidth(), key_fit = d().FitAlongHeight();
  d().SetHorizontalZoom(1.0);
  EXPECT_DOUBLE_EQ(d().pixels_per_frame_, std::max(time_fit, 9.0));
  d().SetHorizontalZoom(0.25);
  EXPECT_DOUBLE_EQ(d().pixels_per_frame_, 0.75 * time_fit + 0.25 * std::max(time_fit, 9.0));
  // The key axis of a 600 px window already fits at more than 1 pixel per bin; at full zoom
  // it gets 9.
  d().SetVerticalZoom(1.0);
  EXPECT_DOUBLE_EQ(d().pixels_per_bin_, std::max(key_fit, 9.0));
  // A song short enough to fit at more than 9 pixels per frame does not zoom at all.
  auto short_job = MakeShownJob(0.5);
  d().CloseJob();
  Show(short_job);
  const double fit = d().FitAlongWidth();
  ASSERT_GT(fit, 9.0);
  d().SetHorizontalZoom(1.0);
  EXPECT_DOUBLE_EQ(d().pixels_per_frame_, fit);
}

// Every zoom keeps the time and the key in the middle of the view where they were, along
// either axis, from any fraction to any other, with time across or up the window.
TEST_F(ShownJob, ZoomKeepsTheTimeAndKeyInTheMiddle) {
  struct Case {
    bool time_axis;
    double from, to;
  };
  const Case cases[] = {
      {true, 0.0, 0.3}, {true, 0.2, 0.4}, {true, 0.8, 0.3}, {true, 0.5, 1.0}, {true, 0.6, 0.0},
      {false, 0.0, 0.4}, {false, 0.3, 0.6}, {false, 1.0, 0.5}, {false, 0.2, 0.25},
  };
  auto long_job = MakeShownJob(40.0);
  d().CloseJob();
  Show(long_job);
  QWidget* viewport = f.plots_view_->viewport();
  auto middle = [&] {
    const QPointF at = f.plots_view_->mapToScene(viewport->rect().center());
    return std::make_pair(plots().XToTime(at.x()), plots().YToKey(at.y()));
  };
  for (bool vertical : {false, true}) {
    d().SetTimeVertical(vertical);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (vertical ? "time vertical, " : "time across, ")
                                      << (c.time_axis ? "time " : "keys ") << c.from << " to " << c.to);
      // The window's horizontal axis carries time unless time runs vertically.
      auto zoom = [&](bool time_axis, double fraction) {
        (time_axis != vertical ? d().SetHorizontalZoom(fraction) : d().SetVerticalZoom(fraction));
      };
      zoom(c.time_axis, c.from);
      zoom(!c.time_axis, 0.5);
      d().CenterOn(d().key_extent_px_ - plots().KeyToY(50.0), plots().TimeToX(21.0));
      const auto [time, key] = middle();
      zoom(c.time_axis, c.to);
      const auto [time_after, key_after] = middle();
      // Within a pixel or two of where they were.
      const double px_per_second = d().pixels_per_frame_ / long_job->spectrogram.time_step;
      const double px_per_key = d().pixels_per_bin_ * long_job->spectrogram.bins_per_key;
      EXPECT_NEAR(time_after, time, 2.0 / px_per_second);
      EXPECT_NEAR(key_after, key, 2.0 / px_per_key);
    }
  }
}

TEST_F(ShownJob, ZoomFractionForPixelsInvertsTheLaw) {
  f.plots_view_->setFixedSize(900, 500);
  QApplication::processEvents();
  ASSERT_EQ(f.plots_view_->viewport()->width(), 900);
  // frame_count_ decides the fit along the width: 9, 2 and 1 pixels per frame.
  const std::pair<int, double> cases[] = {{100, 0.0}, {450, 0.0}, {900, 1.0 / 8.0}, {1800, 1.5 / 8.5}};
  for (const auto& [frames, fraction] : cases) {
    d().frame_count_ = frames;
    EXPECT_NEAR(d().ZoomFractionForPixels(2.0, false), fraction, 1e-9) << frames;
  }
  d().frame_count_ = 9000;
  EXPECT_EQ(d().ZoomFractionForPixels(20.0, false), 1.0);
}

TEST_F(ShownJob, MarginsReachBeforeTheFirstAndAfterTheLastBeat) {
  // No beats known yet: 100 px each, the timeline 100 more.
  auto plain = MakeShownJob(10.0);
  plain->spectrogram_ready = false;
  d().CloseJob();
  Show(plain);
  EXPECT_EQ(plots().scene_left_, -100);
  EXPECT_EQ(plots().scene_right_, plots().scene_width_ + 100);
  EXPECT_EQ(d().timeline_.margin_before_px_, 200);
  EXPECT_EQ(d().timeline_.margin_after_px_, 200);

  // First beat 3 s before the start, last beat 1 s after the stop: 5 s and 16 s of margin.
  auto job2 = MakeShownJob(10.0);
  job2->start_time = 3.0;
  job2->stop_time = job2->beats.back().time - 1.0;
  d().CloseJob();
  Show(job2);
  const double s = d().time_extent_px_ / (job2->stop_time - job2->start_time);
  EXPECT_EQ(plots().scene_left_, -static_cast<int>(5.0 * s + 0.5));
  EXPECT_EQ(plots().scene_right_ - plots().scene_width_, static_cast<int>(16.0 * s + 0.5));
  EXPECT_EQ(d().timeline_.margin_before_px_, static_cast<int>(5.0 * s + 0.5) + 100);
  EXPECT_EQ(plots().margin_items_.size(), 2u);
}

TEST_F(ShownJob, TimeVerticalTurnsTheViewAndComesBackToTheSameCentre) {
  d().SetHorizontalZoom(0.5);
  d().SetVerticalZoom(0.3);
  d().CenterOn(d().key_extent_px_ / 2, plots().TimeToX(4.0));
  const VisibleBounds before = Visible();
  d().SetTimeVertical(true);
  QApplication::processEvents();
  // Later times higher up, higher keys to the right.
  const QPoint early = f.plots_view_->mapFromScene(plots().TimeToX(4.0), plots().KeyToY(40));
  const QPoint late = f.plots_view_->mapFromScene(plots().TimeToX(4.5), plots().KeyToY(40));
  const QPoint high = f.plots_view_->mapFromScene(plots().TimeToX(4.0), plots().KeyToY(45));
  EXPECT_LT(late.y(), early.y());
  EXPECT_GT(high.x(), early.x());
  EXPECT_EQ(f.below_view_->scene(), &d().keyboard_.scene_);
  d().SetTimeVertical(false);
  QApplication::processEvents();
  const VisibleBounds after = Visible();
  // The same musical point stays in the centre; scroll bars that come and go with the turn
  // may move it by a fraction of a key.
  auto centre_time = [&](const VisibleBounds& b) { return plots().XToTime((b.left + b.right) / 2); };
  auto centre_key = [&](const VisibleBounds& b) {
    return plots().YToKey(d().key_extent_px_ - (b.low + b.high) / 2);
  };
  EXPECT_NEAR(centre_time(after), centre_time(before), 0.05);
  EXPECT_NEAR(centre_key(after), centre_key(before), 1.0);
  EXPECT_DOUBLE_EQ(d().time_zoom_, 0.5);
  EXPECT_DOUBLE_EQ(d().key_zoom_, 0.3);
}

TEST_F(ShownJob, CenterOnTimeNeverMovesTheKeyAxis) {
  d().SetHorizontalZoom(0.8);
  d().SetVerticalZoom(0.8);
  QScrollBar* keys = f.plots_view_->verticalScrollBar();
  keys->setValue(keys->maximum() / 3);
  const int key_position = keys->value();
  d().CenterOnTime(6.0);
  EXPECT_EQ(keys->value(), key_position);
  EXPECT_NEAR((Visible().left + Visible().right) / 2, plots().TimeToX(6.0), 2.0);
}

TEST_F(ShownJob, TilesHoldAtMost910FramesAndBinZeroAtTheBottom) {
  const std::pair<int, std::vector<int>> cases[] = {
      {910, {910}}, {911, {910, 1}}, {1820, {910, 910}}, {0, {}}};
  for (const auto& [frames, widths] : cases) {
    SCOPED_TRACE(frames);
    Spectrogram s = job->spectrogram;
    s.frame_count = frames;
    for (auto& row : s.data) row.assign(frames, 0.25f);
    if (frames > 0) s.data[0][0] = s.max_level;  // the strongest cell: bin 0, frame 0
    plots().BuildSpectrogramTiles(&s, &d().ColorMaps()[0]);
    EXPECT_TRUE(plots().spectrogram_shown_);
    ASSERT_EQ(plots().tile_pixmaps_.size(), widths.size());
    for (size_t i = 0; i < widths.size(); ++i) {
      EXPECT_EQ(plots().tile_pixmaps_[i].width(), widths[i]);
      EXPECT_EQ(plots().tile_pixmaps_[i].height(), s.bin_count);
    }
    if (frames > 0) {
      const QImage first = plots().tile_pixmaps_[0].toImage();
      EXPECT_EQ(first.pixel(0, s.bin_count - 1) & 0xffffffu, d().ColorMaps()[0].colors[255]);
      EXPECT_NE(first.pixel(0, 0) & 0xffffffu, d().ColorMaps()[0].colors[255]);
    }
  }
}

// A record that says it has bins but holds fewer rows (none at all here) draws those
// cells at level 0 and never reads a row that is not there.
TEST_F(ShownJob, ARecordShorterThanItsBinCountDrawsLevelZero) {
  Spectrogram s = job->spectrogram;
  s.frame_count = 20;
  for (const size_t rows : {size_t{0}, size_t{3}}) {
    SCOPED_TRACE(rows);
    s.data.assign(rows, std::vector<float>(20, s.max_level));
    s.data.shrink_to_fit();
    plots().BuildSpectrogramTiles(&s, &d().ColorMaps()[0]);
    ASSERT_EQ(plots().tile_pixmaps_.size(), 1u);
    const QImage tile = plots().tile_pixmaps_[0].toImage();
    const uint32_t zero = d().ColorMaps()[0].ColorOf(0.0f, s) & 0xffffffu;
    for (int y = 0; y < tile.height(); y += 50) {
      EXPECT_EQ(tile.pixel(10, y) & 0xffffffu, zero) << y;
    }
  }
}

// A view a few pixels below the top of the key axis cuts the beat heads hanging from it:
// it moves up to show them whole; a view further down stays put.
TEST_F(ShownJob, AViewJustBelowTheTopShowsTheBeatHeadsWhole) {
  d().SetVerticalZoom(0.6);
  d().SetHorizontalZoom(0.6);
  QScrollBar* keys = f.plots_view_->verticalScrollBar();
  auto top = [&] {
    return f.plots_view_->mapToScene(f.plots_view_->viewport()->rect()).boundingRect().top();
  };
  keys->setValue(keys->minimum());
  ASSERT_NEAR(top(), 0.0, 1.0);
  keys->setValue(keys->minimum() + 8);
  ASSERT_NEAR(top(), 8.0, 1.0);
  d().SyncSideViews();
  EXPECT_NEAR(top(), 0.0, 1.0);
  keys->setValue(keys->minimum() + 60);
  d().SyncSideViews();
  EXPECT_NEAR(top(), 60.0, 1.0);
}

TEST_F(ShownJob, TilesLieSideBySideAtTheirScale) {
  d().SetHorizontalZoom(0.3);
  ASSERT_EQ(plots().tile_items_.size(), 2u);
  const QRectF first = plots().tile_items_[0]->sceneBoundingRect();
  const QRectF second = plots().tile_items_[1]->sceneBoundingRect();
  EXPECT_NEAR(first.left(), 0.0, 1e-9);
  EXPECT_NEAR(second.left(), first.right(), 1e-6);
  EXPECT_NEAR(second.right(), plots().scene_width_, 1.0);
  EXPECT_NEAR(first.height(), plots().scene_height_, 1.0);
}

TEST_F(ShownJob, AnotherColourMapKeepsTheViewWhereItWas) {
  d().SetHorizontalZoom(0.7);
  d().CenterOnTime(5.0);
  const VisibleBounds before = Visible();
  d().SetSpectrogram(&job->spectrogram, &d().ColorMaps()[2]);
  const VisibleBounds after = Visible();
  EXPECT_DOUBLE_EQ(after.left, before.left);
  EXPECT_DOUBLE_EQ(after.low, before.low);
}

TEST(PlotCoordinatesEdgeTest, AFirstSpectrogramStartsTheViewJustBeforeTheSongStart) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  d.SetTimeVertical(false);
  auto job = MakeShownJob(10.0);
  d.SetJob(job);
  d.SetSpectrogram(&job->spectrogram, &d.ColorMaps()[0]);
  d.SetHorizontalZoom(0.8);
  d.CloseJob();
  d.SetJob(job);
  d.SetSpectrogram(&job->spectrogram, &d.ColorMaps()[0]);
  VisibleBounds b;
  d.VisibleSceneRect(b);
  // Half a measure number (25 px) and a gap of 4 px before the start, so that the number of
  // a measure opening at the start shows whole.
  EXPECT_NEAR(b.left, -29.0, 2.0);
}

TEST(PlotCoordinatesEdgeTest, ZeroLengthJobsAndEmptyViewportsDoNotDivideByZero) {
  EditorFixture f(QSize(300, 200));
  DisplayManager& d = *f.display_;
  f.plots_view_->setFixedSize(0, 0);
  QApplication::processEvents();
  auto job = MakeShownJob(0.0);
  d.SetJob(job);
  d.SetSpectrogram(&job->spectrogram, &d.ColorMaps()[0]);
  QApplication::processEvents();
  internal::PlotsManager& plots = d.plots_manager_;
  for (double v : {plots.TimeToX(1.0), plots.XToTime(10.0), plots.KeyToY(40.0), plots.YToKey(3.0),
                   d.ZoomFractionForPixels(2.0, false), d.ZoomFractionForPixels(2.0, true)}) {
    EXPECT_TRUE(std::isfinite(v)) << v;
  }
  EXPECT_GE(plots.YToKeyIndex(5.0), 0);
  d.SetHorizontalZoom(0.5);
  d.OnPlaybackPosition(0, 1, 1.0);
  d.CloseJob();
}

TEST(PlotCoordinatesEdgeTest, ASpectrogramWithoutAJobChangesNothing) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob(10.0);
  d.SetSpectrogram(&job->spectrogram, &d.ColorMaps()[0]);
  EXPECT_EQ(d.shown_spectrogram_, nullptr);
  EXPECT_EQ(d.frame_count_, 1);
  EXPECT_TRUE(d.plots_manager_.tile_pixmaps_.empty());
}

}  // namespace
