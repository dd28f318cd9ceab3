// The MIDI options' own slots.
#include "dialogs/saveas/SaveAsDialog.h"
#include "model/tables/GeneralMidiNames.h"

void SaveAsDialog::on_constant_volume_checkbox_stateChanged(int state) {
  ui_->constant_volume_spinbox->setEnabled(state != Qt::Unchecked);
}

void SaveAsDialog::on_midi_instrument_spinbox_valueChanged(int value) {
  const std::vector<std::string> names = GeneralMidiInstrumentNames();
  if (value >= 1 && value <= int(names.size()))
    ui_->midi_instrument_label->setText(QString::fromStdString(names[size_t(value - 1)]));
}
