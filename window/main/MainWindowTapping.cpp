// Downbeat tapping from the measure panel: arm a run at the selected beat (or, while the song
// plays, at the measure under the playback line), play the song from there, tap each
// downbeat, and end the run by stopping playback (recorded) or by cancelling (dropped). The
// buttons switch between an idle and a tapping set.
#include "app/language/LanguageStrings.h"
#include "editor/display/DisplayManager.h"
#include "editor/playback/PlaybackManager.h"
#include "editor/views/PlotsGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"
#include "window/main/KeyPressClock.h"
#include "window/main/MainWindow.h"

void MainWindow::SetTappingButtons(bool idle) {
  ui_->tap_downbeats_button->setEnabled(idle);
  ui_->tap_button->setEnabled(!idle);
  ui_->cancel_tapping_button->setEnabled(!idle);
  ui_->done_tapping_button->setEnabled(!idle);
}

void MainWindow::EndTappingRun() {
  SetTappingButtons(true);
  if (play_choice_before_tapping_) {
    playback_manager_->play_audio_ = play_choice_before_tapping_->audio;
    playback_manager_->play_notes_ = play_choice_before_tapping_->notes;
    play_choice_before_tapping_.reset();
  }
  display_manager_->plots_view_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::on_tap_downbeats_button_clicked() {
  display_manager_->CommitPendingActions();
  // The editor opens a run only at a selected beat of an editable job (while the song plays,
  // at the measure under the playback line); without one the buttons still switch, and only
  // Cancel brings them back.
  const bool playing = playback_manager_ && playback_manager_->state_ == PlaybackState::Playing;
  display_manager_->StartTapDownbeats(playing);
  // A run with less than a beat of song after its start (or less than the engine plays) has
  // nothing to tap: refused with a word, the buttons left idle.
  const double rate = current_job_ ? current_job_->sample_rate : 0.0;
  const double shortest_play = rate > 0.0 ? PhaseVocoder::kWindowSize / rate : 0.0;
  if (display_manager_->IsTapping() && current_job_ &&
      !display_manager_->TapRunFitsBefore(current_job_->stop_time, shortest_play)) {
    LogStep(QStringLiteral("Tapping refused: too little of the song after the run's start"));
    display_manager_->StopBeatTapping();
    ShowStatusMessage(QString::fromStdString(strings_->TAPPING_NO_SONG_LEFT));
    return;
  }
  SetTappingButtons(false);
  // The button just clicked is disabled, and the focus would pass to a box of the panel,
  // which takes the first Return as the end of an edit: with the plots focused that Return
  // is the first tap.
  display_manager_->plots_view_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::on_tap_button_clicked() {
  if (!playback_manager_ || !current_job_ || !display_manager_->IsTapping()) return;
  if (playback_manager_->state_ == PlaybackState::Playing) {
    display_manager_->Tap(key_press_clock_->SecondsSincePress());
    return;
  }
  const bool paused = playback_manager_->state_ == PlaybackState::Paused;
  // A run paused after its first taps goes on from where it was paused.
  if (paused && display_manager_->tap_count_ > 0) {
    emit TogglePause();
    return;
  }
  const double start = display_manager_->TapRunLastBeatTime();
  if (start < 0.0) return;
  // The first tap starts the song at the beat the run starts at, without the piano, so the
  // taps follow what was recorded. A paused song starts again from there too; the stop of
  // the paused output then ends nothing. The musician's own choice comes back after the run.
  if (!play_choice_before_tapping_) {
    play_choice_before_tapping_ =
        PlayChoice{playback_manager_->play_audio_, playback_manager_->play_notes_};
  }
  playback_manager_->play_audio_ = true;
  playback_manager_->play_notes_ = false;
  display_manager_->ExpectTapPlayback(true, paused);
  emit Play(start, current_job_->stop_time);
}

void MainWindow::on_action_tap_downbeat_triggered() { on_tap_button_clicked(); }

void MainWindow::on_cancel_tapping_button_clicked() {
  if (display_manager_->IsTapping()) {
    // Dropped before the stop is reported, so that stop records nothing.
    display_manager_->StopBeatTapping();
    emit Stop();
  }
  if (display_manager_->IsPastePending()) display_manager_->CancelPaste();
  EndTappingRun();
}

void MainWindow::on_action_cancel_triggered() {
  // The key takes Escape before any widget, the plots included: a tapping run (or the
  // tapping buttons switched without one) ends first, otherwise the editor's Escape does
  // its one step.
  if (display_manager_->IsTapping() || !ui_->tap_downbeats_button->isEnabled()) {
    on_cancel_tapping_button_clicked();
    return;
  }
  display_manager_->OnEscape();
}
