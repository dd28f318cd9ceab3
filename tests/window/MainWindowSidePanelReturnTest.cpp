// The note page is narrower than the measure page: after a visit to measure mode the side
// panel narrows again and the plots begin where they began before, at each window size and
// after a resize too.
#include <QLayout>

#include "MeasurePanelFixture.h"

namespace {

// Where the plots begin, in the window's coordinates.
int PlotsStart(MainWindow& w) {
  QApplication::processEvents();
  const QLayout* display = w.Form()->display_layout;
  return display->parentWidget()->mapTo(&w, display->geometry().topLeft()).x();
}

}  // namespace

TEST_F(MeasurePanel, BackInNoteModeThePlotsBeginWhereTheyBeganBefore) {
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  const Ui_MainWindow& f = *w.Form();
  // Opened in note mode, as the program opens a song.
  f.editor_tabs->setCurrentWidget(f.notes_tab);
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  Select(8);
  const int notes = PlotsStart(w);
  for (const QSize size : {QSize(1280, 800), QSize(1600, 1000)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    w.resize(size);
    f.editor_tabs->setCurrentWidget(f.notes_tab);
    EXPECT_EQ(PlotsStart(w), notes);
    f.editor_tabs->setCurrentWidget(f.measures_tab);
    const int measures = PlotsStart(w);
    EXPECT_GT(measures, notes) << "the measure page is the wider";
    f.editor_tabs->setCurrentWidget(f.notes_tab);
    EXPECT_EQ(PlotsStart(w), notes);
    EXPECT_TRUE(w.SecondToolbar()->isVisible());
    w.resize(size + QSize(40, 30));
    EXPECT_EQ(PlotsStart(w), notes) << "after a resize";
    w.resize(size);
    f.editor_tabs->setCurrentWidget(f.measures_tab);
    EXPECT_EQ(PlotsStart(w), measures) << "the measure page keeps its width";
  }
}
