// The keyboard beside the plots: its keys' outlines and names, its alignment with the note
// rows, the nearest key to a click, the 900 ms highlight of a played key, and its drags.
#include <QApplication>
#include <QGraphicsTextItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "editor/views/PlotsGraphicsView.h"
#include "editor/views/SideGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "tests/editor/EditorFixture.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakeShownJob;

void Show(DisplayManager& d, const std::shared_ptr<TranscriptionJob>& job, bool time_vertical) {
  d.SetTimeVertical(time_vertical);
  d.SetJob(job);
  d.SetSpectrogram(&job->spectrogram, &d.ColorMaps()[0]);
  QApplication::processEvents();
}

std::vector<bool> Lit(const KeyboardSide& keyboard) {
  std::vector<bool> lit;
  for (const QGraphicsPolygonItem* item : keyboard.key_highlight_items_) lit.push_back(item->isVisible());
  return lit;
}

std::vector<bool> Only(int key) {
  std::vector<bool> lit(88, false);
  if (key >= 0 && key < 88) lit[key] = true;
  return lit;
}

TEST(KeyboardTest, KeysTakeTheirOutlinesAndTheCKeysTheirNames) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  KeyboardSide& k = d.keyboard_;
  // Key pitch 10: the A0 centre at 0, C8 at 870 along a keyboard 870 px long.
  k.a0_centre_ = 0.0;
  k.c8_centre_ = 1.0;
  d.DrawKeyboard(k, 870, true);
  ASSERT_EQ(k.key_items_.size(), 88u);
  ASSERT_EQ(k.key_highlight_items_.size(), 88u);
  EXPECT_DOUBLE_EQ(k.key_pitch_px_, 10.0);
  auto width_at = [&](int key, double v) {
    const QPolygonF shape = k.key_items_[key]->polygon();
    double low = 1e9, high = -1e9;
    // The outline's extent along the key axis at its back (v 0) or front (v 80) edge.
    for (const QPointF& p : shape) {
      if (p.y() != v) continue;
      low = std::min(low, p.x());
      high = std::max(high, p.x());
    }
    return high - low;
  };
  // Black keys 10 px wide and 56 px long; at the front A, D, G are 20 px wide, B, C, E, F 15.
  EXPECT_EQ(k.key_items_[40]->polygon().boundingRect(), QRectF(-5, 0, 10, 56));
  EXPECT_EQ(k.key_items_[40]->brush().color(), QColor(Qt::black));
  for (int key : {12, 17, 22}) EXPECT_DOUBLE_EQ(width_at(key, 80), 20.0) << key;
  for (int key : {14, 15, 19, 20}) EXPECT_DOUBLE_EQ(width_at(key, 80), 15.0) << key;
  EXPECT_DOUBLE_EQ(width_at(15, 0), 10.0);
  EXPECT_EQ(k.key_items_[15]->brush().color(), QColor("#EEEEEE"));
  // The end keys reach ten pitches into the margin although they are an A and a C.
  EXPECT_DOUBLE_EQ(k.key_items_[0]->polygon().boundingRect().left(), -100.0);
  EXPECT_DOUBLE_EQ(k.key_items_[87]->polygon().boundingRect().right(), 100.0);
  EXPECT_EQ(k.key_items_[39]->pos(), QPointF(390, 0));
  EXPECT_EQ(k.key_highlight_items_[39]->brush().color(), QColor("#8ac0df"));
  EXPECT_EQ(Lit(k), Only(-1));
  EXPECT_EQ(k.scene_.sceneRect(), QRectF(-100, 0, 1070, 80));

  ASSERT_EQ(k.key_labels_.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(k.key_labels_[i]->toPlainText(), QStringLiteral("C%1").arg(i + 1));
  }
  // Unturned (time vertical): centred on the C key's front part, bottom on the front edge.
  const QGraphicsTextItem* c4 = k.key_labels_[3];
  const QRectF r = c4->boundingRect();
  EXPECT_EQ(c4->pos(), QPointF(390 + 2.5 - r.width() / 2, 80 - r.height()));
  d.DrawKeyboard(k, 870, false);
  EXPECT_EQ(k.key_labels_[3]->rotation(), 90.0);
  EXPECT_EQ(k.key_labels_[3]->pos(), QPointF(390 + 2.5 + r.height() / 2, 80 - r.width()));
}

