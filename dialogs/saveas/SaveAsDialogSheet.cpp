// The sheet-music options' slots: key ranges, staffs and clefs by note group, instrument
// presets, notation and the tablature string rows.
#include <QComboBox>
#include <QSpinBox>
#include <algorithm>

#include "dialogs/saveas/InstrumentPresets.h"
#include "dialogs/saveas/SaveAsDialog.h"
#include "dialogs/saveas/TabStringTuning.h"
#include "model/pitch/NoteNames.h"

void SaveAsDialog::SetKeyRange(QSpinBox* lowest, QSpinBox* highest, int lowest_value, int highest_value) {
  // Setting the low end first would clamp it to the old high end's bound when the new range
  // lies higher; the high end then goes first and lifts that bound.
  if (lowest_value > lowest->maximum()) {
    highest->setValue(highest_value);
    lowest->setValue(lowest_value);
  } else {
    lowest->setValue(lowest_value);
    highest->setValue(highest_value);
  }
}

// The range slots keep the highest key at least min_key_span_ above the lowest by moving the
// partner's bound, never its value, so no range slot runs inside another. A nested run would
// find the mutex held; it must not block the GUI thread, so it goes on without it.
void SaveAsDialog::LowestKeyChanged(QSpinBox* highest, int value) {
  const std::unique_lock<std::mutex> lock(range_mutex_, std::try_to_lock);
  const int v = std::clamp(value, 1, 88);
  highest->setMinimum(std::min(v + min_key_span_, 88));
  UpdateKeyNameLabels();
}

void SaveAsDialog::HighestKeyChanged(QSpinBox* lowest, int value) {
  const std::unique_lock<std::mutex> lock(range_mutex_, std::try_to_lock);
  const int v = std::clamp(value, 1, 88);
  lowest->setMaximum(std::max(v - min_key_span_, 1));
  UpdateKeyNameLabels();
}

void SaveAsDialog::on_lowest_note_spinbox_valueChanged(int value) {
  LowestKeyChanged(ui_->highest_note_spinbox, value);
}

void SaveAsDialog::on_highest_note_spinbox_valueChanged(int value) {
  HighestKeyChanged(ui_->lowest_note_spinbox, value);
}

void SaveAsDialog::on_midi_lowest_note_spinbox_valueChanged(int value) {
  LowestKeyChanged(ui_->midi_highest_note_spinbox, value);
}

void SaveAsDialog::on_midi_highest_note_spinbox_valueChanged(int value) {
  HighestKeyChanged(ui_->midi_lowest_note_spinbox, value);
}

void SaveAsDialog::on_treble_start_spinbox_valueChanged(int value) {
  if (value >= 1 && value <= 88 && note_names_) ui_->treble_start_label->setText(note_names_->KeyName(value - 1));
}

void SaveAsDialog::on_bass_and_treble_checkbox_toggled(bool checked) {
  ui_->clef_assignment_groupbox->setEnabled(checked);
}

void SaveAsDialog::on_note_group_combobox_currentTextChanged(const QString& text) {
  ui_->clef_by_midi_voice_radiobutton->setChecked(true);
  const int group = text.toInt() + 1;  // groups are listed from 0
  const int staff = staff_by_group_.emplace(group, 0).first->second;
  const auto row = std::find(clef_staff_values_.begin(), clef_staff_values_.end(), staff);
  if (row == clef_staff_values_.end()) return;  // a staff code the list does not offer
  ui_->clef_combobox->setCurrentIndex(int(row - clef_staff_values_.begin()));
  if (!ui_->bass_and_treble_checkbox->isChecked()) ui_->bass_and_treble_checkbox->setChecked(true);
}

void SaveAsDialog::on_clef_combobox_currentIndexChanged(int index) {
  ui_->clef_by_midi_voice_radiobutton->setChecked(true);
  if (index < 0 || index >= int(clef_staff_values_.size())) return;
  staff_by_group_[ui_->note_group_combobox->currentText().toInt() + 1] = clef_staff_values_[size_t(index)];
  if (!ui_->bass_and_treble_checkbox->isChecked()) ui_->bass_and_treble_checkbox->setChecked(true);
}

