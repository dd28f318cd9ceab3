// Playback commands: the three play modes, pause, stop and the play/stop toggle, the region
// to play, loop, volumes, the speed slider and the jumps to the song's ends. The engine runs on
// its own thread: commands reach it as queued signals, settings as atomic writes.
#include "app/language/LanguageStrings.h"
#include "editor/display/DisplayManager.h"
#include "editor/playback/PlaybackManager.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

namespace {

QString Flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

void MainWindow::PlaySection() {
  if (!current_job_ || current_job_->cancelled || !current_job_->spectrogram_ready) return;
  LogStep(QStringLiteral("Play audio"));
  const QVariant code = ui_->playback_region_combobox->currentData();
  const int region = code.isValid() ? code.toInt() : 0;
  double start = 0.0;
  double stop = 0.0;
  display_manager_->PlaybackRange(region, start, stop);
  const double job_stop = current_job_->stop_time;
  if (start < 0.0) start = 0.0;
  if (stop > job_stop) stop = job_stop;
  if (region == 0) {
    stop = job_stop;
  } else if (region == 1) {
    start = current_job_->start_time;
    stop = job_stop;
  }
  const PlaybackManager& playback = *playback_manager_;
  LogStep(QStringLiteral("Playing section: start=%1, stop_time=%2, loop=%3, audio=%4, notes=%5")
              .arg(start, 0, 'g', 6)
              .arg(stop, 0, 'g', 6)
              .arg(Flag(playback.loop_))
              .arg(Flag(playback.play_audio_))
              .arg(Flag(playback.play_notes_)));
  // An armed tapping run goes on through the stop of the output this play replaces; its first
  // tap joins the run's start when the song plays from there, else starts the run where the
  // song then is.
  display_manager_->ExpectTapPlaybackFrom(start, playback.state_ != PlaybackState::Stopped);
  emit Play(start, stop);
}

void MainWindow::PlayWith(bool audio, bool notes) {
  // Set also when nothing can play now, so a later play/stop key plays in this mode; it
  // stands after a tapping run too.
  play_choice_before_tapping_.reset();
  playback_manager_->play_audio_ = audio;
  playback_manager_->play_notes_ = notes;
  PlaySection();
}

void MainWindow::on_play_audio_button_clicked() { PlayWith(true, false); }
void MainWindow::on_action_play_song_triggered() { PlayWith(true, false); }
void MainWindow::on_play_notes_button_clicked() { PlayWith(false, true); }
void MainWindow::on_action_play_notes_triggered() { PlayWith(false, true); }
void MainWindow::on_play_notes_and_audio_button_clicked() { PlayWith(true, true); }
void MainWindow::on_action_play_song_and_notes_triggered() { PlayWith(true, true); }

void MainWindow::on_pause_button_clicked() {
  LogStep(QStringLiteral("Pause button"));
  // A resume plays on from the pause, not from a tapping run's start.
  display_manager_->ExpectTapPlayback(false);
  emit TogglePause();
}

void MainWindow::on_action_pause_resume_triggered() { on_pause_button_clicked(); }

void MainWindow::on_stop_button_clicked() {
  LogStep(QStringLiteral("Stop button"));
  emit Stop();
}

// Tapping ends with playback: the editor records the taps when the engine reports the stop.
void MainWindow::on_done_tapping_button_clicked() { on_stop_button_clicked(); }

void MainWindow::on_action_play_stop_triggered() {
  LogStep(QStringLiteral("Play/Stop shortcut"));
  if (playback_manager_->state_ == PlaybackState::Playing) {
    emit Stop();
  } else {
    PlaySection();
  }
}

void MainWindow::on_action_toggle_loop_triggered() { ui_->loop_checkbox->setChecked(!ui_->loop_checkbox->isChecked()); }

void MainWindow::on_action_select_play_here_to_end_triggered() { ui_->playback_region_combobox->setCurrentIndex(0); }
void MainWindow::on_action_select_play_start_to_end_triggered() { ui_->playback_region_combobox->setCurrentIndex(1); }
void MainWindow::on_action_select_play_selection_triggered() { ui_->playback_region_combobox->setCurrentIndex(2); }

void MainWindow::on_volumeSlider_sliderReleased() {
  LogStep(QStringLiteral("Music Volume: value=%1").arg(ui_->volumeSlider->value()));
}

void MainWindow::on_note_volume_slider_sliderReleased() {
  LogStep(QStringLiteral("Note Volume: value=%1").arg(ui_->note_volume_slider->value()));
}

void MainWindow::on_action_scroll_to_start_triggered() {
  if (current_job_) display_manager_->CenterOnTime(current_job_->start_time);
}

void MainWindow::on_action_scroll_to_end_triggered() {
  if (current_job_) display_manager_->CenterOnTime(current_job_->stop_time);
}

void MainWindow::on_playback_speed_slider_valueChanged(int value) {
  const QSlider* slider = ui_->playback_speed_slider;
  const double x = static_cast<double>(value - slider->minimum()) / (slider->maximum() - slider->minimum());
  // Never faster than the recording: a tenth of its speed at the slow end.
  const double rate = x + 0.1 * (1.0 - x);
  playback_manager_->playback_rate_ = rate;
  ShowStatusMessage(QString::fromStdString(strings_->GUI_TIP_PLAYBACK_SPEED) + QStringLiteral(" = ") +
                    QString::number(rate * 100.0, 'g', 6) + QStringLiteral("%"));
}

void MainWindow::on_playback_speed_slider_sliderPressed() {
  const QSlider* slider = ui_->playback_speed_slider;
  LogStep(QStringLiteral("Playback slider pressed: rate=") +
          QString::number(static_cast<double>(slider->value()) / slider->maximum(), 'g', 6));
}

void MainWindow::on_playback_speed_slider_sliderReleased() {
  const QSlider* slider = ui_->playback_speed_slider;
  LogStep(QStringLiteral("Playback slider released: rate=") +
          QString::number(static_cast<double>(slider->value()) / slider->maximum(), 'g', 6));
}