// The syllable and the octave, as letter names show the letter and the octave.
TEST(KeyboardTest, SolfegeKeysShowTheirNameAndOctave) {
  Preferences preferences;
  preferences.do_re_mi = true;
  NoteNames names(&preferences);
  EditorFixture f;
  f.display_ = std::make_unique<DisplayManager>(f.plots_view_, f.below_view_, f.beside_view_,
                                                f.spacer_, &f.strings_, &names);
  const std::vector<QGraphicsTextItem*>& labels = f.display_->keyboard_.key_labels_;
  ASSERT_EQ(labels.size(), 7u);
  EXPECT_EQ(labels[0]->toPlainText(), QStringLiteral("DO1"));
  EXPECT_EQ(labels[6]->toPlainText(), QStringLiteral("DO7"));
  // Turned (time across): the whole name stands within the keyboard's depth.
  f.display_->DrawKeyboard(f.display_->keyboard_, 870, false);
  for (const QGraphicsTextItem* label : labels) {
    EXPECT_GE(label->pos().y(), 0.0) << label->toPlainText().toStdString();
  }
}

TEST(KeyboardTest, KeysStayLevelWithTheirNoteRowsAtEveryZoomScaleAndOrientation) {
  EditorFixture f(QSize(900, 700));
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob();
  for (bool vertical : {false, true}) {
    Show(d, job, vertical);
    for (double scale : {1.0, 1.5}) {
      d.SetUiScale(scale);
      for (double zoom : {0.0, 0.4, 1.0}) {
        (vertical ? d.SetHorizontalZoom(zoom) : d.SetVerticalZoom(zoom));
        d.CenterOnTime(5.0);
        d.SyncSideViews();
        QApplication::processEvents();
        const KeyboardSide& k = d.keyboard_;
        SideGraphicsView* keys = vertical ? f.below_view_ : f.beside_view_;
        for (int key : {0, 21, 44, 60, 87}) {
          SCOPED_TRACE(testing::Message() << "vertical " << vertical << ", scale " << scale
                                          << ", zoom " << zoom << ", key " << key);
          const QPointF key_centre(k.a0_centre_px_ + key * k.key_pitch_px_, k.depth_px_ / 2.0);
          const QPoint on_keys =
              keys->viewport()->mapTo(&f.window_, keys->mapFromScene(key_centre));
          const QPointF row(d.plots_manager_.TimeToX(5.0), d.plots_manager_.KeyToY(key));
          const QPoint on_plots = f.plots_view_->viewport()->mapTo(
              &f.window_, f.plots_view_->mapFromScene(row));
          // Along the key axis the key and its row meet; across it they lie side by side.
          if (vertical) {
            EXPECT_NEAR(on_keys.x(), on_plots.x(), 1);
          } else {
            EXPECT_NEAR(on_keys.y(), on_plots.y(), 1);
          }
        }
      }
    }
  }
}

TEST(KeyboardTest, AClickFindsTheNearestKeyWhiteOnlyInFront) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  KeyboardSide& k = d.keyboard_;
  k.a0_centre_ = 0.0;
  k.c8_centre_ = 1.0;
  d.DrawKeyboard(k, 870, false);
  // Key 39 is C4 at x 390, key 40 the C sharp at 400.
  const struct {
    double x, y;
    int key;
  } cases[] = {
      {391, 60, 39}, {399, 60, 39}, {404, 60, 41},  // in front: C or D, never C sharp
      {391, 50, 39}, {396, 50, 40}, {399, 50, 40},  // behind: the nearer centre
      {395, 50, 39},                                 // half way: the lower key
      {-50, 70, 0},  {5000, 70, 87},                 // beyond the ends
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d.KeyboardKeyAt(c.x, c.y), c.key) << c.x << ", " << c.y;
  }
}

