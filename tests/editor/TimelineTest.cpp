// The time ruler: its step and label texts, where ticks and labels go, its sizes at a UI
// scale, turned labels for vertical time, the measure numbers and the ruler's mouse.
#include <QApplication>
#include <QFontMetricsF>
#include <QTextDocument>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QSignalSpy>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <tuple>
#include <vector>

#include "editor/display/TimelineScale.h"
#include "editor/items/BeatGraphicsItem.h"
#include "editor/items/BeatNumberGraphicsItem.h"
#include "editor/views/SideGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "tests/editor/EditorFixture.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakeShownJob;

TEST(TimelineScaleTest, StepsFromTheZoom) {
  const std::pair<double, double> rows[] = {{150, 1},    {200, 1},    {100, 2},     {40, 4},
                                            {10, 15},    {200.1, 0.5}, {450, 0.25}, {1000, 0.125},
                                            {0.001, 150000}};
  for (const auto& [px_per_second, step] : rows) {
    EXPECT_DOUBLE_EQ(TimelineStepSeconds(px_per_second, 200), step) << px_per_second;
  }
  // A step as wide as 400 px at scale 2.
  EXPECT_DOUBLE_EQ(TimelineStepSeconds(250, 400), 2.0);
  // A halved step stays wide enough for its labels half a step apart; whole seconds stay.
  const std::tuple<double, double, double> roomy[] = {
      {450, 56, 0.25}, {450, 60, 0.5}, {1000, 70, 0.25}, {1000, 200, 0.5}, {1000, 600, 1}, {100, 120, 2}};
  for (const auto& [px_per_second, label_px, step] : roomy) {
    EXPECT_DOUBLE_EQ(TimelineStepSeconds(px_per_second, 200, label_px), step) << px_per_second << " " << label_px;
  }
}

