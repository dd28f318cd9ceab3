// The file row: the format step and the file-name label.
#include "dialogs/saveas/SaveAsDialog.h"
#include "model/tables/FileTypes.h"
#include "model/util/PathText.h"

void SaveAsDialog::on_format_combobox_currentIndexChanged(int) {
  const int format = FormatIndex();
  ui_->filename_lineedit->setText(ReplaceSuffix(ui_->filename_lineedit->text(), ExportTypeExtension(format)));
  const bool sheet = format == EXPORT_MUSICXML || format == EXPORT_PDF;
  ui_->options_groupbox->setVisible(sheet);
  ui_->midi_options_box->setVisible(format == EXPORT_MIDI);
  ui_->pvxd_options_groupbox->setVisible(format == EXPORT_PVXD);
  ui_->make_default_checkbox->setVisible(sheet || format == EXPORT_MIDI || format == EXPORT_CSV);
}

void SaveAsDialog::on_filename_lineedit_textChanged(const QString& text) {
  // The highlighted name is the one that OK replaces without asking.
  const bool own_file = text == initial_path_;
  ui_->filename_label->setText(
      QString::fromStdString(own_file ? strings_->GUI_SAVE_FILENAME_AUTO_OVERWRITE : strings_->GUI_SAVE_FILENAME));
  const QString style = own_file ? QStringLiteral("color: #fbc567") : QString();
  ui_->filename_lineedit->setStyleSheet(style);
  ui_->filename_label->setStyleSheet(style);
}
