// The window's fixed texts from the language table, and switching languages.
#include <QAction>
#include <QLabel>
#include <string>

#include "app/language/LanguageStrings.h"
#include "editor/display/DisplayManager.h"
#include "model/settings/Preferences.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

namespace {

// Puts the loaded language's wording on the window's menus, actions, tooltips, labels and list
// boxes, and switches to another language. A switch loads the new table first and then runs one
// full pass that rereads every text, so the pass can be repeated at any time. That pass also
// rebuilds the language menu, whose entries start the next switch, and refills three combo boxes
// whose current choice must outlast the refill. It reads the colour maps from the display manager,
// so that object has to exist before the first pass. Panel layout comes last, once the new texts
// are in place.
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Maps a note group number to its menu action through a table built from the form on each call.
// The index isn't checked, so group must lie in 0 to 14; the loop in RetranslateTexts keeps to
// that range.
QAction* NoteGroupAction(const Ui_MainWindow& f, int group) {
  QAction* const actions[] = {f.action_note_group_0,  f.action_note_group_1,  f.action_note_group_2,
                              f.action_note_group_3,  f.action_note_group_4,  f.action_note_group_5,
                              f.action_note_group_6,  f.action_note_group_7,  f.action_note_group_8,
                              f.action_note_group_9,  f.action_note_group_10, f.action_note_group_11,
                              f.action_note_group_12, f.action_note_group_13, f.action_note_group_14};
  return actions[group];
}

// An action a deferred delete can release: the Language entry that was clicked is still
// inside its own triggered signal when the menu is rebuilt.
std::shared_ptr<QAction> LaterDeleted(QAction* action) {
  // The deleter runs when the last shared pointer goes, and deleteLater only posts the deletion,
  // so the action stays valid until control is back in the event loop.
  return std::shared_ptr<QAction>(action, [](QAction* a) { a->deleteLater(); });
}

}  // namespace

// The leading ampersand makes the first letter the keyboard mnemonic in menus. The tooltip is set
// separately without it: "Open" gives the text "&Open" and the tooltip "Open".
void MainWindow::SetActionText(QAction* action, const std::string& text) {
  action->setText(QStringLiteral("&") + Text(text));
  action->setToolTip(Text(text));
}

// The order matters: RetranslateTexts takes no language argument and reads whatever table is
// loaded at that moment. The entries of the language menu make the same two calls.
void MainWindow::SetLanguage(const QString& language) {
  strings_->SetLanguage(language);
  RetranslateTexts();
}

