// The window core's job operations as the main window extends them: a started job goes to
// the editor and to playback, a closed file leaves both, and the editing commands follow
// the editing switch.
#include <QApplication>
#include <QStatusBar>
#include <iostream>

#include "app/manager/JobManager.h"
#include "editor/display/DisplayManager.h"
#include "model/job/FileQueueItem.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "window/forms/MainForm.h"
#include "window/main/ChoiceTiles.h"
#include "window/main/MainWindow.h"

void MainWindow::SubmitStartupJob() {
  WindowCore::SubmitStartupJob();
  RetranslateTexts();
}

void MainWindow::StoreViewState() {
  if (!current_job_) return;
  VisibleBounds bounds;
  display_manager_->VisibleSceneRect(bounds);
  current_job_->view_centre_x = (bounds.left + bounds.right) / 2.0;
  current_job_->view_centre_y = (bounds.low + bounds.high) / 2.0;
  auto fraction = [](const QSlider* slider) {
    return static_cast<double>(slider->value() - slider->minimum()) / (slider->maximum() - slider->minimum());
  };
  double time_zoom = fraction(ui_->horizontal_zoom_slider);
  double key_zoom = fraction(ui_->vertical_zoom_slider);
  if (display_manager_->IsTimeVertical()) std::swap(time_zoom, key_zoom);
  current_job_->time_zoom_fraction = time_zoom;
  current_job_->key_zoom_fraction = key_zoom;
}

void MainWindow::SetEditingEnabled(bool enabled) {
  WindowCore::SetEditingEnabled(enabled);
  Ui_MainWindow& f = *ui_;
  for (QAction* action : {f.action_sheet_music, f.action_sheet_music_settings, f.action_print, f.action_save_as,
                          f.action_export}) {
    action->setEnabled(enabled);
  }
  f.action_close_file->setVisible(enabled);
  f.action_close_file->setEnabled(enabled);
  // The undo queue sets these again with its next report.
  f.action_undo->setEnabled(false);
  f.action_redo->setEnabled(false);
  f.note_threshold_slider->setEnabled(enabled);
  f.candidates_slider->setEnabled(enabled);
  f.contribute_button->setEnabled(enabled);
}

bool MainWindow::CloseFile() {
  if (!WindowCore::CloseFile()) return false;
  emit ClosePlayback();
  display_manager_->CloseJob();
  if (choice_tiles_) choice_tiles_->Forget();
  if (dialogs_.close_viewer) dialogs_.close_viewer();
  ui_->channel_combobox->clear();
  ui_->note_count_label->clear();
  // The cursor readout belongs to the closed file.
  ui_->time_label->clear();
  ui_->frequency_label->clear();
  ui_->note_name_label->clear();
  ShowStatusMessage(QString());
  BeatSelected();
  return true;
}

void MainWindow::ShowQueueItem(std::shared_ptr<TranscriptionJob> job, bool show) {
  if (show) {
    WindowCore::ShowQueueItem(job, true);
    ui_->file_queue_layout->addWidget(job->queue_item);
    job->queue_item->show();
    ui_->file_queue_scroll_area->show();
    return;
  }
  if (job->queue_item) {
    // Out of the panel at once; the row itself goes later (it may be inside its own click).
    ui_->file_queue_layout->removeWidget(job->queue_item);
    job->queue_item->hide();
  }
  WindowCore::ShowQueueItem(job, false);
  if (!job_manager_->HasOtherQueuedJobs(job)) {
    std::cout << "Hiding file queue" << std::endl;
    ui_->file_queue_scroll_area->hide();
  }
}

void MainWindow::StartedJob(std::shared_ptr<TranscriptionJob> job) {
  WindowCore::StartedJob(job);
  // The user kept the edited file open: the new job was cancelled and is not shown.
  if (current_job_ != job) return;
  job->dynamic_note_threshold = ui_->action_use_dynamic_note_threshold->isChecked();
  connect(&job->note_data, &NoteData::NotesChanged, this, &MainWindow::UpdateNoteCount);
  connect(&job->note_data, &NoteData::SmallestNotesPerQuarterChanged, this, &MainWindow::UpdateSmallestNoteCombo);
  connect(&job->actions, &ActionQueue::EnabledActionsChanged, this, &MainWindow::EnabledActionsChanged);
  display_manager_->SetJob(job);
  emit SetPlaybackJob(job);
  UpdateSmallestNoteCombo();
}

void MainWindow::EnabledActionsChanged(bool undo_enabled, bool redo_enabled) {
  ui_->action_undo->setEnabled(undo_enabled);
  ui_->action_redo->setEnabled(redo_enabled);
}

void MainWindow::ShowStatusMessage(const QString& text) { ui_->statusBar->showMessage(text); }

void MainWindow::OpenSheetMusicViewer(const QString& sheet_music_filename, bool save_disabled, bool print_when_done) {
  if (dialogs_.open_viewer) dialogs_.open_viewer(sheet_music_filename, save_disabled, print_when_done, icon_size_);
}

void MainWindow::FillRecentMenu() {
  QMenu* menu = ui_->menu_Recent;
  menu->clear();
  if (recent_file_actions_.empty()) {
    menu->setEnabled(false);
    return;
  }
  menu->setEnabled(true);
  for (const auto& action : recent_file_actions_) menu->addAction(action.get());
  menu->addAction(ui_->action_clear_recent_files);
}

void MainWindow::FinishedJob() {
  WindowCore::FinishedJob();
  if (!current_job_) return;
  // A project or a MIDI file brings its audio without the report that opens the output kept
  // for the next play; without one, every play after a stop would open its own and sound late.
  if (current_job_->audio_ready && !current_job_->cancelled) emit PreparePlayback();
  on_editor_tabs_currentChanged(ui_->editor_tabs->currentIndex());
  if (!current_job_->IsPvxdFile()) return;
  auto set_fraction = [](QSlider* slider, double fraction) {
    if (fraction == 0.0) return;
    slider->setValue(slider->minimum() +
                     static_cast<int>((slider->maximum() - slider->minimum()) * fraction + 0.5));
  };
  const bool time_vertical = display_manager_->IsTimeVertical();
  set_fraction(time_vertical ? ui_->vertical_zoom_slider : ui_->horizontal_zoom_slider,
               current_job_->time_zoom_fraction);
  set_fraction(time_vertical ? ui_->horizontal_zoom_slider : ui_->vertical_zoom_slider,
               current_job_->key_zoom_fraction);
  if (current_job_->view_centre_x != 0.0 && current_job_->view_centre_y != 0.0) {
    display_manager_->CenterOn(current_job_->view_centre_y, current_job_->view_centre_x);
  }
  current_job_->actions.MarkSaved();
}

void MainWindow::SheetMusicReady(bool open_when_done, bool print_when_done, QString sheet_music_filename,
                                 std::shared_ptr<TranscriptionJob> job) {
  WindowCore::SheetMusicReady(open_when_done, print_when_done, sheet_music_filename, job);
  const bool unsaved = job->has_unsaved_changes;
  display_manager_->OnRedrawBeats();
  job->SetHasUnsavedChanges(unsaved, true);
}

void MainWindow::on_action_close_file_triggered() {
  display_manager_->CommitPendingActions();
  CloseFile();
}


void MainWindow::on_action_clear_recent_files_triggered() {
  preferences_->recent_files.clear();
  RebuildRecentFiles();
}