TEST(KeyboardTest, TheNewestPlayedKeyStaysLitForNineHundredMilliseconds) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  QSignalSpy played(&d, &DisplayManager::PlayNoteSignal);
  d.PlayKey(30);
  EXPECT_EQ(Lit(d.keyboard_), Only(30));
  QTest::qWait(300);
  d.PlayKey(50);
  EXPECT_EQ(Lit(d.keyboard_), Only(50)) << "the first goes dark at once";
  QTest::qWait(750);  // the first key's time has run out
  EXPECT_EQ(Lit(d.keyboard_), Only(50));
  QTest::qWait(300);
  EXPECT_EQ(Lit(d.keyboard_), Only(-1));
  // Outside the keys: everything dark, the signal carries the index.
  d.PlayKey(20);
  d.PlayKey(88);
  EXPECT_EQ(Lit(d.keyboard_), Only(-1));
  ASSERT_EQ(played.size(), 4);
  EXPECT_EQ(played[3][0].toInt(), 88);
  const uint64_t serial = d.keyboard_.highlight_serial_;
  // Without key geometry the key sounds but nothing lights.
  d.keyboard_.has_geometry_ = false;
  d.PlayKey(40);
  EXPECT_EQ(d.keyboard_.highlight_serial_, serial);
  EXPECT_EQ(played.size(), 5);
}

TEST(KeyboardTest, ClicksPlayAndDragsSelectTheKeysNotesOverTheWholeSong) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob();
  editor_test::AddNotes(*job, {{40, 1.0}, {44, 9.0}, {50, 5.0}, {38, 2.0}});
  Show(d, job, false);
  KeyboardSide& k = d.keyboard_;
  QSignalSpy played(&d, &DisplayManager::PlayNoteSignal);
  auto x_of = [&](double key) { return k.a0_centre_px_ + key * k.key_pitch_px_; };
  const double tolerance = d.drag_threshold_px_;

  // Nine pixels along the keys and back: a click, the key plays, the selection stays empty.
  d.OnKeyboardMouseDown(x_of(39), 70, Qt::RightButton, Qt::NoModifier);
  d.OnKeyboardMouseMove(x_of(39) + tolerance - 1, 70);
  d.OnKeyboardMouseUp(x_of(39), 70, Qt::RightButton);
  ASSERT_EQ(played.size(), 1);
  EXPECT_EQ(played[0][0].toInt(), 39);
  EXPECT_TRUE(d.SelectedNotes().empty());
  EXPECT_FALSE(d.HasSelectionBox());

  // A drag from key 39.6 to 45.4 selects keys 40 and 44 at every time, plays nothing.
  d.OnKeyboardMouseDown(x_of(39.6), 70, Qt::RightButton, Qt::NoModifier);
  d.OnKeyboardMouseMove(x_of(45.4), 70);
  d.OnKeyboardMouseUp(x_of(45.4), 70, Qt::RightButton);
  EXPECT_EQ(played.size(), 1);
  ASSERT_EQ(d.SelectedNotes().size(), 2u);
  EXPECT_EQ(d.SelectedNotes()[0]->key, 40);
  EXPECT_EQ(d.SelectedNotes()[1]->key, 44);
  EXPECT_EQ(d.press_x_, -1);

  // With Ctrl a second box adds key 50.
  ASSERT_LT(k.key_pitch_px_ * 4, 2 * tolerance + 20);
  d.OnKeyboardMouseDown(x_of(49.5), 70, Qt::RightButton, Qt::ControlModifier);
  d.OnKeyboardMouseMove(x_of(49.5) + 2 * tolerance, 70);
  d.OnKeyboardMouseUp(x_of(49.5) + 2 * tolerance, 70, Qt::RightButton);
  EXPECT_EQ(d.SelectedNotes().size(), 3u);
  EXPECT_EQ(d.SelectionAreas().areas.size(), 2u);
}

}  // namespace
