/*
 * Builds each form inside a host that writes down the slots it receives, so that a form test can
 * check what a click or a changed value set off. All the constructors go through one helper, which
 * names the host, sets up the form and then marks the end of setup in the log. The accept and
 * reject slots add their entry and then pass on to QDialog, so the dialog really closes with a
 * result; the other slots only log, with their argument where they have one.
 */
#include "FormHosts.h"

namespace {
// The order matters. The name is set first because generated setupUi code gives its default name
// only to an object that has none. SetupDone comes last so that slots fired while the form is
// being built can be told from those a test causes.
template <typename Host>
void Build(Host* host, const QString& name) {
  if (!name.isEmpty()) host->setObjectName(name);
  host->form.setupUi(host);
  host->log.SetupDone();
}
QString Arg(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

OpenDialogHost::OpenDialogHost(const QString& name) { Build(this, name); }
// The entry is added before the base call, which closes the dialog and emits its signals, so
// whatever reacts to those already finds it in the log.
void OpenDialogHost::accept() {
  log.Add(QStringLiteral("accept"));
  QDialog::accept();
}
void OpenDialogHost::reject() {
  log.Add(QStringLiteral("reject"));
  QDialog::reject();
}
void OpenDialogHost::on_audio_browse_button_clicked() { log.Add(QStringLiteral("browse")); }
void OpenDialogHost::on_spectrogram_only_checkbox_toggled(bool checked) {
  log.Add(QStringLiteral("spectrogram_only:") + Arg(checked));
}
// Only minutes and seconds are logged: 00:01:05 gives "start:01:05", and hours would not show.
void OpenDialogHost::on_start_time_timeedit_timeChanged(QTime time) {
  log.Add(QStringLiteral("start:") + time.toString(QStringLiteral("mm:ss")));
}
void OpenDialogHost::on_stop_time_timeedit_timeChanged(QTime time) {
  log.Add(QStringLiteral("stop:") + time.toString(QStringLiteral("mm:ss")));
}

BulkProcessDialogHost::BulkProcessDialogHost(const QString& name) { Build(this, name); }
void BulkProcessDialogHost::accept() {
  log.Add(QStringLiteral("accept"));
  QDialog::accept();
}
void BulkProcessDialogHost::reject() {
  log.Add(QStringLiteral("reject"));
  QDialog::reject();
}
void BulkProcessDialogHost::on_browse_button_clicked() { log.Add(QStringLiteral("browse")); }

PreferencesDialogHost::PreferencesDialogHost(const QString& name) { Build(this, name); }
void PreferencesDialogHost::accept() {
  log.Add(QStringLiteral("accept"));
  QDialog::accept();
}
void PreferencesDialogHost::reject() {
  log.Add(QStringLiteral("reject"));
  QDialog::reject();
}
void PreferencesDialogHost::on_save_folder_browse_button_clicked() { log.Add(QStringLiteral("save_folder_browse")); }
void PreferencesDialogHost::on_external_program_button_clicked() { log.Add(QStringLiteral("external_program_browse")); }
void PreferencesDialogHost::on_auto_open_sheet_music_checkbox_toggled(bool checked) {
  log.Add(QStringLiteral("auto_open:") + Arg(checked));
}
void PreferencesDialogHost::on_auto_check_for_updates_checkbox_toggled(bool checked) {
  log.Add(QStringLiteral("auto_check:") + Arg(checked));
}
void PreferencesDialogHost::on_send_usage_checkbox_toggled(bool checked) {
  log.Add(QStringLiteral("send_usage:") + Arg(checked));
}
// A slider sends sliderMoved only while it is being dragged, but valueChanged also for keys and
// setValue, so the two get different prefixes.
void PreferencesDialogHost::on_thread_count_slider_sliderMoved(int position) {
  log.Add(QStringLiteral("thread_moved:%1").arg(position));
}
void PreferencesDialogHost::on_thread_count_slider_valueChanged(int value) {
  log.Add(QStringLiteral("thread_value:%1").arg(value));
}
void PreferencesDialogHost::on_ui_scale_slider_valueChanged(int value) {
  log.Add(QStringLiteral("scale_value:%1").arg(value));
}

StringKeyTuningHost::StringKeyTuningHost(const QString& name) { Build(this, name); }
// The new value is part of the entry, so a change to 5 reads "key:5".
void StringKeyTuningHost::on_key_idx_spinbox_valueChanged(int value) {
  log.Add(QStringLiteral("key:%1").arg(value));
}
