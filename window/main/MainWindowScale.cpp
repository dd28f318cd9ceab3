// The UI scale, the side panel's width and which parts of the window show.
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <algorithm>

#include "app/manager/JobManager.h"
#include "editor/display/DisplayManager.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

namespace {

// Scaled sizes are the integer part of x + 0.5; every operand is positive.
int Round(double x) { return static_cast<int>(x + 0.5); }

const char kScaledStyleTemplate[] =
    "\n"
    "QCheckBox::indicator {\n"
    "  width: %1px;\n"
    "  height: %1px;\n"
    "}\n"
    "QSlider:horizontal {\n"
    "  height: %2px;\n"
    "}\n"
    "QSlider::groove:horizontal {\n"
    "  height: %3px;\n"
    "  background: #2A82DA;\n"
    "}\n"
    "QSlider::add-page:horizontal {\n"
    "  background: #252525;\n"
    "}\n"
    "QSlider::handle {\n"
    "  background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1,\n"
    "      stop: 0 rgb(142, 142, 142),\n"
    "      stop: 0.3 rgb(100, 100, 100),\n"
    "      stop: 1 rgb(88, 88, 88));\n"
    "  border: 1px solid #000;\n"
    "  width: %2px;\n"
    "  margin: -%4px 0;\n"
    "  border-radius: %5px;\n"
    "}\n";

// Shows every widget of a layout, nested layouts included, child widgets' insides not.
void ShowWidgetsOf(QLayout* layout) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (QWidget* widget = item->widget()) {
      widget->show();
    } else if (QLayout* inner = item->layout()) {
      ShowWidgetsOf(inner);
    }
  }
}

// The side panel's scroll area is its contents' width plus its frame and the room of its
// vertical scroll bar: without them the bar (shown once the window is shorter than the
// panel) covers the right edge of every control.
int SidePanelAreaWidth(const Ui_MainWindow& f) {
  const QScrollArea* area = f.side_panel_scroll_area;
  return f.scrollAreaWidgetContents_2->minimumSizeHint().width() + 2 * area->frameWidth() +
         area->verticalScrollBar()->sizeHint().width();
}

}  // namespace

void MainWindow::SetUiScale(double scale) {
  ui_scale_ = scale;
  ApplyUiScale();
}

void MainWindow::ApplyUiScale() {
  Ui_MainWindow& f = *ui_;
  const double s = ui_scale_;
  const int a = Round(25 * s);
  const QSize play_size(a, Round(a * 434.0 / 300.0));
  const int d = Round(0.75 * a);
  const QSize small_size(d, d);
  const int check = Round(9 * s);
  const int slider = Round(14 * s);
  const int groove = Round(3 * s);
  const int reach = slider / 2;
  const int radius = Round(6 * s);
  icon_size_ = QSize(a, a);

  f.main_toolbar->setIconSize(icon_size_);
  if (toolbar2_) toolbar2_->setIconSize(icon_size_);
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           f.play_audio_button, f.play_notes_button, f.play_notes_and_audio_button, f.pause_button, f.stop_button}) {
    button->setIconSize(play_size);
  }
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           f.loop_checkbox, f.playback_line_checkbox, f.show_notes_checkbox, f.candidate_notes_checkbox,
           f.measure_lines_checkbox, f.note_lines_checkbox, f.mouse_harmonic_lines_checkbox, f.spectrogram_checkbox,
           f.toggle_triplets_button, f.lock_button, f.unlock_button, f.note_edit_menu_button, f.contribute_button}) {
    button->setIconSize(icon_size_);
  }
  for (QLabel* label : {f.playback_speed_label, f.audio_volume_label, f.note_volume_label, f.vertical_zoom_label,
                        f.horizontal_zoom_label, f.note_opacity_icon, f.spectrogram_opacity_icon,
                        f.selection_image_label}) {
    label->setFixedSize(icon_size_);
  }
  f.editor_tabs->setIconSize(icon_size_);
  f.done_tapping_button->setIconSize(small_size);
  f.cancel_tapping_button->setIconSize(small_size);
  f.tempo_quarter_label->setFixedSize(small_size);
  if (upload_label_) upload_label_->setPixmap(upload_pixmap_.scaled(icon_size_, Qt::KeepAspectRatio, Qt::FastTransformation));

  if (display_manager_) display_manager_->SetUiScale(s);
  setStyleSheet(QString::fromLatin1(kScaledStyleTemplate)
                    .arg(check)
                    .arg(slider)
                    .arg(groove)
                    .arg(reach)
                    .arg(radius));
  f.side_panel->setStyleSheet(QString());
  f.side_panel->layout()->setSpacing(Round(2 * s));
  tab_page_widths_[0] = tab_page_widths_[1] = 0;
  FitSidePanelWidth();
}