TEST(TimelineScaleTest, NoStepWithoutAPositiveFiniteScale) {
  // Each of these would never end a counting or halving search.
  for (double e : {0.0, -5.0, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(TimelineStepSeconds(e, 200), 0.0) << e;
  }
  // Scales so small that the step is beyond whole seconds still end the search.
  EXPECT_GT(TimelineStepSeconds(1e-300, 200), 1e300);
  EXPECT_EQ(TimelineStepSeconds(4e-323, 200), 0.0);
}

TEST(TimelineScaleTest, TimeTexts) {
  const std::pair<double, const char*> rows[] = {
      {3, "3.0"}, {3.5, "3.5"}, {3.25, "3.25"}, {3.125, "3.125"}, {0, "0.0"}, {12, "12.0"},
      {10.375, "10.375"}, {125.5, "125.5"}};
  for (const auto& [seconds, text] : rows) {
    EXPECT_EQ(TimelineTimeText(seconds), QString::fromLatin1(text)) << seconds;
  }
}

// A shown job of `seconds` starting at `start`, its ruler drawn again at `e` px/s.
class RulerTest : public ::testing::Test {
 protected:
  void Show(double start, double seconds, double e, bool horizontal = true) {
    job_ = MakeShownJob(seconds);
    job_->start_time = start;
    job_->stop_time = start + seconds;
    d_.SetTimeVertical(!horizontal);
    d_.SetJob(job_);
    d_.SetSpectrogram(&job_->spectrogram, &d_.ColorMaps()[0]);
    QApplication::processEvents();
    d_.DrawTimeline(d_.timeline_, static_cast<int>(seconds * e), 100, 200, horizontal, job_, e);
  }
  QStringList Labels() const {
    QStringList texts;
    for (QGraphicsTextItem* label : d_.timeline_.time_labels_) texts << label->toPlainText();
    return texts;
  }

  EditorFixture f_;
  DisplayManager& d_ = *f_.display_;
  std::shared_ptr<TranscriptionJob> job_;
};

TEST_F(RulerTest, LabelsAtStepsAndHalfSteps) {
  Show(0.0, 6.0, 100.0);
  EXPECT_EQ(Labels(), QStringList({"0.0", "1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0"}));
  Show(10.0, 1.0, 700.0);
  EXPECT_EQ(Labels().mid(0, 6),
            QStringList({"10.0", "10.125", "10.25", "10.375", "10.5", "10.625"}));
}

// At every zoom, near the start and deep into a long song (longer texts), each label's text
// ends before the next one begins: "150.875151.0" is never drawn.
TEST_F(RulerTest, LabelsNeverRunTogether) {
  for (double start : {0.0, 150.0}) {
    for (double e : {100.0, 300.0, 450.0, 700.0, 1000.0, 1600.0, 3000.0}) {
      SCOPED_TRACE(testing::Message() << "start " << start << " s at " << e << " px/s");
      Show(start, 3.0, e);
      std::vector<const QGraphicsTextItem*> labels(d_.timeline_.time_labels_.begin(),
                                                   d_.timeline_.time_labels_.end());
      ASSERT_GE(labels.size(), 4u);
      std::sort(labels.begin(), labels.end(),
                [](const QGraphicsTextItem* a, const QGraphicsTextItem* b) { return a->pos().x() < b->pos().x(); });
      for (size_t i = 1; i < labels.size(); ++i) {
        const QGraphicsTextItem* left = labels[i - 1];
        const double margin = left->document()->documentMargin();
        const double text_end =
            left->pos().x() + margin + QFontMetricsF(left->font()).horizontalAdvance(left->toPlainText());
        EXPECT_GE(labels[i]->pos().x() + margin - text_end, 2.0)
            << left->toPlainText().toStdString() << " runs into " << labels[i]->toPlainText().toStdString();
      }
    }
  }
}

TEST_F(RulerTest, TheFirstTickIsTheWholeSecondAtOrBeforeTheStart) {
  Show(12.7, 5.0, 200.0);
  const TimelineSide& t = d_.timeline_;
  ASSERT_FALSE(t.tick_lines_.empty());
  EXPECT_NEAR(t.tick_lines_.front()->line().x1(), -0.7 * 200, 1e-9);
  EXPECT_EQ(t.time_labels_.front()->toPlainText(), QStringLiteral("12.0"));
  EXPECT_NEAR(t.time_labels_.front()->pos().x(), -0.7 * 200, 1e-9);
  // Later labels begin 14 px left of their ticks: the half step at 12.5 s, then 13 s.
  EXPECT_NEAR(t.time_labels_[1]->pos().x(), -0.2 * 200 - 14, 1e-9);
  EXPECT_NEAR(t.time_labels_[2]->pos().x(), 0.3 * 200 - 14, 1e-9);
  EXPECT_DOUBLE_EQ(t.time_labels_.front()->pos().y(), 4 + 15);

  Show(3.0, 2.0, 200.0);
  EXPECT_NEAR(d_.timeline_.tick_lines_.front()->line().x1(), 0.0, 1e-9);
  Show(2.99999999995, 2.0, 200.0);
  EXPECT_NEAR(d_.timeline_.tick_lines_.front()->line().x1(), 0.00000000005 * 200, 1e-9);
  EXPECT_EQ(d_.timeline_.time_labels_.front()->toPlainText(), QStringLiteral("3.0"));
}

TEST_F(RulerTest, AStepOnTheStopTimeIsDrawnWithItsFineTicks) {
  Show(0.0, 4.0, 100.0);  // steps of 2 s at 0, 2 and 4
  const TimelineSide& t = d_.timeline_;
  ASSERT_EQ(t.tick_lines_.size(), 30u);
  EXPECT_DOUBLE_EQ(t.tick_lines_[20]->line().x1(), 400.0);
  EXPECT_DOUBLE_EQ(t.tick_lines_.back()->line().x1(), (4.0 + 1.8) * 100);
  // Step ticks thick, fine ticks thin and half as long, the half-step tick almost full.
  EXPECT_EQ(t.tick_lines_[0]->pen().width(), 2);
  EXPECT_EQ(t.tick_lines_[0]->line().y2(), 15);
  EXPECT_EQ(t.tick_lines_[1]->pen().width(), 1);
  EXPECT_EQ(t.tick_lines_[1]->line().y2(), 7);
  EXPECT_EQ(t.tick_lines_[5]->line().y2(), 14);
  ASSERT_EQ(t.ruler_background_.size(), 1u);
  EXPECT_EQ(t.ruler_background_.front()->rect(), QRectF(-100, 0, 400 + 100 + 200, 55));
  EXPECT_EQ(t.ruler_background_.front()->brush().color(), QColor("#AAAAAA"));
  EXPECT_EQ(t.scene_.sceneRect(), QRectF(-100, 0, 700, 55));
}

TEST_F(RulerTest, SizesAtUiScaleTwo) {
  d_.SetUiScale(2.0);
  Show(0.0, 4.0, 250.0);
  const TimelineSide& t = d_.timeline_;
  EXPECT_EQ(t.ruler_background_.front()->rect().height(), 110);
  EXPECT_EQ(t.tick_lines_[0]->line().y2(), 30);
  EXPECT_EQ(t.tick_lines_[1]->line().y2(), 15);
  EXPECT_EQ(t.tick_lines_[5]->line().y2(), 28);
  // 2 s steps: 250 px/s is below three quarters of the 400 px target.
  EXPECT_EQ(Labels().mid(0, 3), QStringList({"0.0", "1.0", "2.0"}));
}

TEST_F(RulerTest, WithoutAScaleOnlyTheBandIsDrawn) {
  Show(0.0, 4.0, 100.0);
  for (double e : {0.0, -1.0}) {
    d_.DrawTimeline(d_.timeline_, 400, 100, 100, true, job_, e);
    EXPECT_EQ(d_.timeline_.ruler_background_.size(), 1u);
    EXPECT_TRUE(d_.timeline_.tick_lines_.empty());
    EXPECT_TRUE(d_.timeline_.time_labels_.empty());
  }
}

TEST_F(RulerTest, ADisabledRulerDrawsNothing) {
  Show(0.0, 4.0, 100.0);
  d_.CloseJob();
  d_.DrawTimeline(d_.timeline_, 999, 1, 2, true, job_, 50.0);
  EXPECT_TRUE(d_.timeline_.scene_.items().isEmpty());
  EXPECT_NE(d_.timeline_.length_px_, 999);
}

TEST_F(RulerTest, MeasureNumbersFollowTheBeatsLayer) {
  Show(0.0, 4.0, 100.0);  // two 4/4 measures and the closing downbeat
  const auto& numbers = d_.timeline_.measure_numbers_;
  ASSERT_EQ(numbers.size(), 3u);
  for (size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(numbers[i]->style_.measure_number, static_cast<int>(i) + 1);
    EXPECT_DOUBLE_EQ(numbers[i]->pos().x(), 2.0 * i * 100);
    EXPECT_EQ(numbers[i]->pos().y(), 0.0);
    EXPECT_FALSE(numbers[i]->isVisible());
  }
  // Drawn last, over the ticks and labels.
  EXPECT_EQ(d_.timeline_.scene_.items(Qt::AscendingOrder).last(), numbers.back());
  d_.SetLayerVisible(PlotLayer::Beats, true);
  EXPECT_EQ(numbers.size(), 3u);
  for (auto* number : numbers) EXPECT_TRUE(number->isVisible());

  job_->measure_display_offset = 10;
  d_.RedrawBeats();
  EXPECT_EQ(d_.timeline_.measure_numbers_.front()->style_.measure_number, 11);
  EXPECT_TRUE(d_.timeline_.measure_numbers_.front()->isVisible());
  EXPECT_EQ(d_.plots_manager_.beat_items_.front()->style_.measure_number, 11);
}

// On a five-minute song at the closest zoom the ruler holds only the steps around what its
// view shows, and follows the view when it moves on: every step the view shows has its tick,
// and none lies more than two view widths away.
TEST_F(RulerTest, ALongSongHoldsTicksOnlyAroundTheView) {
  job_ = MakeShownJob(300.0);
  d_.SetTimeVertical(false);
  d_.SetJob(job_);
  d_.SetSpectrogram(&job_->spectrogram, &d_.ColorMaps()[0]);
  d_.SetHorizontalZoom(1.0);
  const TimelineSide& t = d_.timeline_;
  for (double at : {150.0, 250.0, 3.0, 297.0}) {
    SCOPED_TRACE(at);
    d_.CenterOnTime(at);
    QApplication::processEvents();
    const QRectF shown =
        f_.below_view_->mapToScene(f_.below_view_->viewport()->rect()).boundingRect();
    ASSERT_GT(shown.width(), 100.0);
    const double step_px = t.step_seconds_ * t.px_per_second_;
    std::vector<double> steps;
    for (const QGraphicsLineItem* tick : t.tick_lines_) {
      if (tick->pen().width() == 2) steps.push_back(tick->line().x1());
    }
    ASSERT_FALSE(steps.empty());
    for (double x : steps) {
      EXPECT_GE(x, shown.left() - 2 * shown.width() - step_px);
      EXPECT_LE(x, shown.right() + 2 * shown.width() + step_px);
    }
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i] - steps[i - 1], step_px, 1e-6);
    EXPECT_LE(steps.front(), std::max(shown.left(), 0.0) + step_px);
    EXPECT_GE(steps.back(), std::min(shown.right(), t.length_px_ * 1.0) - step_px);
    // Each step keeps its two labels, the one at the song's start included.
    EXPECT_EQ(t.time_labels_.size(), 2 * steps.size());
  }
}