void SaveAsDialog::on_instrument_combobox_currentIndexChanged(const QString& text) {
  const std::string name = text.toStdString();
  const std::vector<InstrumentPreset> presets = BuildInstrumentPresets(*strings_);
  const auto found = std::find_if(presets.begin(), presets.end(),
                                  [&](const InstrumentPreset& p) { return p.name == name; });
  if (found == presets.end()) return;
  const InstrumentPreset& preset = *found;
  instrument_allows_tablature_ = preset.allows_tablature;
  if (preset.allows_tablature) {
    ui_->string_notation_format_groupbox->show();
  } else {
    ui_->string_sheet_music_radio_button->setChecked(true);
    ui_->string_notation_format_groupbox->hide();
  }
  // The custom entry keeps the user's own settings and opens them.
  if (preset.name == strings_->CUSTOM) {
    SetAdvancedOpen(true);
    return;
  }
  ui_->octave_shift_spinbox->setValue(preset.octave_shift);
  ui_->semitone_shift_spinbox->setValue(preset.semitone_shift);
  SetKeyRange(ui_->lowest_note_spinbox, ui_->highest_note_spinbox, preset.lowest_note_idx + 1,
              preset.highest_note_idx + 1);
  if (preset.bass_clef && preset.treble_clef) ui_->bass_and_treble_checkbox->setChecked(true);
  else if (preset.bass_clef) ui_->bass_clef_only_checkbox->setChecked(true);
  else ui_->treble_clef_only_checkbox->setChecked(true);
  ui_->num_frets_spinbox->setValue(preset.frets);
  ui_->num_strings_spinbox->setValue(int(preset.string_keys.size()));
  for (size_t i = 0; i < preset.string_keys.size() && i < string_tunings_.size(); ++i)
    string_tunings_[i]->KeySpinBox()->setValue(preset.string_keys[i] + 1);
  midi_program_ = preset.midi_program;
}

void SaveAsDialog::on_string_sheet_music_radio_button_toggled(bool) {
  // Either way the notation turns, the preset's range, shifts, staffs and strings come back.
  on_instrument_combobox_currentIndexChanged(ui_->instrument_combobox->currentText());
}

void SaveAsDialog::on_string_format_tablature_radio_button_toggled(bool checked) {
  ui_->tablature_options_groupbox->setVisible(checked);
}

void SaveAsDialog::on_num_strings_spinbox_valueChanged(int count) { SetStringRowCount(count); }

TabStringTuning* SaveAsDialog::MakeStringRow() { return new TabStringTuning(note_names_); }

void SaveAsDialog::SetStringRowCount(int count) {
  while (int(string_tunings_.size()) < count) {
    TabStringTuning* row = MakeStringRow();
    string_tunings_.push_back(row);
    ui_->tablature_string_keys_layout->addWidget(row);
  }
  while (int(string_tunings_.size()) > count) {
    // Gone at once, from the list and the layout; nothing else holds the row.
    TabStringTuning* row = string_tunings_.back();
    string_tunings_.pop_back();
    delete row;
  }
  adjustSize();
}

void SaveAsDialog::on_advanced_button_clicked(bool checked) { SetAdvancedOpen(checked); }

void SaveAsDialog::on_reset_button_clicked() {
  ui_->bass_and_treble_checkbox->setChecked(true);
  ui_->move_within_range_radio_button->setChecked(true);
  ui_->octave_shift_spinbox->setValue(0);
  ui_->semitone_shift_spinbox->setValue(0);
  ui_->lowest_note_spinbox->setValue(1);
  ui_->highest_note_spinbox->setValue(88);
  ui_->clef_by_key_radiobutton->setChecked(true);
  ui_->treble_start_spinbox->setValue(40);
  ui_->instrument_combobox->setCurrentIndex(0);
  ui_->string_sheet_music_radio_button->setChecked(true);
  ui_->smallest_note_combobox->setCurrentText(QString::fromStdString(strings_->GUI_PANEL_SIXTEENTH_NOTE));
}

void SaveAsDialog::SetAdvancedOpen(bool open) {
  ui_->advanced_button->setChecked(open);
  ui_->advanced_button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  ui_->advanced_options->setVisible(open);
  ui_->options_groupbox->adjustSize();
  adjustSize();
}
