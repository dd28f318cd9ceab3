// The language texts that replace the form's English ones while the dialog is built. Every
// entry is set as it stands, an empty one included. The tablature group's title, the frets
// and strings labels, the format list's tool tip and the untitled clef-assignment group keep
// the form's texts in every language.
#include <QPushButton>

#include "dialogs/saveas/SaveAsDialog.h"

namespace {

// QString::fromStdString reads the entry as UTF-8, so the language texts must be held in that
// encoding. An empty entry gives an empty QString, which blanks the widget's text.
QString Text(const std::string& entry) { return QString::fromStdString(entry); }

}  // namespace

// Like the two methods below, this dereferences strings_ unchecked, so the pointer has to be set
// before any of the three is called.
void SaveAsDialog::ApplyFileTexts() {
  ui_->browse_button->setText(Text(strings_->BROWSE_FOR_FILE));
  ui_->filename_label->setText(Text(strings_->GUI_SAVE_FILENAME));
  ui_->format_label->setText(Text(strings_->FORMAT));
}

// Beyond setting captions, this rebuilds the smallest-note list, which loses the current choice:
// Qt makes the first item added to an empty combo box current. A stored or default note length
// therefore has to be selected after this call.
void SaveAsDialog::ApplySheetTexts() {
  const partivox_strings::Strings& t = *strings_;
  ui_->options_groupbox->setTitle(Text(t.XML_MIDI_OPTIONS));
  ui_->title_label->setText(Text(t.TITLE));
  ui_->smallest_note_label->setText(Text(t.GUI_PANEL_GRID_SIZE));
  // Item i stands for 2 to the power i grid steps per quarter note.
  ui_->smallest_note_combobox->clear();
  // The order of this list carries the meaning, so a new length must go where its power of two
  // belongs: the sixteenth is item 2, hence 4 steps per quarter. The reset slot finds that item by
  // the same GUI_PANEL_SIXTEENTH_NOTE text, so both places must use one entry. Pointers spare a
  // copy of each string.
  for (const std::string* text : {&t.GUI_PANEL_QUARTER_NOTE, &t.GUI_PANEL_EIGHTH_NOTE, &t.GUI_PANEL_SIXTEENTH_NOTE,
                                  &t.GUI_PANEL_THIRTY_SECOND_NOTE, &t.GUI_PANEL_SIXTY_FOURTH_NOTE,
                                  &t.GUI_PANEL_ONE_TWENTY_EIGHTH_NOTE})
    ui_->smallest_note_combobox->addItem(Text(*text));
}

// Only captions and titles change here, no value or check state, so the calls don't depend on one
// another's order. Buttons and group boxes take a single ampersand in an entry as a mnemonic mark;
// a literal one has to be doubled.
void SaveAsDialog::ApplyOtherTexts() {
  const partivox_strings::Strings& t = *strings_;
  ui_->instrument_label->setText(Text(t.INSTRUMENT));
  ui_->make_default_checkbox->setText(Text(t.SAVE_AS_DEFAULT));
  ui_->advanced_button->setText(Text(t.BUTTON_ADVANCED_OPTIONS));
  ui_->clefs_groupbox->setTitle(Text(t.MUSIC_STAFFS));
  ui_->bass_and_treble_checkbox->setText(Text(t.STAFFS_TREBLE_AND_BASS));
  ui_->treble_clef_only_checkbox->setText(Text(t.STAFFS_TREBLE_ONLY));
  ui_->bass_clef_only_checkbox->setText(Text(t.STAFFS_BASS_ONLY));
  ui_->clef_by_key_radiobutton->setText(Text(t.SWITCH_BASS_TO_TREBLE_KEY));
  ui_->clef_by_midi_voice_radiobutton->setText(Text(t.SET_CLEF_BY_MIDI_VOICE));
  ui_->key_change_groupbox->setTitle(Text(t.TRANSPOSE));
  ui_->octave_shift_label->setText(Text(t.OCTAVE_SHIFT));
  ui_->semitone_shift_label->setText(Text(t.SEMITONE_SHIFT));
  ui_->custom_note_range_group->setTitle(Text(t.WRITTEN_NOTE_RANGE));
  ui_->from_key_label->setText(Text(t.FROM_PIANO_KEY));
  ui_->to_key_label->setText(Text(t.TO_PIANO_KEY));
  ui_->move_within_range_radio_button->setText(Text(t.MOVE_NOTES_INTO_RANGE));
  ui_->remove_outside_notes_radio_button->setText(Text(t.REMOVE_NOTES_OUTSIDE_RANGE));
  ui_->reset_button->setText(Text(t.RESET));
  ui_->midi_reset_button->setText(Text(t.RESET));
  ui_->midi_options_box->setTitle(Text(t.MIDI_OPTIONS));
  ui_->constant_volume_checkbox->setText(Text(t.CONSTANT_NOTE_VOLUME));
  ui_->timing_groupBox->setTitle(Text(t.TIMING));
  ui_->midi_tempos_auto_radio_button->setText(Text(t.MIDI_AUTO_TEMPOS));
  ui_->midi_tempos_annotated_radio_button->setText(Text(t.MIDI_ANNOTATED_TEMPOS));
  ui_->midi_tempos_constant_radio_button->setText(Text(t.MIDI_CONSTANT_TEMPO));
  ui_->midi_use_rounded_timing_checkbox->setText(Text(t.MIDI_MUSICAL_TIMING));
  ui_->midi_instrument_number_label->setText(Text(t.MIDI_INSTRUMENT_NUMBER));
  // The widgets ending in _2 share the entries of their namesakes above, except the range group,
  // which is titled FILTER_NOTES instead of WRITTEN_NOTE_RANGE. A changed entry thus shows in both
  // places.
  ui_->key_change_groupbox_2->setTitle(Text(t.TRANSPOSE));
  ui_->octave_shift_label_2->setText(Text(t.OCTAVE_SHIFT));
  ui_->semitone_shift_label_2->setText(Text(t.SEMITONE_SHIFT));
  ui_->custom_note_range_group_2->setTitle(Text(t.FILTER_NOTES));
  ui_->from_key_label_2->setText(Text(t.FROM_PIANO_KEY));
  ui_->to_key_label_2->setText(Text(t.TO_PIANO_KEY));
  ui_->midi_move_within_range_radio_button->setText(Text(t.MOVE_NOTES_INTO_RANGE));
  ui_->midi_remove_outside_notes_radio_button->setText(Text(t.REMOVE_NOTES_OUTSIDE_RANGE));
  ui_->pvxd_options_groupbox->setTitle(Text(t.PVXD_OPTIONS));
  ui_->pvxd_compact_checkbox->setText(Text(t.PVXD_COMPACT));
  ui_->mono_audio_checkbox->setText(Text(t.PVXD_MONO_AUDIO));
  // button() returns null for a standard button the box doesn't have, so the form must keep both
  // Ok and Cancel. Replacing the text leaves each button's role as it was.
  ui_->buttonBox->button(QDialogButtonBox::Ok)->setText(Text(t.GUI_BUTTON_OK));
  ui_->buttonBox->button(QDialogButtonBox::Cancel)->setText(Text(t.GUI_BUTTON_CANCEL));
  ui_->string_notation_format_groupbox->setTitle(Text(t.NOTATION_FORMAT));
  ui_->string_sheet_music_radio_button->setText(Text(t.SHEET_MUSIC));
  ui_->string_format_tablature_radio_button->setText(Text(t.TABLATURE));
}
