/*
 * Copies the preferences record into the widgets when built and back again in ApplyToPreferences
 * once the dialog is accepted; in between, edits live in the widgets alone. setupUi connects the
 * on_ slots by name, so the constructor's own setters already run them and they update the labels.
 * Later those slots log changes, and the scale slider also announces its factor at once, which is
 * why a rejected dialog must announce the stored factor again.
 */
#include "dialogs/preferences/PreferencesDialog.h"

#include <QFileDialog>
#include <QThread>
#include <algorithm>

#include "dialogs/forms/FormTexts.h"
#include "model/settings/Preferences.h"
#include "model/util/PathText.h"

namespace {

// Gives "1" or "0" for the log lines.
QString Flag(bool checked) { return QString::number(static_cast<int>(checked)); }

}  // namespace

// preferences and strings are used without a null test and kept as plain pointers, so both must
// exist for as long as the dialog does.
PreferencesDialog::PreferencesDialog(Preferences* preferences, const partivox_strings::Strings* strings,
                                     QWidget* parent)
    : QDialog(parent), preferences_(preferences), strings_(strings), ui_(new Ui_PreferencesDialog) {
  // From here on the by-name slots see the changes below; nothing listens to the dialog's
  // signals yet, so opening it logs nothing and leaves the window's scale alone.
  ui_->setupUi(this);
  form_texts::ApplyPreferencesDialogTexts(*ui_, *this, *strings_);

  ui_->auto_check_for_updates_checkbox->setChecked(preferences_->check_for_updates_on_open);
  ui_->auto_open_sheet_music_checkbox->setChecked(preferences_->open_sheet_music_after_processing);
  ui_->send_usage_checkbox->setChecked(preferences_->send_usage_information);
  ui_->default_save_folder_line_edit->setText(preferences_->default_save_folder);
  // The record holds two flags for three choices: the internal viewer wins if both are set, and
  // the external program is chosen when neither is.
  if (preferences_->use_internal_viewer)
    ui_->internal_viewer_radio_button->setChecked(true);
  else if (preferences_->use_local_browser)
    ui_->local_browser_radio_button->setChecked(true);
  else
    ui_->external_program_radio_button->setChecked(true);
  ui_->external_program_line_edit->setText(preferences_->external_viewer_path);

  const int most = ThreadCountMaximum(QThread::idealThreadCount());
  ui_->thread_count_slider->setMinimum(1);
  ui_->thread_count_slider->setMaximum(most);
  // The range is set first because a slider forces its value into the current range. With a
  // maximum of 8, a stored count of 16 shows as 8 and a stored 0 as 1, and Ok then saves the value
  // shown.
  ui_->thread_count_slider->setValue(std::clamp(preferences_->thread_count, 1, most));
  // The label is filled even when the value equals the form's and no change fired.
  on_thread_count_slider_sliderMoved(ui_->thread_count_slider->value());

  ui_->ui_scale_slider->setValue(ScalePercent(preferences_->ui_scale_factor));
  if (preferences_->do_re_mi)
    ui_->do_re_mi_radio_button->setChecked(true);
  else
    ui_->abc_radio_button->setChecked(true);

  connect(this, &QDialog::accepted, this, &PreferencesDialog::ApplyToPreferences);
  connect(this, &QDialog::rejected, this, &PreferencesDialog::RestoreUiScale);
  setWindowTitle(form_texts::Text(strings_->GUI_WINDOW_TITLE_PREFERENCES));
  adjustSize();
}

PreferencesDialog::~PreferencesDialog() { delete ui_; }

int PreferencesDialog::ThreadCountMaximum(int ideal_thread_count) {
  return ideal_thread_count > 0 ? ideal_thread_count : 6;
}

int PreferencesDialog::ScalePercent(double ui_scale_factor) {
  // The slider holds the result to its range; clamp first so no factor overflows an int.
  return static_cast<int>(std::clamp(ui_scale_factor * 100.0 + 0.5, -1.0, 100000.0));
}

