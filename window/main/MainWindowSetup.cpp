// Completing the form once it is built: toolbars, views, the editor, controls from the
// preferences and the shortcut actions.
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolBar>

#include "editor/display/DisplayManager.h"
#include "editor/views/PlotsGraphicsView.h"
#include "editor/views/SideGraphicsView.h"
#include "model/pitch/AccidentalSymbols.h"
#include "model/settings/Preferences.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"
#include "window/main/BoxKeysFilter.h"

namespace {

// The style of the side panel's scroll bar.
const char kSidePanelScrollBarStyle[] =
    "\n"
    "      QScrollBar:vertical {\n"
    "        background-color: QLinearGradient(x1: 0, y1: 0, x2: 1, y2: 0,\n"
    "            stop: 0 rgb(31,30,31), /* veryDark */\n"
    "            stop: 0.75 rgb(54, 53, 54),\n"
    "            stop: 1 rgb(58,57,58)); /* dark */\n"
    "        width: 10px;\n"
    "      }\n"
    "      QScrollBar::handle:vertical {\n"
    "        background-color: QLinearGradient(x1: 0, y1: 0, x2: 1, y2: 0,\n"
    "            stop: 0 rgb(122,121,122), /* light */\n"
    "            stop: 0.25 rgb(100, 99, 100),\n"
    "            stop: 1 rgb(88,87,88)); /* kindaDark */\n"
    "        min-height: 20px;\n"
    "        margin: 10px 0;\n"
    "        border-radius: 5px;\n"
    "        border-width: 1px;\n"
    "        border: 1px solid rgb(31,30,31); /* veryDark */\n"
    "      }\n"
    "      ";

// Copies of the application font scaled by `factor`, in the unit the font is given in.
QFont ScaledFont(const QFont& base, double factor) {
  QFont font = base;
  if (base.pixelSize() > 0) {
    font.setPixelSize(static_cast<int>(base.pixelSize() * factor));
  } else if (base.pointSize() > 0) {
    font.setPointSize(static_cast<int>(base.pointSize() * factor));
  }
  return font;
}

}  // namespace

double MainWindow::FirstStartScale(int physical_dpi_x) {
  const double scale = physical_dpi_x / 96.0;
  return (scale < 1.6 || scale > 4.0) ? 1.0 : scale;
}

