// Files handed to the window (the Open command, a Recent entry, a drop, the system's
// file-open event) turned into queued jobs, a shown score or dialogs.
#include <QDir>
#include <QFileDialog>

#include "app/language/LanguageStrings.h"
#include "app/manager/JobManager.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "model/tables/FileTypes.h"
#include "window/core/WindowCore.h"

void WindowCore::AddFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  // A file still being processed stays: the new work queues behind it.
  if (current_job_ && current_job_->finished && !CloseFile()) return;
  LogStep(QStringLiteral("Adding files to queue: count=%1").arg(paths.size()));

  if (paths.size() == 1) {
    const QString& path = paths.front();
    switch (FileTypeFromName(path)) {
      case INPUT_PVXD: {
        auto job = job_manager_->CreateJob();
        job->input_filename = path;
        QueueJob(job);
        return;
      }
      case INPUT_MUSICXML:
        // Only shown on an idle window, and never queued or remembered.
        if (job_manager_->HasQueuedJobs()) return;
        if (preferences_->use_internal_viewer) {
          OpenSheetMusicViewer(path, true, false);
        } else {
          OpenSheetMusicInBrowser(path);
        }
        return;
      default: {
        auto job = job_manager_->CreateJob();
        job->input_filename = path;
        // Without the dialog the file is not opened, as if it had been cancelled.
        if (file_dialogs_.run_open) file_dialogs_.run_open(path, job);
        if (file_dialogs_.run_open && !job->cancelled) {
          QueueJob(job);
        } else {
          LogStep(QStringLiteral("Canceled open dialog"));
        }
        return;
      }
    }
  }

  QStringList recordings;
  for (const QString& path : paths) {
    const InputFileType kind = FileTypeFromName(path);
    if (kind == INPUT_AUDIO || kind == INPUT_MIDI) recordings << path;
  }
  if (recordings.isEmpty() || !file_dialogs_.run_bulk) return;
  int format = EXPORT_MUSICXML;
  QStringList outputs;
  if (!file_dialogs_.run_bulk(recordings, &format, &outputs) || outputs.size() != recordings.size()) return;
  for (int i = 0; i < recordings.size(); ++i) {
    auto job = job_manager_->CreateJob();
    job->input_filename = recordings[i];
    job->SetOutputPath(format, outputs[i]);
    QueueJob(job);
  }
}

void WindowCore::QueueJob(const std::shared_ptr<TranscriptionJob>& job) {
  ShowQueueItem(job, true);
  AddRecentFile(job->input_filename);
  job_manager_->AddJob(job);
}

void WindowCore::OpenFileDialog() {
  LogStep(QStringLiteral("Open button"));
  QString song_folder = preferences_->default_song_folder;
  // A folder that has gone (or a file's path) would leave the chooser somewhere odd.
  if (!QDir(song_folder).exists()) song_folder.clear();
  LogStep(QStringLiteral("QFileDialog::getOpenFileNames : song_folder=%1").arg(song_folder));
  QStringList chosen = QFileDialog::getOpenFileNames(
      this, QString::fromStdString(strings_->GUI_WINDOW_TITLE_OPEN_FILE), song_folder, QString());
  if (chosen.isEmpty()) return;
  chosen.sort(Qt::CaseSensitive);
  AddFiles(chosen);
}
