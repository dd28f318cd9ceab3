// The note threshold controls. The threshold slider springs back: while its handle is held,
// right promotes the likeliest candidates in the selection and left demotes the least likely
// notes, live; the release turns the net change into one undo step.
#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

void MainWindow::on_note_threshold_slider_sliderPressed() {
  LogStep(QStringLiteral("Note threshold slider pressed"));
  if (!current_job_ || !current_job_->IsEditable()) return;
  display_manager_->CommitPendingActions();
  note_threshold_dragging_ = true;
  current_job_->note_data.StartThresholdSession(display_manager_->SelectionAreas());
}

void MainWindow::on_note_threshold_slider_valueChanged(int value) {
  // Keys and the wheel move the handle without a press: they change no note.
  if (!note_threshold_dragging_ || !current_job_ || !current_job_->IsEditable()) return;
  const SpectrogramAreaList areas = display_manager_->SelectionAreas();
  current_job_->note_data.ApplyThresholdSlider(areas, value / 100.0);
}

void MainWindow::on_note_threshold_slider_sliderReleased() {
  LogStep(QStringLiteral("Note threshold slider released: value=%1").arg(ui_->note_threshold_slider->value()));
  // Cleared first, so the return to rest below is not applied as a move.
  note_threshold_dragging_ = false;
  ui_->note_threshold_slider->setValue(note_threshold_rest_value_);
  if (current_job_ && current_job_->IsEditable()) current_job_->note_data.FinishThresholdSlider();
}

void MainWindow::ApplyCandidateThreshold() {
  on_candidates_slider_valueChanged(ui_->candidates_slider->value());
}
