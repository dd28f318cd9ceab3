// The MIDI options' own slots.
#include "dialogs/saveas/SaveAsDialog.h"
#include "model/tables/GeneralMidiNames.h"

// Qt::PartiallyChecked would count as on too, since only Unchecked disables the volume box.
void SaveAsDialog::on_constant_volume_checkbox_stateChanged(int state) {
  ui_->constant_volume_spinbox->setEnabled(state != Qt::Unchecked);
}

void SaveAsDialog::on_midi_instrument_spinbox_valueChanged(int value) {
  const std::vector<std::string> names = GeneralMidiInstrumentNames();
  // The spin box counts from 1 and the names from 0, so 1 shows names[0]; a number past the list
  // leaves the old name standing.
  if (value >= 1 && value <= int(names.size()))
    ui_->midi_instrument_label->setText(QString::fromStdString(names[size_t(value - 1)]));
}

void SaveAsDialog::on_midi_reset_button_clicked() {
  ui_->constant_volume_spinbox->setValue(64);
  ui_->constant_volume_checkbox->setChecked(false);
  ui_->midi_tempos_auto_radio_button->setChecked(true);
  ui_->midi_use_rounded_timing_checkbox->setChecked(false);
  ui_->midi_instrument_spinbox->setValue(ui_->midi_instrument_spinbox->minimum());
  ui_->midi_octave_shift_spinbox->setValue(0);
  ui_->midi_semitone_shift_spinbox->setValue(0);
  // The low end goes first: its slot drops the high box's minimum to 1 + min_key_span_, and 88 is
  // within that bound.
  ui_->midi_lowest_note_spinbox->setValue(1);
  ui_->midi_highest_note_spinbox->setValue(88);
  ui_->midi_move_within_range_radio_button->setChecked(true);
}