void MainWindow::InitGui() {
  LogStep(QStringLiteral("Initializing GUI"));
  Ui_MainWindow& f = *ui_;

  // First start: the scale follows the screen, but only within the range where it helps.
  if (!preferences_->initialized_scale_factor) {
    preferences_->ui_scale_factor = FirstStartScale(physicalDpiX());
    preferences_->initialized_scale_factor = true;
  }
  setWindowIcon(QIcon(QStringLiteral(":/images/window_icon")));

  f.side_panel_layout->insertWidget(0, f.main_toolbar, 0);
  f.main_toolbar->setIconSize(QSize(25, 25));

  toolbar2_ = new QToolBar();
  toolbar2_->setSizePolicy(QSizePolicy());
  toolbar2_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolbar2_->addAction(f.action_preferences);
  toolbar2_->addAction(f.action_print);
  toolbar2_->addAction(f.action_undo);
  toolbar2_->addAction(f.action_redo);
  toolbar2_->setStyleSheet(QStringLiteral("QToolBar QToolButton { padding: 0; margin: 0; }"));
  f.toolbar2_layout->addWidget(toolbar2_, 0);
  f.side_panel_layout->setAlignment(f.toolbar2_layout, Qt::AlignLeft);

  // Real flat and sharp signs where the font has them; capital B stays a note name.
  const AccidentalSymbols symbols(font());
  for (int i = 0; i < f.beat_key_combobox->count(); ++i) {
    QString text = f.beat_key_combobox->itemText(i);
    text.replace(QLatin1Char('b'), QString::fromStdString(symbols.flat));
    text.replace(QLatin1Char('#'), QString::fromStdString(symbols.sharp));
    f.beat_key_combobox->setItemText(i, text);
  }

  f.contribute_button->setText(QString());
  auto* contribute_layout = new QHBoxLayout(f.contribute_button);
  upload_pixmap_ = QPixmap(QStringLiteral(":/images/upload"));
  upload_label_ = new QLabel(QString(), f.contribute_button);
  upload_label_->setPixmap(upload_pixmap_);
  contribute_text_label_ = new QLabel(QString(), f.contribute_button);
  // The text takes the button's width and is broken into lines for it (FitContributeText):
  // a height that follows the width would be laid out at another width than the one shown,
  // and the panel would cut the button.
  contribute_text_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  contribute_text_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  contribute_layout->addWidget(upload_label_, 0);
  contribute_layout->addWidget(contribute_text_label_, 1);

  // Entry k + 1 is note group k; entry 0 stands for no single group.
  f.midi_voice_combobox->clear();
  f.midi_voice_combobox->addItem(QStringLiteral(" "));
  for (int group = 0; group < 15; ++group) f.midi_voice_combobox->addItem(QString::number(group));

  f.note_threshold_slider->setRange(-100, 100);
  f.note_threshold_slider->setValue(note_threshold_rest_value_);

  f.horizontal_layout->setSpacing(0);
  f.horizontal_layout->setContentsMargins(0, 0, 0, 0);
  f.view_layout->setSpacing(0);
  f.view_layout->setContentsMargins(0, 0, 0, 0);

  for (QSlider* slider : {f.spectrogram_opacity_slider, f.candidates_slider, f.volumeSlider,
                          f.playback_speed_slider, f.note_threshold_slider}) {
    slider->setTracking(true);
  }

  const QFont app_font = QApplication::font();
  const QFont small_font = ScaledFont(app_font, 0.85);
  const QFont large_font = ScaledFont(app_font, 1.5);
  f.note_name_label->setFont(large_font);
  f.time_label->setFont(small_font);
  f.frequency_label->setFont(small_font);
  f.note_name_label->setText(QString());
  f.time_label->setText(QString());
  f.frequency_label->setText(QString());

  auto* bottom_view = new SideGraphicsView(this);
  auto* left_view = new SideGraphicsView(this);
  for (SideGraphicsView* view : {bottom_view, left_view}) {
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  auto* plots_view = new PlotsGraphicsView(this);
  f.view_layout->addWidget(left_view);
  f.view_layout->addWidget(plots_view);
  f.horizontal_layout->addWidget(bottom_view);
  f.verticalLayout_2->setAlignment(f.file_queue_layout, Qt::AlignTop);

  // A finished box edit hands the focus back to the plots, where single keys are commands.
  auto* box_keys = new BoxKeysFilter({f.action_undo, f.action_redo, f.action_play_stop, f.action_open, f.action_save,
                                      f.action_save_as, f.action_export},
                                     plots_view, this);
  for (QWidget* box : std::initializer_list<QWidget*>{f.beat_tempo_spinbox, f.beat_time_top_spinbox,
                                                      f.beat_measure_spinbox, f.playback_offset_spinbox}) {
    box->installEventFilter(box_keys);
  }
  for (QComboBox* box : {f.beat_key_combobox, f.beat_time_bottom_combobox, f.playback_region_combobox,
                         f.midi_voice_combobox, f.smallest_note_combobox, f.color_map_comboBox,
                         f.channel_combobox}) {
    box_keys->WatchList(box);
    // A choice from the list ends the edit as well.
    connect(box, QOverload<int>::of(&QComboBox::activated), plots_view,
            [plots_view]() { plots_view->setFocus(Qt::OtherFocusReason); });
  }
  // With the focus on the page being hidden (a button clicked there), Qt hands it to the
  // control last focused on the page shown, such as the tempo box edited long before: the
  // mode key `2` then left the next `1` typed into the tempo. The plots take it instead.
  connect(f.editor_tabs, &QTabWidget::currentChanged, plots_view, [plots_view, tabs = f.editor_tabs]() {
    const QWidget* focus = QApplication::focusWidget();
    if (focus && tabs->currentWidget() && tabs->currentWidget()->isAncestorOf(focus)) {
      plots_view->setFocus(Qt::OtherFocusReason);
    }
  });

  LogStep(QStringLiteral("Creating DisplayManager"));
  display_manager_ = std::make_shared<DisplayManager>(plots_view, bottom_view, left_view, f.display_spacer, strings_,
                                                      &note_names_);

  // The editor starts from the form's states; stored values reach it through the handlers.
  DisplayManager& display = *display_manager_;
  display.SetTimeVertical(f.action_time_vertical_checkbox->isChecked());
  display.SetLayerVisible(PlotLayer::Spectrogram, f.spectrogram_checkbox->isChecked());
  display.SetLayerVisible(PlotLayer::NoteLines, f.note_lines_checkbox->isChecked());
  display.SetLayerVisible(PlotLayer::Candidates, f.candidate_notes_checkbox->isChecked());
  display.SetLayerVisible(PlotLayer::Notes, f.show_notes_checkbox->isChecked());
  display.SetLayerVisible(PlotLayer::HarmonicLines, f.mouse_harmonic_lines_checkbox->isChecked());
  display.SetLayerVisible(PlotLayer::Beats, f.measure_lines_checkbox->isChecked());
  on_editor_tabs_currentChanged(f.editor_tabs->currentIndex());

  const Preferences& p = *preferences_;
  // Each handler stores its value back, so read every preference before the first set.
  const Preferences stored = p;
  f.note_lines_checkbox->setChecked(stored.show_note_lines);
  f.measure_lines_checkbox->setChecked(stored.show_measure_lines);
  f.action_use_dynamic_note_threshold->setChecked(stored.dynamic_note_threshold);
  f.mouse_harmonic_lines_checkbox->setChecked(stored.mouse_harmonic_lines);
  f.action_time_vertical_checkbox->setChecked(stored.time_vertical);
  f.volumeSlider->setValue(stored.volume);
  f.horizontal_zoom_slider->setValue(stored.horizontal_zoom);
  f.vertical_zoom_slider->setValue(stored.vertical_zoom);
  f.action_keyboard_checkbox->setChecked(stored.show_keyboard);
  f.action_timeline_checkbox->setChecked(stored.show_timeline);
  f.show_notes_checkbox->setChecked(stored.show_notes);
  f.candidate_notes_checkbox->setChecked(stored.show_candidates);
  f.candidates_slider->setValue(80);
  f.spectrogram_checkbox->setChecked(stored.show_spectrogram);
  f.spectrogram_opacity_slider->setValue(stored.spectrogram_opacity);
  f.note_volume_slider->setValue(stored.note_volume);
  // A stored volume equal to the form's start value runs no handler: hand both over anyway.
  ApplyVolumes();

  f.note_count_label->setText(QStringLiteral("x9999"));
  f.note_count_label->setMinimumWidth(f.note_count_label->minimumSizeHint().width());

  f.playback_offset_spinbox->setValue(stored.playback_line_offset);
  f.playback_line_checkbox->setChecked(stored.show_playback_line);
  // Whether or not the box changed, the editor gets the setting.
  ApplyPlaybackLineSetting();

  f.side_panel_scroll_area->setStyleSheet(QString::fromLatin1(kSidePanelScrollBarStyle));

  ui_scale_ = p.ui_scale_factor;
  ApplyUiScale();
  FitSidePanelWidth();

  f.note_count_label->setText(QString());
  f.selection_image_label->hide();
  SetTappingButtons(true);

  shortcut_actions_ = ShortcutActions(f);
  for (QAction* action : shortcut_actions_) addAction(action);
  p.LoadShortcuts(shortcut_actions_);
}
