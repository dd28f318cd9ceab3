// The main window's form: the frame and side-panel tree, the actions, menus and tool bar,
// start values and ranges, the built-in texts (symbols included), and that nothing the form
// sets reaches a window slot.
#include <QComboBox>
#include <QMenuBar>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "MainFormHost.h"
#include "common/FormChecks.h"

using form_checks::Policy;

namespace {

// Lists the object names behind a menu's or tool bar's entries in their shown order. A submenu
// appears in its parent as an action made by the QMenu itself, so the menu's own name is taken
// there: the File menu gives "action_open, menu_Recent, ...". A plain action gives its own name.
std::string Names(const QList<QAction*>& actions) {
  QStringList names;
  for (QAction* a : actions) names << (a->menu() ? a->menu()->objectName() : a->objectName());
  return names.join(QStringLiteral(", ")).toStdString();
}

// Brackets around each text keep empty items and leading blanks visible in the comparison. The
// voice box, whose first item is empty, starts with "[][1]", which a plain joined text would not
// tell from a box that starts at 1.
std::string ItemTexts(const QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << QLatin1Char('[') + box->itemText(i) + QLatin1Char(']');
  return texts.join(QString()).toStdString();
}

}  // namespace

TEST(MainForm, FrameAndSidePanelOrder) {
  // The host builds the form in its constructor, and each test makes a host of its own, so a value
  // changed in one test cannot leak into the next. This one is never shown, so the sizes read
  // below are those the setup gave and not what a desktop made of them.
  MainFormHost host;
  EXPECT_EQ(host.objectName(), "MainWindow");
  EXPECT_EQ(host.size(), QSize(2251, 3006));
  // The setup names the window only when it has no name yet: the first host was given none and
  // became "MainWindow", while this one was named before setupUi ran and keeps its name.
  EXPECT_EQ(MainFormHost(QStringLiteral("named")).objectName(), "named");
  const Ui_MainWindow& f = host.form;
  // These compare pointers, not names: the objects the form exposes must be the very ones
  // installed in the window, or code that goes through the form would change a widget nobody sees.
  EXPECT_EQ(host.centralWidget(), f.central_widget);
  EXPECT_EQ(host.statusBar(), f.statusBar);
  EXPECT_EQ(host.menuBar(), f.menuBar);
  EXPECT_EQ(f.side_panel_scroll_area->widget(), f.scrollAreaWidgetContents_2);

  // The frame, and the side panel's twenty items from top to bottom.
  ASSERT_EQ(f.side_panel_layout->count(), 20);
  // Index 19 is the last of the twenty items, and the assertion on the count keeps itemAt from
  // returning null here. The expanding spacer takes the height left over, so the rows above stay
  // together at the top when the panel is taller than they need.
  EXPECT_EQ(f.side_panel_layout->itemAt(19)->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  // The expected text nests as the form does: square brackets hold a layout's items, braces a
  // widget's contents, and a spacer shows its size and its horizontal/vertical policy. The tab
  // widget appears by name without its pages, so the next test looks into the measures page
  // separately. The order within the brackets counts, so moving a row fails the comparison.
  EXPECT_EQ(form_checks::LayoutTree(f.verticalLayout_9),
            "QVBoxLayout verticalLayout_9[QHBoxLayout main_horizontal_layout[QScrollArea side_panel_scroll_area"
            "{QWidget scrollAreaWidgetContents_2{QVBoxLayout verticalLayout_12[QWidget side_panel{QVBoxLayout "
            "side_panel_layout[QHBoxLayout toolbar2_layout[], QHBoxLayout playback_layout[QPushButton play_audio_button, "
            "QPushButton play_notes_button, QPushButton play_notes_and_audio_button, QPushButton pause_button, "
            "QPushButton stop_button], QScrollArea file_queue_scroll_area{QWidget scrollAreaWidgetContents{QVBoxLayout "
            "verticalLayout_2[QVBoxLayout file_queue_layout[]]}}, QHBoxLayout under_play_buttons_layout[QComboBox "
            "playback_region_combobox], QHBoxLayout audio_options_layout[QCheckBox loop_checkbox, QCheckBox "
            "playback_line_checkbox, QDoubleSpinBox playback_offset_spinbox], QHBoxLayout horizontalLayout_8[QLabel "
            "playback_speed_label, QSlider playback_speed_slider], QHBoxLayout horizontalLayout_6[QLabel "
            "audio_volume_label, QSlider volumeSlider], QHBoxLayout horizontalLayout_7[QLabel note_volume_label, "
            "QSlider note_volume_slider], QHBoxLayout vertical_zoom_layout[QLabel vertical_zoom_label, QSlider "
            "vertical_zoom_slider], QHBoxLayout horizontal_zoom_layout[QLabel horizontal_zoom_label, QSlider "
            "horizontal_zoom_slider], QTabWidget editor_tabs, QLabel grid_size_label, QComboBox smallest_note_combobox, "
            "QHBoxLayout horizontalLayout_9[QCheckBox note_lines_checkbox, QCheckBox mouse_harmonic_lines_checkbox, "
            "QCheckBox spectrogram_checkbox], QHBoxLayout horizontalLayout_2[QLabel spectrogram_opacity_icon, QSlider "
            "spectrogram_opacity_slider], QComboBox color_map_comboBox, QComboBox channel_combobox, QHBoxLayout "
            "horizontalLayout_3[QVBoxLayout verticalLayout[QLabel time_label, QLabel frequency_label], QLabel "
            "note_name_label], QPushButton contribute_button, <spacer 0x0 Min/Exp>]}]}}, "
            "QVBoxLayout display_layout[QHBoxLayout view_layout[], QHBoxLayout horizontal_layout["
            "<spacer 40x20 Fix/Min>]]]]");
  EXPECT_EQ(f.toolbar2_layout->count(), 0);

  // No top margin over the central area; 10 pixels free right of the side panel.
  const QMargins central = f.verticalLayout_9->contentsMargins();
  EXPECT_EQ(central.top(), 0);
  // A margin that a form leaves unset comes from the widget style, so an exact number would tie
  // the test to one style. It is enough that the left side was not set to zero along with the top.
  EXPECT_GT(central.left(), 0);
  // QMargins takes left, top, right and bottom in that order, so the 10 is the right side here,
  // and in (2, 2, 1, 2) below the right side is the one that is a pixel narrower.
  EXPECT_EQ(f.verticalLayout_12->contentsMargins(), QMargins(0, 0, 10, 0));
  EXPECT_EQ(f.side_panel_layout->contentsMargins(), QMargins(0, 0, 0, 0));
  EXPECT_EQ(f.side_panel_layout->spacing(), 5);
  // With this constraint the layout gives its widget both its own minimum and its own maximum
  // size. The panel inside the scroll area is therefore neither squeezed below what its rows need
  // nor stretched past what they allow.
  EXPECT_EQ(f.side_panel_layout->sizeConstraint(), QLayout::SetMinAndMaxSize);
  EXPECT_EQ(f.verticalLayout_3->contentsMargins(), QMargins(2, 2, 1, 2));
  EXPECT_EQ(f.verticalLayout_8->contentsMargins().bottom(), 0);
  EXPECT_GT(f.verticalLayout_8->contentsMargins().left(), 0);
  EXPECT_EQ(f.verticalLayout_6->contentsMargins(), QMargins(0, 0, 0, 0));
  EXPECT_EQ(f.verticalLayout_2->spacing(), 2);
  EXPECT_EQ(f.gridLayout->verticalSpacing(), 1);
  EXPECT_EQ(f.gridLayout->horizontalSpacing(), 6);
  // With the bar switched off, a panel wider than its scroll area offers no horizontal bar, so the
  // width has to fit by itself.
  EXPECT_EQ(f.side_panel_scroll_area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(MainForm, NotesAndMeasuresTabs) {
  MainFormHost host;
  const Ui_MainWindow& f = host.form;
  // This is an assertion because the lines below index both pages; with fewer tabs they would add
  // a row of failures that all say the same.
  ASSERT_EQ(f.editor_tabs->count(), 2);
  EXPECT_EQ(f.editor_tabs->widget(0), f.notes_tab);
  EXPECT_EQ(f.editor_tabs->widget(1), f.measures_tab);
  EXPECT_EQ(f.editor_tabs->currentIndex(), 0);
  // The tabs show icons and no text, so the tool tips are where a user reads their names.
  EXPECT_EQ(f.editor_tabs->tabText(0), "");
  EXPECT_EQ(f.editor_tabs->tabText(1), "");
  EXPECT_EQ(f.editor_tabs->tabToolTip(0), "Notes");
  EXPECT_EQ(f.editor_tabs->tabToolTip(1), "Measures");
  // Qt passes a tool tip request up to the parent when the widget under the mouse has no tip. A
  // tip on the tab widget itself would thus pop up over page controls that have none.
  EXPECT_EQ(f.editor_tabs->toolTip(), "");
  // QIcon has no equality operator. Copies of one icon share a cache key while icons loaded
  // separately get different ones, so equal keys show that the tab uses the same icon as the check
  // box on its page's subject.
  EXPECT_EQ(f.editor_tabs->tabIcon(0).cacheKey(), f.show_notes_checkbox->icon().cacheKey());
  EXPECT_EQ(f.editor_tabs->tabIcon(1).cacheKey(), f.measure_lines_checkbox->icon().cacheKey());

  // A grid layout lists its items in the order they were added, not by cell. time_signature_label
  // comes last inside gridLayout although it stands in cell (0, 0), so this text fixes the nesting
  // and the order of creation, and the checks after it fix the cells.
  EXPECT_EQ(form_checks::LayoutTree(f.verticalLayout_8),
            "QVBoxLayout verticalLayout_8[QHBoxLayout horizontalLayout_10[<spacer 40x20 Exp/Min>, "
            "QLabel beat_measure_label, QSpinBox beat_measure_spinbox, QLabel beat_beat_label, <spacer 40x20 Exp/Min>], "
            "QGridLayout gridLayout[QVBoxLayout verticalLayout_11[QComboBox beat_key_combobox, QSpinBox beat_tempo_spinbox], "
            "QVBoxLayout verticalLayout_10[QLabel key_signature_label, QHBoxLayout horizontalLayout_18[<spacer 0x0 Exp/Min>, "
            "QLabel tempo_quarter_label, QLabel tempo_equals_label]], QVBoxLayout verticalLayout_7[QSpinBox beat_time_top_spinbox, "
            "QComboBox beat_time_bottom_combobox], QLabel time_signature_label], QLabel beat_estimated_tempo_label, "
            "QGridLayout gridLayout_2[<spacer 0x20 Exp/Min>, <spacer 0x20 Exp/Min>, QPushButton beat_halve_button, "
            "QPushButton beat_add_button, QPushButton beat_remove_button, QPushButton beat_double_button, "
            "QPushButton shift_beats_right_button, QPushButton shift_beats_left_button], QHBoxLayout horizontalLayout["
            "QPushButton tap_downbeats_button, QPushButton tap_button, QPushButton done_tapping_button, "
            "QPushButton cancel_tapping_button], <spacer 20x0 Min/Exp>]");
  // Key and tempo stand in column 5; columns 3 and 4 hold nothing.
  EXPECT_EQ(f.gridLayout->itemAtPosition(0, 5)->layout(), f.verticalLayout_11);
  // The arguments are row, then column. A cell may hold a widget or a nested layout, so the
  // matching accessor has to be asked: this cell holds a label, the one in column 5 a layout.
  EXPECT_EQ(f.gridLayout->itemAtPosition(0, 0)->widget(), f.time_signature_label);
  // itemAtPosition gives null for a cell without an item, also when the column lies inside the
  // grid because a later column is used.
  EXPECT_EQ(f.gridLayout->itemAtPosition(0, 3), nullptr);
  // Measure buttons: add, double, shift right above remove, halve, shift left.
  EXPECT_EQ(f.gridLayout_2->itemAtPosition(1, 1)->widget(), f.beat_add_button);
  EXPECT_EQ(f.gridLayout_2->itemAtPosition(1, 3)->widget(), f.beat_double_button);
  EXPECT_EQ(f.gridLayout_2->itemAtPosition(1, 4)->widget(), f.shift_beats_right_button);
  EXPECT_EQ(f.gridLayout_2->itemAtPosition(2, 1)->widget(), f.beat_remove_button);
  EXPECT_EQ(f.gridLayout_2->itemAtPosition(2, 3)->widget(), f.beat_halve_button);
  EXPECT_EQ(f.gridLayout_2->itemAtPosition(2, 4)->widget(), f.shift_beats_left_button);
  // The buttons start in row 1; the cell above the add button stays empty.
  EXPECT_EQ(f.gridLayout_2->itemAtPosition(0, 1), nullptr);
}

TEST(MainForm, ActionStates) {
  MainFormHost host;
  const Ui_MainWindow& f = host.form;
  // An empty name matches any action. The direct-children option leaves out actions that belong to
  // menus and tool bars, such as the one Qt creates for each QMenu. The children come in the order
  // they were added, so the joined names below also check the order of creation.
  const QList<QAction*> all = host.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
  QStringList disabled, checked, checkable, with_icon;
  for (QAction* a : all) {
    // An action that opens a menu is not a command, so it takes no part in the four lists, though
    // it would still count in the total below.
    if (a->menu()) continue;
    if (!a->isEnabled()) disabled << a->objectName();
    if (a->isChecked()) checked << a->objectName();
    if (a->isCheckable()) checkable << a->objectName();
    if (!a->icon().isNull()) with_icon << a->objectName();
  }
  EXPECT_EQ(all.size(), 65);
  // action_save is not in this list, so it starts enabled while action_save_as does not. Code that
  // shows a job has to enable these three.
  EXPECT_EQ(disabled.join(", ").toStdString(), "action_sheet_music, action_close_file, action_save_as");
  // These three are the first half of the six checkable ones below. The other three start
  // unchecked, so the window's starting state has to agree with panel, timeline and keyboard
  // shown.
  EXPECT_EQ(checked.join(", ").toStdString(),
            "action_settings_panel_checkbox, action_timeline_checkbox, action_keyboard_checkbox");
  EXPECT_EQ(checkable.join(", ").toStdString(),
            "action_settings_panel_checkbox, action_timeline_checkbox, action_keyboard_checkbox, "
            "action_time_vertical_checkbox, action_use_dynamic_note_threshold, action_move_selected_notes");
  EXPECT_EQ(with_icon.size(), 10);
  // Save and Save as use one shared icon, seen by its cache key as for the tabs.
  EXPECT_EQ(f.action_save->icon().cacheKey(), f.action_save_as->icon().cacheKey());
  // Menu roles matter on macOS, where Qt moves actions with certain roles into the application
  // menu. TextHeuristicRole is the default and lets Qt choose by the action's text, which depends
  // on the language; an explicit role does not.
  EXPECT_EQ(f.action_preferences->menuRole(), QAction::PreferencesRole);
  EXPECT_EQ(f.action_settings_panel_checkbox->menuRole(), QAction::ApplicationSpecificRole);
  EXPECT_EQ(f.action_open->menuRole(), QAction::TextHeuristicRole);
}

TEST(MainForm, MenusAndToolBar) {
  MainFormHost host;
  const Ui_MainWindow& f = host.form;
  QStringList titles;
  // The titles are compared with their ampersands, which mark the letter that opens the menu from
  // the keyboard. Losing one would leave the visible title as it is but take away the Alt
  // shortcut.
  for (QAction* a : f.menuBar->actions()) titles << a->text();
  EXPECT_EQ(titles.join(" ").toStdString(), "&File &Edit &View &Tools &Help");
  // Submenus appear in this list under the menu's name, so menu_Recent and menulanguage check the
  // place of the two submenus among the plain actions.
  EXPECT_EQ(Names(f.menuFile->actions()),
            "action_open, menu_Recent, action_save_as, action_save, action_export, action_print, action_preferences, "
            "menulanguage, action_close_file, action_quit");
  EXPECT_EQ(f.menu_Recent->title(), "&Recent");
  EXPECT_EQ(f.menulanguage->title(), "&Language");
  // The menu of recent files is empty after setup; its entries have to be added at run time.
  EXPECT_TRUE(f.menu_Recent->actions().isEmpty());
  EXPECT_EQ(Names(f.menulanguage->actions()), "actionEnglish");
  EXPECT_EQ(Names(f.menu_edit->actions()), "action_undo, action_redo, action_sheet_music_settings");
  EXPECT_EQ(Names(f.menu_view->actions()),
            "action_sheet_music, action_settings_panel_checkbox, action_timeline_checkbox, action_keyboard_checkbox, "
            "action_time_vertical_checkbox");
  EXPECT_EQ(Names(f.menuTools->actions()), "action_check_for_updates, action_keyboard_shortcuts");
  EXPECT_EQ(Names(f.menu_Help->actions()),
            "action_contents, action_send_feedback, action_application_data_folder, action_about");
  EXPECT_EQ(Names(f.main_toolbar->actions()),
            "action_open, action_save, action_export, action_sheet_music_settings, action_sheet_music");
  // The search goes through the whole tree, so the submenus are checked along with those on the
  // menu bar.
  for (QMenu* menu : host.findChildren<QMenu*>()) {
    for (QAction* a : menu->actions()) EXPECT_FALSE(a->isSeparator()) << menu->objectName().toStdString();
    // QMenu does not show its actions' tool tips unless told to. The comparison has a bool on both
    // sides: true is expected for the Recent menu and false for the others, so switching the tips
    // on anywhere else fails too.
    EXPECT_EQ(menu->toolTipsVisible(), menu == f.menu_Recent) << menu->objectName().toStdString();
  }
  EXPECT_FALSE(f.main_toolbar->isMovable());
  EXPECT_FALSE(f.main_toolbar->isFloatable());
  // Together with the two checks above, this pins the bar: it can neither be dragged to another
  // edge nor be torn off, and it stands at the top.
  EXPECT_EQ(host.toolBarArea(f.main_toolbar), Qt::TopToolBarArea);
  EXPECT_FALSE(f.menulanguage->icon().isNull());
}

TEST(MainForm, RangesAndStartValues) {
  MainFormHost host;
  // Each row names an object, one of its properties and the value expected after setup. 16777215
  // is Qt's own limit for widget sizes and means no limit in that direction, so the file queue is
  // held to a height of 60 but not in width. With tracking off, a slider reports its value on
  // release instead of during the drag; note_volume_slider is on and so reports while it moves. A
  // count of 0 with index -1 is a box with no entries yet, and a page step of 0 makes the page
  // keys move the slider by nothing.
  form_checks::ExpectProperties(
      &host,
      {{"play_audio_button", "iconSize", QSize(29, 38)},
       {"play_audio_button", "flat", true},
       {"stop_button", "sizePolicy", Policy(QSizePolicy::Maximum, QSizePolicy::Fixed)},
       {"file_queue_scroll_area", "minimumSize", QSize(241, 0)},
       {"file_queue_scroll_area", "maximumSize", QSize(16777215, 60)},
       {"playback_region_combobox", "count", 0},
       {"playback_region_combobox", "currentIndex", -1},
       {"loop_checkbox", "checked", false},
       {"loop_checkbox", "iconSize", QSize(20, 20)},
       {"playback_line_checkbox", "checked", true},
       {"playback_offset_spinbox", "minimum", -9.99},
       {"playback_offset_spinbox", "maximum", 9.99},
       {"playback_offset_spinbox", "singleStep", 0.05},
       {"playback_offset_spinbox", "decimals", 2},
       {"playback_offset_spinbox", "value", 0.0},
       {"playback_speed_slider", "minimum", 1},
       {"playback_speed_slider", "maximum", 100},
       {"playback_speed_slider", "value", 100},
       {"playback_speed_slider", "tracking", false},
       {"volumeSlider", "maximum", 100},
       {"volumeSlider", "value", 75},
       {"volumeSlider", "tracking", false},
       {"volumeSlider", "sizePolicy", Policy(QSizePolicy::Preferred, QSizePolicy::Fixed, 1, 0)},
       {"note_volume_slider", "value", 75},
       {"note_volume_slider", "tracking", true},
       {"audio_volume_label", "maximumSize", QSize(20, 20)},
       {"note_volume_label", "maximumSize", QSize(9999999, 9999999)},
       {"vertical_zoom_slider", "maximum", 200},
       {"vertical_zoom_slider", "value", 0},
       {"vertical_zoom_slider", "pageStep", 10},
       {"horizontal_zoom_slider", "maximum", 200},
       {"note_threshold_slider", "minimum", -100},
       {"note_threshold_slider", "maximum", 100},
       {"note_threshold_slider", "pageStep", 0},
       {"note_threshold_slider", "value", 0},
       {"note_threshold_slider", "tracking", false},
       {"show_notes_checkbox", "checked", true},
       {"measure_lines_checkbox", "checked", true},
       {"candidate_notes_checkbox", "checked", false},
       {"toggle_triplets_button", "enabled", false},
       {"toggle_triplets_button", "iconSize", QSize(18, 18)},
       {"selection_image_label", "maximumSize", QSize(20, 20)},
       {"midi_voice_combobox", "count", 16},
       {"midi_voice_combobox", "currentIndex", 1},
       {"candidates_slider", "minimum", -1},
       {"candidates_slider", "maximum", 100},
       {"candidates_slider", "value", 20},
       {"notes_opacity_slider", "maximum", 100},
       {"notes_opacity_slider", "value", 100},
       {"measures_tab", "minimumSize", QSize(0, 100)},
       {"beat_groupbox", "styleSheet", "QGroupBox{padding-top:15px; margin-top:-15px}"},
       {"beat_groupbox", "title", ""},
       {"beat_measure_spinbox", "minimum", -100},
       {"beat_measure_spinbox", "maximum", 9999},
       {"beat_measure_spinbox", "value", 1},
       {"beat_key_combobox", "count", 15},
       {"beat_key_combobox", "currentIndex", 0},
       {"beat_tempo_spinbox", "minimum", 1},
       {"beat_tempo_spinbox", "maximum", 999},
       {"beat_tempo_spinbox", "value", 120},
       {"beat_time_top_spinbox", "minimum", 1},
       {"beat_time_top_spinbox", "maximum", 30},
       {"beat_time_top_spinbox", "value", 4},
       {"beat_time_bottom_combobox", "count", 7},
       {"beat_time_bottom_combobox", "currentIndex", 2},
       {"beat_time_bottom_combobox", "maximumSize", QSize(50, 16777215)},
       {"tempo_quarter_label", "maximumSize", QSize(50, 100)},
       {"beat_estimated_tempo_label", "wordWrap", true},
       {"smallest_note_combobox", "count", 6},
       {"smallest_note_combobox", "currentIndex", 2},
       {"note_lines_checkbox", "checked", true},
       {"mouse_harmonic_lines_checkbox", "checked", true},
       {"spectrogram_checkbox", "checked", false},
       {"spectrogram_opacity_slider", "minimum", 5},
       {"spectrogram_opacity_slider", "maximum", 100},
       {"spectrogram_opacity_slider", "value", 100},
       {"color_map_comboBox", "currentIndex", -1},
       {"channel_combobox", "currentIndex", -1}});
  // Pictures stay on the labels whose text the pass emptied.
  for (const char* name : {"playback_speed_label", "audio_volume_label", "vertical_zoom_label", "note_opacity_icon",
                           "spectrogram_opacity_icon", "tempo_quarter_label", "selection_image_label"}) {
    // The label is looked up by name because the loop runs over names. The assertion below ends
    // the test on a missing label instead of reading through a null pointer.
    const QLabel* label = host.findChild<QLabel*>(QLatin1String(name));
    ASSERT_NE(label, nullptr) << name;
    // The ReturnByValue form gives a pixmap object instead of a pointer, and a label without a
    // picture gives a null one. Setting a new text on a QLabel drops its picture, so a text given
    // to one of these labels would show up here.
    EXPECT_FALSE(label->pixmap(Qt::ReturnByValue).isNull()) << name;
  }
  // The stepped offset stops at its ends.
  host.form.playback_offset_spinbox->setValue(9.95);
  // One step is 0.05, so 9.95 would become 10.00, and the box holds the value at its maximum of
  // 9.99 instead.
  host.form.playback_offset_spinbox->stepUp();
  EXPECT_DOUBLE_EQ(host.form.playback_offset_spinbox->value(), 9.99);
}

TEST(MainForm, BuiltInTexts) {
  MainFormHost host;
  EXPECT_EQ(host.windowTitle(), "MainWindow");
  // One row for each action checked. A null pointer and an empty string mean different things
  // here: null says that nothing was set and Qt's fallback applies, while "" as a shortcut says
  // that there must be none.
  struct ActionText {
    const char* name;
    const char* text;
    const char* icon_text;  // nullptr: none set (Qt then derives one from the text)
    const char* tool_tip;   // nullptr: none set
    const char* shortcut;   // portable text, "" for none
  };
  // This is a selection with at least one action of each kind: with and without a shortcut, with a
  // tool tip of its own, with an icon text that differs from the text or equals it, and with none.
  const ActionText expected[] = {
      {"action_open", "&Open", "shortcut_open", nullptr, "Ctrl+O"},
      {"action_quit", "E&xit", "shortcut_exit", nullptr, ""},
      {"action_sheet_music", "Show sheet &music", "shortcut_show_sheet_music", "Display sheet music", ""},
      {"action_save_as", "Save &as", "shortcut_save_as", "Save as", "Ctrl+Shift+S"},
      {"action_time_vertical_checkbox", "Time on &vertical axis", "shortcut_time_on_vertical_axis", nullptr, ""},
      {"action_keyboard_shortcuts", "&Keyboard shortcuts", "shortcut_keyboard_shortcuts", nullptr, "Ctrl+K"},
      {"action_undo", "&Undo", "shortcut_undo", "Undo", "Ctrl+Z"},
      {"action_redo", "&Redo", "shortcut_redo", "Redo", "Ctrl+Y"},
      {"action_print", "Print", "shortcut_print", "Print", ""},
      {"actionEnglish", "English", "shortcut_english", nullptr, ""},
      {"action_export", "&Export", "shortcut_export", nullptr, "Ctrl+E"},
      {"action_save", "&Save", "shortcut_save", nullptr, "Ctrl+S"},
      {"action_play_stop", "play_stop", "shortcut_play_stop", nullptr, "Space"},
      {"action_delete_selected_notes", "delete_selected_notes", "shortcut_delete_selected_notes", nullptr, "Del"},
      {"action_lock_notes", "Lock notes", "shortcut_lock_notes", nullptr, "Ctrl+L"},
      {"action_note_mode", "note_mode", "shortcut_note_mode", nullptr, "1"},
      {"action_note_group_2", "note_group_2", "shortcut_note_group_2", nullptr, "Ctrl+2"},
      {"action_note_group_0", "note group 0", "note group 0", nullptr, "Ctrl+0"},
      {"action_note_group_14", "_note_group_14", "_note_group_14", nullptr, ""},
      {"action_clear_recent_files", "Clear recent files", nullptr, nullptr, ""},
      {"action_sheet_music_settings", "SheetMusicSettings", nullptr, nullptr, ""},
      {"action_autoset_selected_note_stops", "Autoset Selected Note Stops", nullptr, nullptr, ""},
      {"action_tap_downbeat", "tap downbeat", "tap downbeat", nullptr, "Return"},
      {"action_cancel", "cancel", "cancel", nullptr, "Esc"},
  };
  for (const ActionText& e : expected) {
    const QAction* a = host.findChild<QAction*>(QLatin1String(e.name));
    ASSERT_NE(a, nullptr) << e.name;
    EXPECT_EQ(a->text(), QString::fromUtf8(e.text)) << e.name;
    // Where no icon text was set, Qt derives one from the text, which would test Qt and not the
    // form, so those rows are passed over.
    if (e.icon_text) {
      EXPECT_EQ(a->iconText(), QString::fromUtf8(e.icon_text)) << e.name;
    }
    // Without a tool tip of its own an action answers with its text less the ampersand, so "E&xit"
    // gives "Exit". "Show sheet &music" has its own tip and must give "Display sheet music"
    // instead.
    EXPECT_EQ(a->toolTip(), e.tool_tip ? QString::fromUtf8(e.tool_tip) : QString(a->text()).remove('&')) << e.name;
    // PortableText spells a shortcut the same way on each platform and in each language, as in
    // "Ctrl+Shift+S" or "Del". The native form would change with the desktop.
    EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString::fromUtf8(e.shortcut)) << e.name;
  }
  // Unlike the tool tip, the status tip has no fallback to the text, so empty here means that none
  // was set.
  EXPECT_TRUE(host.form.action_open->statusTip().isEmpty());

  // Symbols outside ASCII are written as UTF-8 bytes and read with fromUtf8, which keeps the test
  // independent of the source file's encoding. The literal for beat_double_button is split before
  // the 2 because a hex escape in C++ takes in all hex digits that follow, and the 2 would become
  // part of it.
  form_checks::ExpectProperties(
      &host,
      {{"play_audio_button", "toolTip", "Play song only"},
       {"play_audio_button", "text", ""},
       {"pause_button", "toolTip", "Pause/Resume"},
       {"file_queue_scroll_area", "toolTip", "File queue"},
       {"playback_region_combobox", "toolTip", "Playback region"},
       {"loop_checkbox", "toolTip", "Loop playback"},
       {"playback_line_checkbox", "toolTip", ""},
       {"vertical_zoom_label", "toolTip", "Vertical zoom"},
       {"vertical_zoom_slider", "toolTip", "Vertical zoom"},
       {"note_threshold_slider", "toolTip", "Add/remove notes"},
       {"note_threshold_label_minus", "text", QString::fromUtf8("\xE2\x88\x92")},
       {"note_threshold_label_plus", "text", "+"},
       {"selection_image_label", "toolTip", "Region selected"},
       {"toggle_triplets_button", "toolTip", "Toggle triplets"},
       {"midi_track_label", "text", "MIDI track"},
       {"candidates_slider", "toolTip", "Candidate note threshold"},
       {"beat_measure_label", "text", "Measure: "},
       {"beat_beat_label", "text", "Beat: 1"},
       {"beat_key_combobox", "toolTip", "Key signature"},
       {"beat_tempo_spinbox", "toolTip", "Tempo (quarters / min)"},
       {"key_signature_label", "text", "Key"},
       {"tempo_equals_label", "text", "<font>="},
       {"time_signature_label", "text", "Time"},
       {"time_signature_label", "toolTip", "Time signature"},
       {"beat_halve_button", "text", QString::fromUtf8("\xC3\x97\xC2\xBD")},
       {"beat_halve_button", "toolTip", "Halve all following measures"},
       {"beat_double_button", "text", QString::fromUtf8("\xC3\x97" "2")},
       {"beat_add_button", "text", "+"},
       {"beat_remove_button", "text", QString::fromUtf8("\xE2\x88\x92")},
       {"beat_remove_button", "toolTip", "Remove measure"},
       {"shift_beats_right_button", "text", ">"},
       {"shift_beats_left_button", "text", "<"},
       {"tap_downbeats_button", "text", "Tap downbeats"},
       {"tap_button", "text", "|"},
       {"done_tapping_button", "text", ""},
       {"grid_size_label", "text", "Grid Size - Smallest allowed note"},
       {"smallest_note_combobox", "toolTip", "Smallest allowed note"},
       {"spectrogram_opacity_slider", "toolTip", "Spectrogram brightness"},
       {"time_label", "text", "1.01s"},
       {"frequency_label", "text", "233.3 Hz"},
       {"note_name_label", "text", "A0"},
       {"contribute_button", "text", " Contribute File"}});
  const Ui_MainWindow& f = host.form;
  // The first item is empty and the rest count from 1, so an item's index equals its number; the
  // start index 1 checked above is the item "1".
  EXPECT_EQ(ItemTexts(f.midi_voice_combobox), "[][1][2][3][4][5][6][7][8][9][10][11][12][13][14][15]");
  // The index encodes the key: 0 is C, 1 to 7 are that many sharps, and 8 to 14 are flats counted
  // from 7, so index 8 is one flat (F) and index 10 three flats (Eb). Inserting or reordering
  // items would change what a given index means.
  EXPECT_EQ(ItemTexts(f.beat_key_combobox),
            "[      (C)][1# (G)][2# (D)][3# (A)][4# (E)][5# (B)][6# (F#)][7# (C#)][1b (F)][2b (Bb)][3b (Eb)]"
            "[4b (Ab)][5b (Db)][6b (Gb)][7b (Cb)]");
  // Item i is 2 to the power i, so the start index 2 reads "4", as the next line confirms, and
  // index 3 reads "8".
  EXPECT_EQ(ItemTexts(f.beat_time_bottom_combobox), "[1][2][4][8][16][32][64]");
  EXPECT_EQ(f.beat_time_bottom_combobox->currentText(), "4");
  // Here item i stands for 2 to the power i + 2: index 0 is the quarter note (4), the start index
  // 2 the 16th and index 5 the 128th.
  EXPECT_EQ(ItemTexts(f.smallest_note_combobox),
            "[quarter note (4)][8th note][16th note][32nd note][64th note][128th note]");
  // With AutoText the label itself decides between plain and rich text. The font tag at the start
  // of its text makes it rich text, so just the equals sign is drawn; PlainText would show the
  // tag.
  EXPECT_EQ(f.tempo_equals_label->textFormat(), Qt::AutoText);
}

TEST(MainForm, NothingTheFormSetsReachesASlot) {
  MainFormHost host;
  // The host connects nothing itself, so its slots are bound by name during setupUi. A start value
  // set after that binding would call a slot and stand in this list, and in the real window it
  // would act as if the user had changed the control.
  EXPECT_TRUE(host.during_setup.isEmpty()) << host.during_setup.join(", ").toStdString();
  const Ui_MainWindow& f = host.form;
  // Each new value differs from the start value, because Qt sends a change signal only when
  // something changes: the tab goes from 0 to 1, the voice from 1 to 3, the tempo from 120 to 96.
  // Repeating a start value here would leave its entry out of the log.
  f.editor_tabs->setCurrentIndex(1);
  f.midi_voice_combobox->setCurrentIndex(3);
  f.beat_time_bottom_combobox->setCurrentIndex(3);
  f.smallest_note_combobox->setCurrentIndex(4);
  f.action_settings_panel_checkbox->setChecked(false);
  // This action starts checked, so toggling it gives 0 in the log, as setChecked(false) does for
  // the side panel above.
  f.action_timeline_checkbox->toggle();
  f.action_keyboard_checkbox->toggle();
  f.show_notes_checkbox->setChecked(false);
  f.playback_line_checkbox->setChecked(false);
  // Tracking is off for this slider, but that holds back reports only while the handle is dragged;
  // a value set from code is reported at once.
  f.volumeSlider->setValue(50);
  f.candidates_slider->setValue(30);
  f.beat_tempo_spinbox->setValue(96);
  // trigger() does nothing on a disabled action, so this relies on action_open starting enabled.
  f.action_open->trigger();
  // Showing the window makes the layouts give the button its place and size. A click without a
  // position goes to the middle of the button.
  host.show();
  QTest::mouseClick(f.play_audio_button, Qt::LeftButton);
  // The log must match in full, which checks more than that the slots were reached: the order is
  // that of the changes above, each value is the new one, and a slot bound twice would appear
  // twice.
  EXPECT_EQ(host.Calls(),
            "tabs:1, midi_voice:3, bottom:3, smallest:4, side_panel:0, timeline:0, keyboard:0, show_notes:0, "
            "playback_line:0, volume:50, candidates:30, tempo:96, open, play_audio");
}

// Every by-name slot the window will declare needs an object of that name with that signal.
TEST(MainForm, EveryWindowSlotNameFindsItsSignal) {
  MainFormHost host;
  // Qt finds the target of a slot called on_object_signal by the object's name at run time. A
  // misspelt name still compiles and gives just a warning when the window is built, after which
  // the control does nothing. These lists keep such names in one place, where a renamed object
  // fails a test.
  const QStringList triggered = {
      "action_open", "action_quit", "action_sheet_music", "action_about", "action_contents", "action_close_file",
      "action_send_feedback", "action_save_as", "action_check_for_updates", "action_preferences",
      "action_keyboard_shortcuts", "action_undo", "action_redo", "action_print", "action_application_data_folder",
      "action_export", "action_save", "action_sheet_music_settings", "action_note_mode", "action_measure_mode",
      "action_toggle_harmonic_lines", "action_play_song", "action_play_notes", "action_play_song_and_notes",
      "action_pause_resume", "action_play_stop", "action_toggle_loop", "action_toggle_triplets",
      "action_delete_selected_notes", "action_scroll_to_start", "action_scroll_to_end", "action_lock_notes",
      "action_unlock_notes", "action_select_play_here_to_end", "action_select_play_start_to_end",
      "action_select_play_selection", "action_clear_recent_files", "action_autoset_selected_note_stops",
      "action_select_all", "action_copy", "action_paste", "action_tap_downbeat", "action_cancel"};
  const QStringList toggled = {"action_settings_panel_checkbox", "action_timeline_checkbox", "action_keyboard_checkbox",
                               "action_time_vertical_checkbox", "action_use_dynamic_note_threshold",
                               "action_move_selected_notes"};
  // The 15 stands for the note group actions 0 to 14, whose names are built in the loop below
  // instead of being listed.
  int actions_with_slots = triggered.size() + toggled.size() + 15;
  // Finding the object is enough for actions, since QAction has both triggered and toggled;
  // widgets differ in their signals and are checked by signature further down.
  for (const QString& name : triggered + toggled) EXPECT_NE(host.findChild<QAction*>(name), nullptr) << name.toStdString();
  for (int k = 0; k <= 14; ++k)
    EXPECT_NE(host.findChild<QAction*>(QStringLiteral("action_note_group_%1").arg(k)), nullptr) << k;
  // 43 triggered, 6 toggled and 15 note groups make 64, so a name dropped from or added to the
  // lists is noticed. The 65 actions counted in ActionStates leave room for actionEnglish, which
  // stands in none of these lists.
  EXPECT_EQ(actions_with_slots, 64);

  // One row for each pair of object and signal, so a widget may appear more than once:
  // playback_speed_slider has three rows, for a changed value, the press and the release.
  const struct {
    const char* object;
    const char* signal;
  } widget_signals[] = {
      {"play_audio_button", "clicked()"}, {"play_notes_button", "clicked()"},
      {"play_notes_and_audio_button", "clicked()"}, {"pause_button", "clicked()"}, {"stop_button", "clicked()"},
      {"playback_region_combobox", "currentIndexChanged(int)"}, {"loop_checkbox", "toggled(bool)"},
      {"playback_line_checkbox", "toggled(bool)"}, {"playback_offset_spinbox", "valueChanged(double)"},
      {"playback_speed_slider", "valueChanged(int)"}, {"playback_speed_slider", "sliderPressed()"},
      {"playback_speed_slider", "sliderReleased()"}, {"volumeSlider", "valueChanged(int)"},
      {"volumeSlider", "sliderReleased()"}, {"note_volume_slider", "valueChanged(int)"},
      {"note_volume_slider", "sliderReleased()"}, {"vertical_zoom_slider", "valueChanged(int)"},
      {"horizontal_zoom_slider", "valueChanged(int)"}, {"editor_tabs", "currentChanged(int)"},
      {"note_threshold_slider", "valueChanged(int)"}, {"note_threshold_slider", "sliderPressed()"},
      {"note_threshold_slider", "sliderReleased()"}, {"show_notes_checkbox", "toggled(bool)"},
      {"note_edit_menu_button", "clicked()"}, {"measure_lines_checkbox", "toggled(bool)"},
      {"toggle_triplets_button", "clicked()"}, {"unlock_button", "clicked()"}, {"lock_button", "clicked()"},
      {"midi_voice_combobox", "currentIndexChanged(int)"}, {"candidate_notes_checkbox", "toggled(bool)"},
      {"candidates_slider", "valueChanged(int)"}, {"notes_opacity_slider", "valueChanged(int)"},
      {"beat_measure_spinbox", "valueChanged(int)"}, {"beat_key_combobox", "currentIndexChanged(int)"},
      {"beat_tempo_spinbox", "valueChanged(int)"}, {"beat_time_top_spinbox", "valueChanged(int)"},
      {"beat_time_bottom_combobox", "currentIndexChanged(int)"}, {"beat_halve_button", "clicked()"},
      {"beat_add_button", "clicked()"}, {"beat_remove_button", "clicked()"}, {"beat_double_button", "clicked()"},
      {"shift_beats_right_button", "clicked()"}, {"shift_beats_left_button", "clicked()"},
      {"tap_downbeats_button", "clicked()"}, {"tap_button", "clicked()"}, {"done_tapping_button", "clicked()"},
      {"cancel_tapping_button", "clicked()"}, {"smallest_note_combobox", "currentIndexChanged(int)"},
      {"note_lines_checkbox", "toggled(bool)"}, {"mouse_harmonic_lines_checkbox", "toggled(bool)"},
      {"spectrogram_checkbox", "toggled(bool)"}, {"spectrogram_opacity_slider", "valueChanged(int)"},
      {"color_map_comboBox", "currentIndexChanged(int)"}, {"channel_combobox", "currentIndexChanged(int)"},
      {"contribute_button", "clicked()"}};
  for (const auto& s : widget_signals) {
    // The search is for a plain QObject, as the rows mix buttons, sliders, boxes and the tab
    // widget; the signal is then looked up through the object's own meta object.
    const QObject* object = host.findChild<QObject*>(QLatin1String(s.object));
    ASSERT_NE(object, nullptr) << s.object;
    // indexOfSignal gives -1 when there is no such signal. It wants the exact signature with its
    // parameter types, and it also finds inherited signals, such as sliderPressed(), which QSlider
    // gets from its base class. clicked() is found although the signal has a bool parameter,
    // because that parameter has a default and Qt registers both forms.
    EXPECT_GE(object->metaObject()->indexOfSignal(s.signal), 0) << s.object << " " << s.signal;
  }
}

// Only the shown tab's controls take focus, so each page is checked while it is current.
TEST(MainForm, FocusFollowsCreationOrder) {
  MainFormHost host;
  // Looks for each name from the place where the one before was found, so the names must come in
  // this order but others may stand between them: play_notes_button can lie between the first two
  // names without being listed. The assertion leaves just this lambda, so a break in the first
  // chain does not keep the second from being checked.
  auto expect_in_order = [](const std::string& chain, std::initializer_list<const char*> names) {
    size_t at = 0;
    for (const char* name : names) {
      const size_t found = chain.find(name, at);
      ASSERT_NE(found, std::string::npos) << name << " after position " << at << " in " << chain;
      // The next search starts here, so a name that occurs only earlier in the chain counts as
      // missing.
      at = found;
    }
  };
  // The Notes tab is current after setup, so this chain runs through its controls. From
  // editor_tabs it must go into the page and come out at smallest_note_combobox below it.
  expect_in_order(form_checks::FocusChain(&host),
                  {"play_audio_button", "stop_button", "file_queue_scroll_area", "playback_region_combobox",
                   "loop_checkbox", "playback_offset_spinbox", "volumeSlider", "horizontal_zoom_slider", "editor_tabs",
                   "note_threshold_slider", "show_notes_checkbox", "note_edit_menu_button", "toggle_triplets_button",
                   "unlock_button", "lock_button", "midi_voice_combobox", "candidates_slider", "notes_opacity_slider",
                   "smallest_note_combobox", "spectrogram_checkbox", "spectrogram_opacity_slider", "channel_combobox",
                   "contribute_button"});
  // The page has to change before the chain is taken again. editor_tabs and smallest_note_combobox
  // stand at the two ends of the second list, which shows that the measures controls take the same
  // place in the chain as the notes controls did.
  host.form.editor_tabs->setCurrentIndex(1);
  // The key and tempo come before the time signature although the grid shows them to the right.
  expect_in_order(form_checks::FocusChain(&host),
                  {"editor_tabs", "beat_measure_spinbox", "beat_key_combobox", "beat_tempo_spinbox",
                   "beat_time_top_spinbox", "beat_time_bottom_combobox", "beat_halve_button", "beat_add_button",
                   "beat_remove_button", "beat_double_button", "shift_beats_right_button", "shift_beats_left_button",
                   "tap_downbeats_button", "tap_button", "done_tapping_button", "cancel_tapping_button",
                   "smallest_note_combobox"});
}
