// The time ruler as the window draws it: a song's first view shows the ruler's first measure
// number and time label whole, with time across and down alike.
#include <QAction>
#include <QApplication>
#include <QGraphicsTextItem>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <string>

#include "EditableJobFixture.h"
#include "common/TimeScale.h"
#include "editor/display/DisplayManager.h"
#include "editor/items/BeatNumberGraphicsItem.h"
#include "editor/views/SideGraphicsView.h"
#include "window/forms/MainForm.h"

namespace {

class Ruler : public EditableJobFixture {
 protected:
  // Where the ruler draws its first measure number and its first time label, in its viewport.
  static void ExpectFirstNumberAndLabelWhole(MainWindow& w) {
    DisplayManager& d = *w.Display();
    SideGraphicsView* ruler = d.IsTimeVertical() ? d.beside_view_ : d.below_view_;
    const QRect shown = ruler->viewport()->rect();
    ASSERT_FALSE(d.timeline_.measure_numbers_.empty());
    ASSERT_FALSE(d.timeline_.time_labels_.empty());
    struct Drawn {
      const char* name;
      const QGraphicsItem* item;
    };
    for (const Drawn& drawn : {Drawn{"measure 1", d.timeline_.measure_numbers_.front()},
                               Drawn{"label 0.0", d.timeline_.time_labels_.front()}}) {
      const QRect at = ruler->mapFromScene(drawn.item->sceneBoundingRect()).boundingRect();
      EXPECT_TRUE(shown.contains(at)) << drawn.name << " at " << at.left() << ".." << at.right() << ", "
                                      << at.top() << ".." << at.bottom() << " in " << shown.width() << "x"
                                      << shown.height();
    }
  }

  // Events posted by the relayouts (resizes, scroll bars) handled.
  static void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
};

}  // namespace

TEST_F(Ruler, ASongsFirstViewShowsTheFirstMeasureNumberAndLabelWhole) {
  for (const bool time_vertical : {false, true}) {
    SCOPED_TRACE(time_vertical ? "time down" : "time across");
    MainWindow& w = MakeTextedWindow();
    w.Form()->action_time_vertical_checkbox->setChecked(time_vertical);
    auto job = ShowJob(w, {{40, 1.0, 0.9f}});  // the first picture: the song's first view
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testtime::Ms(5000)));
    QApplication::processEvents();
    ExpectFirstNumberAndLabelWhole(w);
    window_.reset();
  }
}

// The window grows while the first picture shows, then the finer picture takes its place (as
// when processing ends) and sets the time zoom again: the view still begins with the song.
TEST_F(Ruler, TheFirstMeasureNumberStaysWholeWhenTheFinerPictureFollowsARelayout) {
  for (const bool time_vertical : {false, true}) {
    SCOPED_TRACE(time_vertical ? "time down" : "time across");
    MainWindow& w = MakeTextedWindow();
    w.Form()->action_time_vertical_checkbox->setChecked(time_vertical);
    auto job = ShowJob(w, {{40, 1.0, 0.9f}});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testtime::Ms(5000)));
    w.resize(1680, 1050);
    Settle();
    w.SpectrogramReady(true, true, &job->spectrogram, job);
    Settle();
    ExpectFirstNumberAndLabelWhole(w);
    window_.reset();
  }
}

// Notes far below and above the first view: the keys are zoomed out and the view moved across
// them, beside the plots' scroll bar, at the song's start at the first zoom and at the largest.
TEST_F(Ruler, TheFirstMeasureNumberStaysWholeWhenTheNotesKeysAreBroughtIntoView) {
  for (const bool largest_zoom : {false, true}) {
    for (const bool time_vertical : {false, true}) {
      SCOPED_TRACE(std::string(largest_zoom ? "largest zoom, " : "first zoom, ") +
                   (time_vertical ? "time down" : "time across"));
      MainWindow& w = MakeTextedWindow();
      w.Form()->action_time_vertical_checkbox->setChecked(time_vertical);
      auto job = ShowJob(w, {});
      ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testtime::Ms(5000)));
      DisplayManager& d = *w.Display();
      if (largest_zoom) {
        for (QSlider* zoom : {w.Form()->horizontal_zoom_slider, w.Form()->vertical_zoom_slider}) {
          zoom->setValue(zoom->maximum());
        }
        Settle();
        d.ShowSongStart();
        Settle();
      }
      ExpectFirstNumberAndLabelWhole(w);
      job->note_data.SetNotes({}, MakeNotes({{3, 1.0, 0.9f}, {84, 2.0, 0.9f}}));
      w.NotesReady(job);
      Settle();
      const QScrollBar* keys_bar =
          time_vertical ? d.plots_view_->horizontalScrollBar() : d.plots_view_->verticalScrollBar();
      EXPECT_TRUE(keys_bar->isVisible());
      ExpectFirstNumberAndLabelWhole(w);
      window_.reset();
    }
  }
}
