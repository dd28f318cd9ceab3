// The UI scale turned into icon, button and label sizes, the window's own style sheet and the
// side panel's spacing and width.
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>

#include "WindowFixture.h"
#include "window/forms/MainForm.h"

namespace {

struct ScaleCase {
  double scale;
  int icon;
  QSize play;
  int small;
  int check, slider, groove, reach, radius;
  int spacing;
};

}  // namespace

TEST_F(WindowFixture, UiScaleSizesFollowTheRoundedIconSide) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  // 1.5: the play size and the small side derive from the rounded 38, the handle's reach
  // from the rounded 21.
  const ScaleCase cases[] = {{1.0, 25, {25, 36}, 19, 9, 14, 3, 7, 6, 2},
                             {1.5, 38, {38, 55}, 29, 14, 21, 5, 10, 9, 3},
                             {0.5, 13, {13, 19}, 10, 5, 7, 2, 3, 3, 1},
                             {5.0, 125, {125, 181}, 94, 45, 70, 15, 35, 30, 10}};
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.scale);
    for (int twice = 0; twice < 2; ++twice) {
      w.SetUiScale(c.scale);
      const QSize icon(c.icon, c.icon);
      EXPECT_EQ(w.IconSize(), icon);
      EXPECT_EQ(f.main_toolbar->iconSize(), icon);
      EXPECT_EQ(w.SecondToolbar()->iconSize(), icon);
      EXPECT_EQ(f.play_audio_button->iconSize(), c.play);
      EXPECT_EQ(f.stop_button->iconSize(), c.play);
      EXPECT_EQ(f.lock_button->iconSize(), icon);
      EXPECT_EQ(f.spectrogram_checkbox->iconSize(), icon);
      EXPECT_EQ(f.editor_tabs->iconSize(), icon);
      EXPECT_EQ(f.audio_volume_label->size(), icon);
      EXPECT_EQ(f.done_tapping_button->iconSize(), QSize(c.small, c.small));
      EXPECT_EQ(f.tempo_quarter_label->size(), QSize(c.small, c.small));
      const QString sheet = w.styleSheet();
      EXPECT_TRUE(sheet.contains(QString("  width: %1px;\n  height: %1px;").arg(c.check)));
      EXPECT_TRUE(sheet.contains(QString("QSlider:horizontal {\n  height: %1px;").arg(c.slider)));
      EXPECT_TRUE(sheet.contains(QString("groove:horizontal {\n  height: %1px;").arg(c.groove)));
      EXPECT_TRUE(sheet.contains(QString("  width: %1px;\n  margin: -%2px 0;\n  border-radius: %3px;")
                                     .arg(c.slider)
                                     .arg(c.reach)
                                     .arg(c.radius)));
      EXPECT_EQ(f.side_panel->layout()->spacing(), c.spacing);
    }
  }
}

// The preferences preview a larger interface size, then Cancel sends the old one back: the
// side panel is as wide again as that size gives, and every control of the page has its room.
TEST_F(WindowFixture, ACancelledSizePreviewLeavesTheSidePanelWidth) {
  MainWindow& w = MakeWindow();
  w.SetLanguage("English");
  const Ui_MainWindow& f = *w.Form();
  w.resize(1400, 900);
  w.show();
  auto shown_width = [&] {
    QCoreApplication::processEvents();
    return f.side_panel_scroll_area->width();
  };
  const int before = shown_width();
  w.SetUiScale(2.5);
  EXPECT_GT(shown_width(), before);
  EXPECT_GE(f.notes_tab->width(), f.notes_tab->minimumSizeHint().width());
  w.SetUiScale(1.0);
  EXPECT_EQ(shown_width(), before);
  EXPECT_GE(f.notes_tab->width(), f.notes_tab->minimumSizeHint().width());
}
