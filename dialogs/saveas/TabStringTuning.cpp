/*
 * Runs one tablature string's row: when the 1-based key box changes, its label takes the 0-based
 * key's name, so 1 asks for KeyName(0).
 */
#include "dialogs/saveas/TabStringTuning.h"

#include "model/pitch/NoteNames.h"

TabStringTuning::TabStringTuning(const NoteNames* note_names, QWidget* parent)
    : QWidget(parent), note_names_(note_names), ui_(new Ui_StringKeyTuningWidget) {
  ui_->setupUi(this);
}

TabStringTuning::~TabStringTuning() { delete ui_; }

void TabStringTuning::on_key_idx_spinbox_valueChanged(int) {
  if (note_names_) ui_->key_name_label->setText(note_names_->KeyName(ui_->key_idx_spinbox->value() - 1));
}
