// Save, Save as, and the save dialog's modes (save as, export, sheet-music settings) with the
// accepted choice handed to the matching writer.
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <memory>

#include "app/manager/JobManager.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "model/tables/FileTypes.h"
#include "window/core/StepBesideEvents.h"
#include "window/core/WindowCore.h"

namespace {

// Where each format's path lies in the job, and the word its log line uses.
struct FormatRow {
  int slot;
  const char* word;
};

FormatRow RowOf(int format) {
  switch (format) {
    case EXPORT_MUSICXML: return {TranscriptionJob::kSlotMusicXml, "sheet_music"};
    case EXPORT_PDF: return {TranscriptionJob::kSlotPdf, "pdf"};
    case EXPORT_MIDI: return {TranscriptionJob::kSlotMidi, "midi"};
    case EXPORT_PVXD: return {TranscriptionJob::kSlotProject, "pvxd"};
    default: return {TranscriptionJob::kSlotCsv, "spectrogram_csv"};
  }
}

}  // namespace

bool WindowCore::SaveNotUnderWay() {
  if (!saving_) return true;
  ShowStatusMessage(QString::fromStdString(strings_->GUI_STATUS_SAVING_FILE));
  return false;
}

bool WindowCore::WriteProject(const std::shared_ptr<TranscriptionJob>& job, const QString& named_before) {
  // The audio compression, the spectrogram bytes and the file write take seconds on a long
  // song: they run beside the window's events, which go on (scrolling, playback, painting).
  // The edits were copied before, so an edit made meanwhile goes into the next save and
  // keeps the unsaved mark.
  saving_ = true;
  saving_job_ = job.get();
  saving_named_before_ = named_before;
  // Direct, and held by the slot itself: an edit announced on another thread counts at once,
  // and a call still under way as this returns touches nothing of this frame.
  const auto edited = std::make_shared<std::atomic<bool>>(false);
  const QMetaObject::Connection watch = connect(
      job.get(), &TranscriptionJob::NewHasUnsavedChanges, this, [edited] { *edited = true; },
      Qt::DirectConnection);
  ShowStatusMessage(QString::fromStdString(strings_->GUI_STATUS_SAVING_FILE));
  const bool written = job_manager_->SaveProject(job, RunStepBesideEvents);
  disconnect(watch);
  saving_ = false;
  saving_job_ = nullptr;
  ShowStatusMessage(QString());
  // A file never written names nothing: the title, Save and the save dialog go on with the
  // project the job had.
  if (!written) job->output_paths[TranscriptionJob::kSlotProject] = named_before;
  if (written && !*edited) job->SetHasUnsavedChanges(false, true);
  UpdateWindowTitle();
  if (close_after_save_) {
    // The window was asked to close while the file was being written: ask again now.
    close_after_save_ = false;
    QTimer::singleShot(0, this, &QWidget::close);
  }
  return written;
}

void WindowCore::Save() {
  if (!current_job_ || !editing_enabled_ || !SaveNotUnderWay()) return;
  LogStep(QStringLiteral("Save"));
  const QString project_path = current_job_->output_paths[TranscriptionJob::kSlotProject];
  const bool usable = !project_path.isEmpty() && QFileInfo::exists(project_path);
  StoreViewState();
  if (!usable) {
    ShowSaveAsDialog(false, false);
    return;
  }
  std::shared_ptr<TranscriptionJob> job = current_job_;
  // A failed write keeps the unsaved mark: the writer's message says what went wrong, and
  // nothing may suggest the edits are stored.
  if (!WriteProject(job, project_path)) {
    LogStep(QStringLiteral("Save failed: format=pvxd, filename=") + project_path);
    return;
  }
  AddRecentFile(project_path);
  LogStep(QStringLiteral("Saved: format=pvxd, filename=") + project_path);
}

void WindowCore::SaveAs() {
  StoreViewState();
  ShowSaveAsDialog(false, false);
}

void WindowCore::ShowSaveAsDialog(bool export_mode, bool settings_only) {
  if (!current_job_ || !editing_enabled_ || !SaveNotUnderWay()) return;
  if (!settings_only) LogStep(QStringLiteral("Save as"));
  // The dialog's choices go into this job; it stays alive and is written even if the
  // window's current job changes while the dialog runs.
  std::shared_ptr<TranscriptionJob> job = current_job_;
  // The dialog names its choice in the job, where the writer reads it.
  const QString project_before = job->output_paths[TranscriptionJob::kSlotProject];
  const bool accepted = file_dialogs_.run_save_as && file_dialogs_.run_save_as(job, export_mode, settings_only);
  if (!accepted) {
    LogStep(QStringLiteral("SaveAsDialog Canceled"));
    return;
  }
  SavePreferences();
  if (settings_only) return;

  const int format = job->export_format;
  const FormatRow row = RowOf(format);
  // The path tried, also when a failed project write has put the old one back.
  const QString what = QStringLiteral("format=%1, filename=").arg(QLatin1String(row.word)) + job->output_paths[row.slot];
  // The PDF is written later by the page, which logs its own failure.
  bool written = true;
  switch (format) {
    case EXPORT_MUSICXML: written = job_manager_->SaveSheetMusic(false, false, job); break;
    case EXPORT_PDF: job_manager_->RenderPdf(job); break;
    case EXPORT_MIDI: written = job_manager_->SaveMidi(job); break;
    case EXPORT_PVXD:
      written = WriteProject(job, project_before);
      if (written) AddRecentFile(job->output_paths[row.slot]);
      break;
    default: written = job_manager_->SaveSpectrogramCsv(job); break;
  }
  LogStep((written ? QStringLiteral("Saved: ") : QStringLiteral("Save failed: ")) + what);
}
