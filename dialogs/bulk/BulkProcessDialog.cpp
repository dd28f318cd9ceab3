/*
 * Lets the user choose a folder and a format for a batch, starting from the stored preferences. Ok
 * goes through accept, which refuses a missing folder; when it passes, QDialog emits accepted and
 * ApplyToPreferences stores the folders before exec returns. The caller then reads the choices
 * from the form, which lives as long as the dialog object.
 */
#include "dialogs/bulk/BulkProcessDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "dialogs/forms/FormTexts.h"
#include "model/settings/Preferences.h"
#include "model/tables/FileTypes.h"

BulkProcessDialog::BulkProcessDialog(const QStringList& inputs, const partivox_strings::Strings* strings,
                                     Preferences* preferences, QWidget* parent)
    : QDialog(parent), strings_(strings), preferences_(preferences) {
  // canonicalFilePath resolves the file's own link and the dot segments; it is empty for a
  // file that does not exist.
  const QString canonical = inputs.isEmpty() ? QString() : QFileInfo(inputs.last()).canonicalFilePath();
  if (!canonical.isEmpty()) input_folder_ = QFileInfo(canonical).path();

  ui_ = new Ui_BulkProcessDialog;
  ui_->setupUi(this);
  form_texts::ApplyBulkProcessDialogTexts(*ui_, *this, *strings_);
  ui_->save_folder_lineedit->setText(preferences_->default_save_folder);
  switch (preferences_->export_format_enum) {
    case EXPORT_MUSICXML: ui_->xml_radio_button->setChecked(true); break;
    case EXPORT_PDF: ui_->pdf_radio_button->setChecked(true); break;
    case EXPORT_MIDI: ui_->midi_radio_button->setChecked(true); break;
    case EXPORT_PVXD: ui_->pvxd_radio_button->setChecked(true); break;
    case EXPORT_CSV: ui_->csv_radio_button->setChecked(true); break;
    default: break;  // the form's MusicXML stays checked
  }
  connect(this, &QDialog::accepted, this, &BulkProcessDialog::ApplyToPreferences);
  adjustSize();
}

BulkProcessDialog::~BulkProcessDialog() { delete ui_; }

// Returning without QDialog::accept leaves the dialog open and its exec running, and accepted is
// not emitted, so the preferences stay as they were.
void BulkProcessDialog::accept() {
  // A folder removed since it was stored would make the whole batch vanish without a word.
  if (!SaveFolderExists()) {
    emit Message(strings_->SAVE_FOLDER_DOES_NOT_EXIST + SaveFolder().toStdString(), false);
    return;
  }
  QDialog::accept();
}

// The mirror of the constructor's switch. MusicXML is the fallback, so a format added to the form
// needs a branch in both places.
int BulkProcessDialog::FormatIndex() const {
  if (ui_->pvxd_radio_button->isChecked()) return EXPORT_PVXD;
  if (ui_->midi_radio_button->isChecked()) return EXPORT_MIDI;
  if (ui_->pdf_radio_button->isChecked()) return EXPORT_PDF;
  if (ui_->csv_radio_button->isChecked()) return EXPORT_CSV;
  return EXPORT_MUSICXML;
}

QString BulkProcessDialog::SaveFolder() const { return ui_->save_folder_lineedit->text(); }

bool BulkProcessDialog::SaveFolderExists() const { return QDir(SaveFolder()).exists(); }

// Keeps only the two folders; the chosen format goes to the caller through FormatIndex, and the
// stored export format does not change.
void BulkProcessDialog::ApplyToPreferences() {
  if (!SaveFolderExists()) return;
  preferences_->default_save_folder = SaveFolder();
  preferences_->default_song_folder = input_folder_;
}

void BulkProcessDialog::on_browse_button_clicked() {
  const QDir field(SaveFolder());
  const QString start = field.exists() ? field.canonicalPath() : preferences_->default_save_folder;
  const QString chosen = QFileDialog::getExistingDirectory(
      this, form_texts::Text(strings_->GUI_WINDOW_TITLE_DEFAULT_SAVE_FOLDER), start, QFileDialog::ShowDirsOnly);
  // An empty result means the chooser was cancelled: the field keeps its text.
  if (!chosen.isEmpty()) ui_->save_folder_lineedit->setText(chosen);
}