void MainWindow::FitSidePanelWidth() {
  Ui_MainWindow& f = *ui_;
  JoinToolbars(false);
  f.main_toolbar->setMinimumWidth(0);
  f.side_panel->adjustSize();
  // Only the page in front sets the width. A fixed width left on any page by an earlier fit
  // (another page, a larger scale) would hold the tabs that wide, so every page is freed
  // before the one in front is measured.
  for (QWidget* page : {f.notes_tab, f.measures_tab}) {
    page->setMinimumWidth(0);
    page->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  QWidget* current = f.editor_tabs->currentWidget();
  // Within a page the width only grows: a beat with a shorter label would otherwise move
  // the plots sideways under the pointer.
  const int index = std::clamp(f.editor_tabs->currentIndex(), 0, 1);
  tab_page_widths_[index] = std::max(tab_page_widths_[index], current->minimumSizeHint().width());
  side_tab_width_ = tab_page_widths_[index];
  current->setMinimumWidth(side_tab_width_);
  current->setMaximumWidth(side_tab_width_);
  f.editor_tabs->setMinimumWidth(f.editor_tabs->minimumSizeHint().width());
  // A tab widget asks for the height of its tallest page: the page in front sets it, so that
  // the note page leaves the room a taller measure page would take.
  f.editor_tabs->setMaximumHeight(QWIDGETSIZE_MAX);
  const int tab_frame = f.editor_tabs->minimumSizeHint().height() - current->minimumSizeHint().height();
  f.editor_tabs->setMaximumHeight(tab_frame + std::max(current->sizeHint().height(), current->minimumSizeHint().height()));
  f.spectrogram_checkbox->setMinimumWidth(f.spectrogram_checkbox->minimumSizeHint().width());
  f.side_panel->setMinimumWidth(f.side_panel->minimumSizeHint().width());
  f.scrollAreaWidgetContents_2->setMinimumWidth(f.scrollAreaWidgetContents_2->minimumSizeHint().width());
  f.side_panel_scroll_area->setMinimumWidth(SidePanelAreaWidth(f));
  f.side_panel_scroll_area->setMaximumWidth(SidePanelAreaWidth(f));
  // A page as wide as the measure page takes both toolbars in one row above it: the height
  // saved keeps the panel's last controls on a laptop's screen.
  if (toolbar2_) {
    const int one_row = f.main_toolbar->sizeHint().width() + toolbar2_->sizeHint().width();
    JoinToolbars(one_row <= f.editor_tabs->minimumWidth());
  }
  FitContributeText();
}

void MainWindow::FitContributeText() {
  if (!contribute_text_label_ || !upload_label_) return;
  Ui_MainWindow& f = *ui_;
  QLayout* inside = f.contribute_button->layout();
  const QMargins margins = inside->contentsMargins();
  const int width = f.side_panel->minimumWidth() - margins.left() - margins.right() -
                    upload_label_->sizeHint().width() - inside->spacing();
  const QFontMetrics metrics(contribute_text_label_->font());
  QStringList lines;
  for (const QString& word : contribute_text_.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (!lines.isEmpty() && metrics.horizontalAdvance(lines.back() + QLatin1Char(' ') + word) <= width) {
      lines.back() += QLatin1Char(' ') + word;
    } else {
      lines << word;
    }
  }
  contribute_text_label_->setText(lines.join(QLatin1Char('\n')));
  // A button's own height knows nothing of a layout inside it.
  f.contribute_button->layout()->invalidate();
  f.contribute_button->setMinimumHeight(f.contribute_button->layout()->sizeHint().height());
}

void MainWindow::JoinToolbars(bool joined) {
  if (!toolbar2_) return;
  Ui_MainWindow& f = *ui_;
  for (QAction* action : toolbar2_->actions()) {
    if (joined) {
      f.main_toolbar->addAction(action);
    } else {
      f.main_toolbar->removeAction(action);
    }
  }
  // The panel's layout keeps the size the bar asked for until told that it changed; the next
  // event would tell it, after the width has been fitted to the old size.
  f.main_toolbar->updateGeometry();
  toolbar2_->setVisible(!joined);
}

void MainWindow::ApplyPanelLayout() {
  Ui_MainWindow& f = *ui_;
  f.file_queue_scroll_area->setMaximumHeight(60);
  f.side_panel_scroll_area->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  // The panel's width counts the bar's (SidePanelAreaWidth): shown whether the panel scrolls
  // or not, it keeps the panel as wide in both cases.
  f.side_panel_scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  f.side_panel_scroll_area->setMaximumWidth(SidePanelAreaWidth(f));
  QLayout* side = f.side_panel_layout;
  if (QSpacerItem* spacer = side->itemAt(side->count() - 1)->spacerItem()) {
    // It takes what room is left and asks for none: with a wrapped label in the panel, the
    // scroll area lays the panel out at what its parts ask for, and a spacer that asked would
    // scroll a laptop's panel by blank room.
    spacer->changeSize(0, 0, QSizePolicy::Maximum, QSizePolicy::Expanding);
  }
  ShowWidgetsOf(side);
  f.main_toolbar->show();
  f.file_queue_scroll_area->setVisible(job_manager_->HasQueuedJobs());
  ShowWidgetsOf(f.display_layout);
  const bool timeline = f.action_timeline_checkbox->isChecked();
  LogStep(QStringLiteral("Show timeline: value=%1").arg(timeline ? 1 : 0));
  display_manager_->SetLayerVisible(PlotLayer::Timeline, timeline);
  preferences_->show_timeline = timeline;
  const bool keyboard = f.action_keyboard_checkbox->isChecked();
  LogStep(QStringLiteral("Show keyboard: value=%1").arg(keyboard ? 1 : 0));
  display_manager_->SetLayerVisible(PlotLayer::Keyboard, keyboard);
  preferences_->show_keyboard = keyboard;
  f.menu_edit->menuAction()->setVisible(true);
  f.menu_view->menuAction()->setVisible(true);
  f.channel_combobox->hide();
  if (dialogs_.show_viewer) dialogs_.show_viewer();
  update();
  FitSidePanelWidth();
}