// The only place in the dialog that writes the record. Choosing the external program is stored as
// both viewer flags false, which the constructor reads back the same way.
void PreferencesDialog::ApplyToPreferences() {
  preferences_->check_for_updates_on_open = ui_->auto_check_for_updates_checkbox->isChecked();
  preferences_->open_sheet_music_after_processing = ui_->auto_open_sheet_music_checkbox->isChecked();
  preferences_->send_usage_information = ui_->send_usage_checkbox->isChecked();
  preferences_->thread_count = ui_->thread_count_slider->value();
  preferences_->default_save_folder = ui_->default_save_folder_line_edit->text();
  preferences_->use_internal_viewer = ui_->internal_viewer_radio_button->isChecked();
  preferences_->use_local_browser = ui_->local_browser_radio_button->isChecked();
  preferences_->external_viewer_path = ui_->external_program_line_edit->text();
  // The inverse of ScalePercent: 115 on the slider is stored as 1.15.
  preferences_->ui_scale_factor = ui_->ui_scale_slider->value() / 100.0;
  preferences_->do_re_mi = ui_->do_re_mi_radio_button->isChecked();
  emit log_message(QStringLiteral("Preferences saved"));
}

// The record still holds the factor from before the preview, since slider moves do not write to
// it.
void PreferencesDialog::RestoreUiScale() { emit ui_scale_changed(preferences_->ui_scale_factor); }

// Like the two slots below, this only logs the change; the setting itself is stored on Ok.
void PreferencesDialog::on_send_usage_checkbox_toggled(bool checked) {
  emit log_message(JoinText(QStringLiteral("Send usage information: value="), Flag(checked)));
}

void PreferencesDialog::on_auto_check_for_updates_checkbox_toggled(bool checked) {
  emit log_message(QStringLiteral("Auto check for updates: value=") + Flag(checked));
}

void PreferencesDialog::on_auto_open_sheet_music_checkbox_toggled(bool checked) {
  emit log_message(QStringLiteral("Auto open sheet music: value=") + Flag(checked));
}

// Changes the label alone and logs nothing, so that a drag, a value change and the constructor can
// all use it.
void PreferencesDialog::on_thread_count_slider_sliderMoved(int position) {
  // Only the template is filled: a "%1" inside the language text stays as it is.
  ui_->thread_count_label->setText(form_texts::Text(strings_->NUMBER_OF_CORES) +
                                   QStringLiteral(" (%1)").arg(position));
}

void PreferencesDialog::on_thread_count_slider_valueChanged(int value) {
  // Qt emits sliderMoved only while the handle is dragged, so changes by keyboard or setValue need
  // the label updated from here.
  on_thread_count_slider_sliderMoved(value);
  emit log_message(QStringLiteral("Thread count: value=") + QString::number(value));
}

void PreferencesDialog::on_save_folder_browse_button_clicked() {
  // Starts at the stored folder, not at an earlier choice in this opening.
  const QString chosen = QFileDialog::getExistingDirectory(
      this, form_texts::Text(strings_->GUI_WINDOW_TITLE_DEFAULT_SAVE_FOLDER), preferences_->default_save_folder,
      QFileDialog::ShowDirsOnly);
  // Cancelling gives an empty string, which must not wipe the folder already in the field.
  if (!chosen.isEmpty()) ui_->default_save_folder_line_edit->setText(chosen);
}

void PreferencesDialog::on_external_program_button_clicked() {
  const QString chosen = QFileDialog::getOpenFileName(
      this, form_texts::Text(strings_->GUI_WINDOW_TITLE_EXTERNAL_SHEET_MUSIC_PROGRAM),
      preferences_->external_viewer_path, QString());
  // As with the save folder, a cancelled chooser leaves the field alone, and a chosen path reaches
  // the record only on Ok.
  if (!chosen.isEmpty()) ui_->external_program_line_edit->setText(chosen);
}

void PreferencesDialog::on_ui_scale_slider_valueChanged(int value) {
  ui_->ui_scaling_value_label->setText(QStringLiteral("(") + QString::number(static_cast<double>(value), 'f', 0) +
                                       QStringLiteral("%)"));
  // Sent for every change of value, so the window can follow the slider: 125 shows "(125%)" and
  // sends 1.25. The stored factor stays unchanged for RestoreUiScale.
  emit ui_scale_changed(value / 100.0);
}