TEST_F(RulerTest, VerticalTimeTurnsEveryLabelAboutItsCentre) {
  Show(0.0, 4.0, 100.0, false);
  const TimelineSide& t = d_.timeline_;
  ASSERT_GE(t.time_labels_.size(), 3u);
  for (size_t i = 0; i < t.time_labels_.size(); ++i) {
    const QGraphicsTextItem* label = t.time_labels_[i];
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(label->rotation(), 270.0);
    EXPECT_EQ(label->transformOriginPoint(), label->boundingRect().center());
    // Mirrored, then shifted along the text: -21 px for the first label, -28 for the others.
    EXPECT_DOUBLE_EQ(label->transform().m11(), -1.0);
    EXPECT_DOUBLE_EQ(label->transform().map(QPointF(0, 0)).x(), i == 0 ? 21.0 : 28.0);
  }
  EXPECT_TRUE(t.measure_numbers_.front()->style_.vertical);
}

TEST_F(RulerTest, PressAndDragAlongTheRuler) {
  Show(0.0, 4.0, 100.0);
  QSignalSpy coords(&d_, &DisplayManager::DisplayCoords);
  d_.OnTimelineMouseDown(100, 10, Qt::RightButton, Qt::NoModifier);
  EXPECT_EQ(d_.press_x_, 100);
  EXPECT_EQ(d_.press_y_, 0);
  EXPECT_EQ(d_.pressed_button_, Qt::RightButton);
  d_.OnTimelineMouseMove(109, 10);
  EXPECT_FALSE(d_.drag_started_);
  d_.OnTimelineMouseMove(110, 10);
  EXPECT_TRUE(d_.drag_started_);
  ASSERT_EQ(coords.count(), 2);
  EXPECT_TRUE(coords.last().at(3).toBool());  // time only
  EXPECT_DOUBLE_EQ(coords.last().at(1).toDouble(), d_.plots_manager_.XToTime(110));
  d_.OnTimelineMouseUp(110, 10, Qt::RightButton);
  EXPECT_EQ(d_.press_x_, -1);
  EXPECT_EQ(d_.pressed_button_, Qt::NoButton);
}

}  // namespace