// Works from the loaded table and the stored preferences alone, so calling it again with the same
// language gives the same texts. Refilling a combo box moves its current index, which is why each
// of the three boxes has its choice read beforehand and set again afterwards.
void MainWindow::RetranslateTexts() {
  Ui_MainWindow& f = *ui_;
  const partivox_strings::Strings& s = *strings_;
  // Takes the name the table reports rather than the one asked for, so the stored preference and
  // the checked menu entry below come from the same source.
  preferences_->language_string = Text(strings_->CurrentLanguage());

  // Menus have titles and don't go through SetActionText, so the mnemonic ampersand is added here
  // by hand.
  f.menuFile->setTitle(QStringLiteral("&") + Text(s.GUI_MENU_FILE));
  f.menu_edit->setTitle(QStringLiteral("&") + Text(s.GUI_MENU_EDIT));
  f.menu_Recent->setTitle(QStringLiteral("&") + Text(s.GUI_MENU_RECENT));
  f.menu_view->setTitle(QStringLiteral("&") + Text(s.GUI_MENU_VIEW));
  f.menuTools->setTitle(QStringLiteral("&") + Text(s.GUI_MENU_TOOLS));
  f.menu_Help->setTitle(QStringLiteral("&") + Text(s.GUI_MENU_HELP));
  f.menulanguage->setTitle(QStringLiteral("&") + Text(s.GUI_MENU_LANGUAGE));

  // One independent check box per language file; only the loaded one is checked.
  f.menulanguage->clear();
  // The old entries belong to the window, not to the menu, so clearing the menu only takes them
  // out of it. Dropping these pointers is what schedules their deletion; without it each language
  // switch would leave another set of actions behind on the window.
  language_actions_.clear();
  const std::string current = strings_->CurrentLanguage();
  for (const QString& name : strings_->ListLanguages()) {
    auto* action = new QAction(this);
    action->setCheckable(true);
    action->setText(QStringLiteral("&") + name);
    // Setting the check from code emits toggled but not triggered, so building the menu can't
    // start another language switch.
    action->setChecked(name.toStdString() == current);
    // Owns copies of the window and the name: the entry itself is gone after the rebuild.
    connect(action, &QAction::triggered, action, [window = this, language = name]() {
      // A click has already flipped the entry's check mark by now. The rebuild puts it right:
      // choosing the language already in use unchecks its entry, and the new entry made for it
      // comes up checked again.
      window->strings_->SetLanguage(language);
      window->RetranslateTexts();
    });
    f.menulanguage->addAction(action);
    language_actions_.push_back(LaterDeleted(action));
  }

  // Action texts.
  SetActionText(f.action_open, s.GUI_MENU_OPEN);
  SetActionText(f.action_save, s.GUI_MENU_SAVE);
  SetActionText(f.action_save_as, s.GUI_MENU_SAVE_AS);
  SetActionText(f.action_export, s.GUI_MENU_EXPORT);
  SetActionText(f.action_undo, s.GUI_MENU_UNDO);
  SetActionText(f.action_redo, s.GUI_MENU_REDO);
  SetActionText(f.action_note_mode, s.GUI_NOTE_MODE);
  SetActionText(f.action_measure_mode, s.GUI_MEASURE_MODE);
  SetActionText(f.action_toggle_harmonic_lines, s.GUI_TOGGLE_HARMONIC_LINES);
  SetActionText(f.action_play_song, s.GUI_TIP_PLAY_SONG);
  SetActionText(f.action_play_notes, s.GUI_TIP_PLAY_NOTES);
  SetActionText(f.action_play_song_and_notes, s.GUI_TIP_PLAY_SONG_AND_NOTES);
  // These three share their strings with the entries of the playback region box filled further
  // down, so an action and its list entry read alike.
  SetActionText(f.action_select_play_here_to_end, s.GUI_PLAYBACK_HERE_TO_END);
  SetActionText(f.action_select_play_start_to_end, s.GUI_PLAYBACK_START_TO_END);
  SetActionText(f.action_select_play_selection, s.GUI_PLAYBACK_SELECTION);
  SetActionText(f.action_pause_resume, s.GUI_TIP_PAUSE);
  SetActionText(f.action_play_stop, s.GUI_PLAY_STOP);
  SetActionText(f.action_toggle_loop, s.GUI_TOGGLE_LOOP);
  SetActionText(f.action_toggle_triplets, s.TOGGLE_TRIPLETS);
  SetActionText(f.action_delete_selected_notes, s.GUI_DELETE_SELECTED_NOTES);
  SetActionText(f.action_scroll_to_start, s.GUI_GO_TO_START);
  SetActionText(f.action_scroll_to_end, s.GUI_GO_TO_END);
  SetActionText(f.action_keyboard_shortcuts, s.GUI_MENU_KEYBOARD_SHORTCUTS);
  SetActionText(f.action_close_file, s.GUI_MENU_CLOSE_FILE);
  SetActionText(f.action_preferences, s.GUI_MENU_PREFERENCES);
  SetActionText(f.action_print, s.PRINT);
  SetActionText(f.action_quit, s.GUI_MENU_EXIT);
  SetActionText(f.action_sheet_music, s.GUI_MENU_SHOW_SHEET_MUSIC);
  SetActionText(f.action_sheet_music_settings, s.SHEET_MUSIC_SETTINGS);
  SetActionText(f.action_settings_panel_checkbox, s.GUI_MENU_SIDE_PANEL);
  SetActionText(f.action_timeline_checkbox, s.GUI_MENU_TIMELINE);
  SetActionText(f.action_keyboard_checkbox, s.GUI_MENU_KEYBOARD);
  SetActionText(f.action_time_vertical_checkbox, s.GUI_MENU_TIME_VERTICAL);
  SetActionText(f.action_check_for_updates, s.GUI_MENU_CHECK_FOR_UPDATES);
  SetActionText(f.action_contents, s.GUI_MENU_DOCUMENTATION);
  SetActionText(f.action_send_feedback, s.GUI_MENU_SEND_FEEDBACK);
  SetActionText(f.action_about, s.GUI_MENU_ABOUT);
  SetActionText(f.action_application_data_folder, s.GUI_MENU_APP_DATA_FOLDER);
  SetActionText(f.action_lock_notes, s.GUI_LOCK_NOTES);
  SetActionText(f.action_unlock_notes, s.GUI_UNLOCK_NOTES);
  // The bound has to match the size of the table in NoteGroupAction. Numbers start at 0, as in the
  // note group box filled by InitGui: if the table's word were "Track", group 3 would read "&Track
  // 3".
  for (int group = 0; group < 15; ++group) {
    SetActionText(NoteGroupAction(f, group), s.GUI_PANEL_MIDI_TRACK + " " + std::to_string(group));
  }
  SetActionText(f.action_clear_recent_files, s.CLEAR_RECENT_FILES);
  SetActionText(f.action_autoset_selected_note_stops, s.AUTO_SET_NOTE_STOPS);
  SetActionText(f.action_use_dynamic_note_threshold, s.GUI_DYNAMIC_THRESHOLD);
  SetActionText(f.action_move_selected_notes, s.MOVE_SELECTED_NOTES);
  SetActionText(f.action_select_all, s.SELECT_ALL);
  SetActionText(f.action_copy, s.COPY);
  SetActionText(f.action_paste, s.PASTE);
  SetActionText(f.action_tap_downbeat, s.TAP_DOWNBEATS);
  // Shares its wording with the cancel button's tooltip; during a tapping run this action calls
  // that button's handler.
  SetActionText(f.action_cancel, s.GUI_BUTTON_CANCEL);

  // Tooltips.
  f.file_queue_scroll_area->setToolTip(Text(s.GUI_TIP_FILE_QUEUE));
  f.toggle_triplets_button->setToolTip(Text(s.TOGGLE_TRIPLETS));
  f.playback_speed_slider->setToolTip(Text(s.GUI_TIP_PLAYBACK_SPEED));
  // A label beside a control gets the control's own tooltip, so hovering over either one explains
  // the setting. The tempo, volume and zoom labels below follow the same pattern.
  f.playback_speed_label->setToolTip(Text(s.GUI_TIP_PLAYBACK_SPEED));
  f.candidate_notes_checkbox->setToolTip(Text(s.GUI_PANEL_CANDIDATE_NOTES));
  f.measure_lines_checkbox->setToolTip(Text(s.GUI_PANEL_SHOW_MEASURE_LINES));
  f.smallest_note_combobox->setToolTip(Text(s.GUI_PANEL_GRID_SIZE));
  f.playback_region_combobox->setToolTip(Text(s.GUI_TIP_PLAYBACK_REGION));
  f.spectrogram_checkbox->setToolTip(Text(s.GUI_PANEL_SPECTROGRAM));
  f.note_lines_checkbox->setToolTip(Text(s.GUI_PANEL_SHOW_NOTE_LINES));
  f.mouse_harmonic_lines_checkbox->setToolTip(Text(s.GUI_PANEL_SHOW_HARMONIC_LINES));
  f.beat_time_top_spinbox->setToolTip(Text(s.GUI_TIP_TIME_SIGNATURE_TOP));
  f.beat_time_bottom_combobox->setToolTip(Text(s.GUI_TIP_TIME_SIGNATURE_BOTTOM));
  f.beat_tempo_spinbox->setToolTip(Text(s.GUI_TIP_TEMPO));
  f.tempo_quarter_label->setToolTip(Text(s.GUI_TIP_TEMPO));
  f.tempo_equals_label->setToolTip(Text(s.GUI_TIP_TEMPO));
  f.beat_double_button->setToolTip(Text(s.GUI_TIP_DOUBLE_MEASURES));
  f.beat_halve_button->setToolTip(Text(s.GUI_TIP_HALVE_MEASURES));
  f.beat_add_button->setToolTip(Text(s.GUI_TIP_ADD_MEASURE));
  f.beat_remove_button->setToolTip(Text(s.GUI_TIP_REMOVE_MEASURE));
  f.shift_beats_left_button->setToolTip(Text(s.GUI_TIP_SHIFT_BEATS_LEFT));
  f.shift_beats_right_button->setToolTip(Text(s.GUI_TIP_SHIFT_BEATS_RIGHT));
  f.play_audio_button->setToolTip(Text(s.GUI_TIP_PLAY_SONG));
  f.play_notes_button->setToolTip(Text(s.GUI_TIP_PLAY_NOTES));
  f.play_notes_and_audio_button->setToolTip(Text(s.GUI_TIP_PLAY_SONG_AND_NOTES));
  f.playback_line_checkbox->setToolTip(Text(s.GUI_TIP_SHOW_PLAYBACK_LINE));
  f.playback_offset_spinbox->setToolTip(Text(s.GUI_TIP_PLAYBACK_LINE_OFFSET));
  f.pause_button->setToolTip(Text(s.GUI_TIP_PAUSE));
  f.stop_button->setToolTip(Text(s.GUI_TIP_STOP));
  f.loop_checkbox->setToolTip(Text(s.GUI_TIP_LOOP));
  f.audio_volume_label->setToolTip(Text(s.GUI_TIP_MUSIC_VOLUME));
  f.volumeSlider->setToolTip(Text(s.GUI_TIP_MUSIC_VOLUME));
  f.note_volume_label->setToolTip(Text(s.GUI_TIP_NOTE_VOLUME));
  f.note_volume_slider->setToolTip(Text(s.GUI_TIP_NOTE_VOLUME));
  f.vertical_zoom_label->setToolTip(Text(s.GUI_TIP_VERTICAL_ZOOM));
  f.vertical_zoom_slider->setToolTip(Text(s.GUI_TIP_VERTICAL_ZOOM));
  f.horizontal_zoom_label->setToolTip(Text(s.GUI_TIP_HORIZONTAL_ZOOM));
  f.horizontal_zoom_slider->setToolTip(Text(s.GUI_TIP_HORIZONTAL_ZOOM));
  f.show_notes_checkbox->setToolTip(Text(s.GUI_TIP_NOTE_THRESHOLD));
  f.note_threshold_slider->setToolTip(Text(s.GUI_TIP_NOTE_THRESHOLD));
  f.candidates_slider->setToolTip(Text(s.GUI_TIP_CANDIDATE_THRESHOLD));
  f.note_opacity_icon->setToolTip(Text(s.GUI_TIP_NOTE_OPACITY));
  f.notes_opacity_slider->setToolTip(Text(s.GUI_TIP_NOTE_OPACITY));
  f.spectrogram_opacity_icon->setToolTip(Text(s.GUI_TIP_SPECTROGRAM_OPACITY));
  f.spectrogram_opacity_slider->setToolTip(Text(s.GUI_TIP_SPECTROGRAM_OPACITY));
  f.lock_button->setToolTip(Text(s.GUI_LOCK_NOTES));
  f.unlock_button->setToolTip(Text(s.GUI_UNLOCK_NOTES));
  f.cancel_tapping_button->setToolTip(Text(s.GUI_BUTTON_CANCEL));
  f.done_tapping_button->setToolTip(Text(s.DONE_TAPPING));
  f.tap_button->setToolTip(Text(s.TAP_DOWNBEATS));

  // Labels and tab tooltips.
  f.midi_track_label->setText(Text(s.GUI_PANEL_MIDI_TRACK));
  f.grid_size_label->setText(Text(s.GUI_PANEL_GRID_SIZE));
  // Only kept here, not put on the label, because the text has to be broken into lines for the
  // width of the button first.
  contribute_text_ = Text(s.GUI_PANEL_CONTRIBUTE_FILE);
  f.time_signature_label->setText(Text(s.GUI_PANEL_TIME_SIGNAUTURE));
  f.key_signature_label->setText(Text(s.GUI_PANEL_KEY_SIGNATURE));
  f.tap_downbeats_button->setText(Text(s.TAP_DOWNBEATS));
  // Tabs are addressed by position: 0 is the notes page and 1 the measures page, so reordering the
  // pages would swap these tooltips.
  f.editor_tabs->setTabToolTip(0, Text(s.GUI_PANEL_NOTES));
  f.editor_tabs->setTabToolTip(1, Text(s.MEASURES));

  // The playback region survives the refill: its handler stores each passing index.
  const int playback_type = preferences_->playback_type;
  // Signals stay on here. With 2 stored, the index goes to -1 on the clear, to 0 when the first
  // item arrives, and back to 2 only at the end, so reading the preference after this point would
  // give a passing value.
  f.playback_region_combobox->clear();
  f.playback_region_combobox->addItem(Text(s.GUI_PLAYBACK_HERE_TO_END), 0);
  f.playback_region_combobox->addItem(Text(s.GUI_PLAYBACK_START_TO_END), 1);
  f.playback_region_combobox->addItem(Text(s.GUI_PLAYBACK_SELECTION), 2);
  // Item positions equal the stored values 0 to 2. Anything outside that range, such as -1 or 3,
  // selects the first entry.
  f.playback_region_combobox->setCurrentIndex(playback_type >= 0 && playback_type <= 2 ? playback_type : 0);

  // A language switch must never record a smallest-note edit.
  {
    QComboBox* box = f.smallest_note_combobox;
    // The earlier blocking state is kept and put back afterwards, so a caller that had already
    // blocked this box still finds it blocked.
    const bool was_blocked = box->blockSignals(true);
    const int index = box->currentIndex();
    box->clear();
    // The choice is restored by position, not by text, so this order must stay the same in every
    // language.
    for (const std::string* text : {&s.GUI_PANEL_QUARTER_NOTE, &s.GUI_PANEL_EIGHTH_NOTE, &s.GUI_PANEL_SIXTEENTH_NOTE,
                                    &s.GUI_PANEL_THIRTY_SECOND_NOTE, &s.GUI_PANEL_SIXTY_FOURTH_NOTE,
                                    &s.GUI_PANEL_ONE_TWENTY_EIGHTH_NOTE}) {
      box->addItem(Text(*text));
    }
    // Needed even when nothing was selected: adding the first item to an empty box selects it, and
    // setting -1 clears that again.
    box->setCurrentIndex(index);
    box->blockSignals(was_blocked);
  }
  // New items come enabled: grey again those the job's time signatures rule out.
  UpdateSmallestNoteCombo();

  // Read before the box is cleared, since clearing and refilling change its current index with
  // signals on.
  const int color_map_idx = preferences_->color_map_idx;
  f.color_map_comboBox->clear();
  for (const std::string* text : {&s.GUI_PANEL_RAINBOW, &s.GUI_PANEL_BLUE, &s.GUI_PANEL_GREEN, &s.GUI_PANEL_ORANGE}) {
    f.color_map_comboBox->addItem(Text(*text));
  }
  const int map_count = static_cast<int>(display_manager_->ColorMaps().size());
  // Limits the stored index to the maps that exist: with four maps, 7 becomes 3 and -2 becomes 0.
  // The outer max comes last so that an empty map list, where the upper limit is -1, still gives
  // 0.
  const int map_index = std::max(0, std::min(color_map_idx, map_count - 1));
  // The box holds four names whatever the number of maps. With six maps and 5 stored, the index
  // has no entry here and the box stays on its first item.
  if (map_index < f.color_map_comboBox->count()) f.color_map_comboBox->setCurrentIndex(map_index);

  BeatSelected();
  // Zeroed before the layout call, so that widths belonging to the previous language's texts
  // aren't carried over.
  tab_page_widths_[0] = tab_page_widths_[1] = 0;
  ApplyPanelLayout();
}
