// The time ruler as the window draws it: a song's first view shows the ruler's first measure
// number and time label whole, with time across and down alike.
#include <QAction>
#include <QApplication>
#include <QGraphicsTextItem>
#include <QTest>

#include "EditableJobFixture.h"
#include "common/TimeScale.h"
#include "editor/display/DisplayManager.h"
#include "editor/items/BeatNumberGraphicsItem.h"
#include "editor/views/SideGraphicsView.h"
#include "window/forms/MainForm.h"

namespace {

class Ruler : public EditableJobFixture {};

}  // namespace

TEST_F(Ruler, ASongsFirstViewShowsTheFirstMeasureNumberAndLabelWhole) {
  for (const bool time_vertical : {false, true}) {
    SCOPED_TRACE(time_vertical ? "time down" : "time across");
    MainWindow& w = MakeTextedWindow();
    w.Form()->action_time_vertical_checkbox->setChecked(time_vertical);
    auto job = ShowJob(w, {{40, 1.0, 0.9f}});  // the first picture: the song's first view
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testtime::Ms(5000)));
    QApplication::processEvents();
    DisplayManager& d = *w.Display();
    SideGraphicsView* ruler = time_vertical ? d.beside_view_ : d.below_view_;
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
    window_.reset();
  }
}
