/*
 * Fills the form from a path and fixed limits, and writes nothing to the job until the dialog
 * ends. accept() tests the path before it lets QDialog emit accepted, which runs ApplyToJob;
 * rejected cancels the job instead. Meanwhile the slots that setupUi connects by name adjust the
 * ranges and the choice between whole song and section, and FitPathField runs again after a
 * browsed path.
 */
#include "dialogs/open/OpenDialog.h"

#include <QDir>
#include <QLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

#include "dialogs/forms/FormTexts.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"

namespace {

// The case of the ending does not matter: "Song.PVXD" counts as a project too.
bool IsProjectPath(const QString& path) { return path.toLower().endsWith(QLatin1String(".pvxd")); }

// A field showing 3 minutes 25 seconds gives 3 * 60 + 25 = 205.
double SecondsOf(const QTime& time) { return static_cast<double>(time.minute() * 60 + time.second()); }

}  // namespace

// strings, preferences and job must not be null. The dialog keeps the first two as plain pointers,
// so both must outlive it.
OpenDialog::OpenDialog(const QString& path, const partivox_strings::Strings* strings,
                       std::shared_ptr<TranscriptionJob> job, Preferences* preferences, QWidget* parent)
    : QDialog(parent), preferences_(preferences), strings_(strings), ui_(new Ui_OpenDialog) {
  ui_->setupUi(this);
  form_texts::ApplyOpenDialogTexts(*ui_, *this, *strings_);
  job_ = job;

  // The limits equal the starting values: while notes are wanted, the resolution can only go up
  // from 4 and the time step only down from 10.
  ui_->resolution_spinbox->setValue(kNotesResolution);
  ui_->resolution_spinbox->setMinimum(kNotesResolution);
  ui_->time_step_spinbox->setValue(kNotesTimeStepMs);
  ui_->time_step_spinbox->setMaximum(kNotesTimeStepMs);
  SetAudioFile(path);

  connect(this, &QDialog::accepted, this, &OpenDialog::ApplyToJob);
  // The handler keeps its own share of the job for as long as the connection lives.
  connect(this, &QDialog::rejected, this, [job] { job->Cancel(job); }, Qt::DirectConnection);

  adjustSize();
  FitPathField();
}

OpenDialog::~OpenDialog() { delete ui_; }

void OpenDialog::SetAudioFile(const QString& path) {
  ui_->filename_lineedit->setText(path);
  const bool enabled = !IsProjectPath(path);
  ui_->processing_groupbox->setEnabled(enabled);
  ui_->time_options_groupbox->setEnabled(enabled);
}

void OpenDialog::accept() {
  if (QFileInfo::exists(ui_->filename_lineedit->text())) {
    QDialog::accept();
    return;
  }
  // QDialog::accept was not called, so accepted is not emitted, the job stays as it was and the
  // user can correct the path.
  emit Message(strings_->AUDIO_FILE_DOES_NOT_EXIST, false);
}

void OpenDialog::ApplyToJob() {
  job_->input_filename = ui_->filename_lineedit->text();
  // IsPvxdFile takes no path, so it is asked only after the job has its new input_filename.
  const bool is_project = job_->IsPvxdFile();
  preferences_->default_song_folder = QFileInfo(job_->input_filename).absolutePath();
  job_->whole_song = ui_->full_song_radio_button->isChecked();
  job_->start_time = SecondsOf(ui_->start_time_timeedit->time());
  job_->stop_time = SecondsOf(ui_->stop_time_timeedit->time());
  // A project turns note finding off whatever the checkbox says, since its disabled group may
  // still hold an earlier choice.
  job_->find_notes = !is_project && !ui_->spectrogram_only_checkbox->isChecked();
  job_->freq_resolution = static_cast<double>(ui_->resolution_spinbox->value());
  job_->time_step = ui_->time_step_spinbox->value();
}

void OpenDialog::on_audio_browse_button_clicked() {
  // A field naming a folder starts the chooser there; a file's path does not count.
  const QDir field(QFileInfo(ui_->filename_lineedit->text()).filePath());
  const QString start = field.exists() ? field.absolutePath() : preferences_->default_song_folder;
  const QString chosen = QFileDialog::getOpenFileName(
      this, form_texts::Text(strings_->GUI_WINDOW_TITLE_OPEN_FILE), start, QString());
  // A cancelled chooser returns an empty string; the path and the group states then stay as they
  // are.
  if (chosen.isEmpty()) return;
  SetAudioFile(chosen);
  FitPathField();
}

void OpenDialog::on_spectrogram_only_checkbox_toggled(bool checked) {
  // The spin boxes clamp their values into the new ranges themselves.
  ui_->resolution_spinbox->setMinimum(checked ? kSpectrogramOnlyResolution : kNotesResolution);
  // Unticking narrows the ranges again, so a resolution of 1 becomes 4 and a time step of 50
  // becomes 10.
  ui_->time_step_spinbox->setMaximum(checked ? kSpectrogramOnlyTimeStepMs : kNotesTimeStepMs);
}

void OpenDialog::on_start_time_timeedit_timeChanged(QTime time) {
  // Only a time other than 0:00 selects the section; going back to zero leaves the radio buttons
  // alone.
  if (time.minute() != 0 || time.second() != 0) ui_->partial_song_radio_button->setChecked(true);
}

void OpenDialog::on_stop_time_timeedit_timeChanged(QTime time) {
  if (time.minute() != 0 || time.second() != 0) ui_->partial_song_radio_button->setChecked(true);
}

void OpenDialog::FitPathField() {
  QLineEdit* field = ui_->filename_lineedit;
  const QString text = field->text();
  QStyleOptionFrame option;
  option.initFrom(field);
  const QFontMetrics metrics = field->fontMetrics();
  // Two average characters are added as slack, and the style then adds the field's frame and
  // margins.
  const int text_width = metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth();
  const int wanted =
      field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text_width, 0), field).width();
  // Let the layout size the dialog around a field that holds the whole path, then give the
  // field its own minimum back so the user can still make the dialog narrower.
  const int own_minimum = field->minimumWidth();
  if (wanted > own_minimum && wanted > field->sizeHint().width()) {
    const int before = width();
    field->setMinimumWidth(wanted);
    adjustSize();
    field->setMinimumWidth(own_minimum);
    // Makes the layout take up the restored minimum now, before the resize below, which the
    // temporary one could otherwise hold wide.
    layout()->activate();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() * 9 / 10 : width();
    // On a screen with 1920 usable pixels room is 1728, so a dialog laid out at 2100 shrinks to
    // 1728. It does not become narrower than it was before, even if that exceeds room.
    resize(std::max(before, std::min(width(), room)), height());
  }
  // A path still too long shows its end, where the file's own name is.
  field->setCursorPosition(text.size());
}
