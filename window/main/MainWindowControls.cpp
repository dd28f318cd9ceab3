// The persistent controls of the side panel and the View menu: each passes its value to the
// editor or to playback and stores it in its preference at once.
#include <QLayout>
#include <cmath>

#include "editor/display/DisplayManager.h"
#include "editor/playback/PlaybackManager.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

namespace {

// Carries the side panel's and View menu's settings to where they take effect: layer switches,
// zoom and opacity go to the display manager, volumes and looping to playback, tab and list
// choices to the editor. Preferences keep the controls' own values, while the receivers often get
// them scaled to a fraction. Playback and the current job may be absent, so handlers that use them
// test first. Looping, the candidate slider and the channel choice change only the running state
// and touch no preference.
QString Flag(bool value) { return QString::number(value ? 1 : 0); }

}  // namespace

// Sets both volumes from where the sliders stand now. The two slider handlers pass nothing on
// while there is no playback manager, so this call brings a manager made later level with the
// panel.
void MainWindow::ApplyVolumes() {
  if (!playback_manager_) return;
  const QSlider* music = ui_->volumeSlider;
  // Measured from the slider's own minimum: a range of 20 to 120 standing at 70 gives (70 - 20) /
  // 100 = 0.5. The cast comes before the division, which would otherwise cut the fraction to 0.
  playback_manager_->audio_volume_ =
      static_cast<double>(music->value() - music->minimum()) / (music->maximum() - music->minimum());
  playback_manager_->note_volume_ = static_cast<double>(ui_->note_volume_slider->value()) / ui_->note_volume_slider->maximum();
}

void MainWindow::ApplyPlaybackLineSetting() {
  const bool shown = preferences_->show_playback_line;
  // The layer is switched off whatever the setting; the choice itself travels in
  // show_playback_line_. The checkbox handler below does the same.
  display_manager_->SetLayerVisible(PlotLayer::PlaybackLine, false);
  display_manager_->show_playback_line_ = shown;
  preferences_->show_playback_line = shown;
}

void MainWindow::on_note_lines_checkbox_toggled(bool checked) {
  LogStep(QStringLiteral("Show note lines: value=") + Flag(checked));
  display_manager_->SetLayerVisible(PlotLayer::NoteLines, checked);
  preferences_->show_note_lines = checked;
}

void MainWindow::on_measure_lines_checkbox_toggled(bool checked) {
  display_manager_->SetLayerVisible(PlotLayer::Beats, checked);
  preferences_->show_measure_lines = checked;
}

void MainWindow::on_action_use_dynamic_note_threshold_toggled(bool checked) {
  // Without a job only the preference changes. StartedJob copies the menu action's state into each
  // job it shows, so the choice still reaches the next one.
  if (current_job_) current_job_->dynamic_note_threshold = checked;
  preferences_->dynamic_note_threshold = checked;
}

void MainWindow::on_mouse_harmonic_lines_checkbox_toggled(bool checked) {
  display_manager_->SetLayerVisible(PlotLayer::HarmonicLines, checked);
  preferences_->mouse_harmonic_lines = checked;
}

void MainWindow::on_action_time_vertical_checkbox_toggled(bool value) {
  LogStep(QStringLiteral("Time vertical: value=") + Flag(value));
  // The sliders belong to screen axes, so each takes the other's zoom when the axes turn.
  const int horizontal = ui_->horizontal_zoom_slider->value();
  // Both values are read before either slider moves. Setting the first slider would otherwise
  // destroy the number the second one needs: 30 and 70 must become 70 and 30, not 70 and 70.
  const int vertical = ui_->vertical_zoom_slider->value();
  // The axes turn before the sliders move, so the zoom each slider's handler then sets applies to
  // the new orientation.
  display_manager_->SetTimeVertical(value);
  ui_->horizontal_zoom_slider->setValue(vertical);
  ui_->vertical_zoom_slider->setValue(horizontal);
  display_manager_->SyncSideViews();
  preferences_->time_vertical = value;
}

void MainWindow::on_volumeSlider_valueChanged(int value) {
  const QSlider* slider = ui_->volumeSlider;
  if (playback_manager_) {
    playback_manager_->audio_volume_ =
        static_cast<double>(value - slider->minimum()) / (slider->maximum() - slider->minimum());
  }
  // Stored even with no playback manager, and as the slider's position rather than the fraction,
  // so it can be put back on the slider unchanged.
  preferences_->volume = value;
}

void MainWindow::on_note_volume_slider_valueChanged(int value) {
  if (playback_manager_) {
    playback_manager_->note_volume_ = static_cast<double>(value) / ui_->note_volume_slider->maximum();
  }
  preferences_->note_volume = value;
}

void MainWindow::on_horizontal_zoom_slider_valueChanged(int value) {
  LogStep(QStringLiteral("Horizontal zoom: value=%1").arg(value));
  // The editor takes a fraction of the slider's maximum, the preference the raw position: 25 of
  // 100 is passed as 0.25 and stored as 25.
  display_manager_->SetHorizontalZoom(static_cast<double>(value) / ui_->horizontal_zoom_slider->maximum());
  preferences_->horizontal_zoom = value;
}

void MainWindow::on_vertical_zoom_slider_valueChanged(int value) {
  LogStep(QStringLiteral("Vertical zoom: value=%1").arg(value));
  display_manager_->SetVerticalZoom(static_cast<double>(value) / ui_->vertical_zoom_slider->maximum());
  preferences_->vertical_zoom = value;
}

void MainWindow::on_action_keyboard_checkbox_toggled(bool checked) {
  LogStep(QStringLiteral("Show keyboard: value=") + Flag(checked));
  display_manager_->SetLayerVisible(PlotLayer::Keyboard, checked);
  preferences_->show_keyboard = checked;
}

void MainWindow::on_action_timeline_checkbox_toggled(bool checked) {
  LogStep(QStringLiteral("Show timeline: value=") + Flag(checked));
  display_manager_->SetLayerVisible(PlotLayer::Timeline, checked);
  preferences_->show_timeline = checked;
}

void MainWindow::on_show_notes_checkbox_toggled(bool checked) {
  LogStep(QStringLiteral("Show notes: value=") + Flag(checked));
  display_manager_->SetLayerVisible(PlotLayer::Notes, checked);
  preferences_->show_notes = checked;
}

void MainWindow::on_candidate_notes_checkbox_toggled(bool checked) {
  display_manager_->SetLayerVisible(PlotLayer::Candidates, checked);
  preferences_->show_candidates = checked;
}

void MainWindow::on_candidates_slider_valueChanged(int value) {
  // The threshold belongs to an open, editable job; without one the slider's move is dropped.
  if (!current_job_ || !current_job_->IsEditable()) return;
  // Runs against the slider: further right means a lower threshold. At 75 of 100 it is 1 - 0.75 =
  // 0.25, and at the maximum it is 0.
  display_manager_->SetCandidateThreshold(1.0 - static_cast<double>(value) / ui_->candidates_slider->maximum());
}

void MainWindow::on_spectrogram_checkbox_toggled(bool checked) {
  display_manager_->SetLayerVisible(PlotLayer::Spectrogram, checked);
  preferences_->show_spectrogram = checked;
}

void MainWindow::on_spectrogram_opacity_slider_valueChanged(int value) {
  display_manager_->SetLayerOpacity(PlotLayer::Spectrogram,
                                    static_cast<double>(value) / ui_->spectrogram_opacity_slider->maximum());
  preferences_->spectrogram_opacity = value;
}

void MainWindow::on_playback_offset_spinbox_valueChanged(double seconds) {
  // Rounded, not cut, because a decimal fraction may multiply to just under the whole number:
  // 1.005 * 1000 comes out slightly below 1005, and a plain cast would give 1004. The preference
  // keeps seconds.
  display_manager_->playback_line_offset_ms_ = static_cast<int>(std::lround(seconds * 1000.0));
  preferences_->playback_line_offset = seconds;
}

void MainWindow::on_playback_line_checkbox_toggled(bool checked) {
  display_manager_->SetLayerVisible(PlotLayer::PlaybackLine, false);
  display_manager_->show_playback_line_ = checked;
  preferences_->show_playback_line = checked;
}

void MainWindow::on_playback_region_combobox_currentIndexChanged(int index) { preferences_->playback_type = index; }

void MainWindow::on_loop_checkbox_toggled(bool checked) {
  if (playback_manager_) playback_manager_->loop_ = checked;
}

// Also called directly by FinishedJob with the tab already in front, so it has to work when the
// index has not changed.
void MainWindow::on_editor_tabs_currentChanged(int index) {
  Ui_MainWindow& f = *ui_;
  if (index == 0) {
    LogStep(QStringLiteral("Note Mode"));
    display_manager_->SetEditMode(EditMode::Notes);
    // In note mode the measure lines follow their checkbox, so the layer is set again from it
    // after the mode switch.
    display_manager_->SetLayerVisible(PlotLayer::Beats, f.measure_lines_checkbox->isChecked());
  } else if (index == 1) {
    LogStep(QStringLiteral("Measure Mode"));
    display_manager_->SetEditMode(EditMode::Measures);
    // Fills the measure panel from the selected beat, or hides its group if there is none, before
    // the page is measured below.
    BeatSelected();
  }
  // Only the page shown asks for room, so the panel fits the page in front.
  for (int i = 0; i < f.editor_tabs->count(); ++i) {
    QWidget* page = f.editor_tabs->widget(i);
    if (i == index) {
      // Undoes the Ignored policy this page was given while another page was in front.
      page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    } else {
      page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
      // A least size its layout holds it at (the measure page's) would keep the panel that
      // tall behind a shorter page, and push the panel's last controls off a laptop's screen.
      if (QLayout* layout = page->layout()) layout->setSizeConstraint(QLayout::SetDefaultConstraint);
      // Cleared after the layout's constraint is reset; under its former constraint the layout
      // could put the minimum back.
      page->setMinimumSize(0, 0);
    }
  }
  // An index of -1, when no tab is current, yields no page and skips the sizing.
  if (QWidget* current = f.editor_tabs->widget(index)) {
    // Shrinks the page to its least size first, then adjustSize lets it grow to what its contents
    // ask for.
    current->resize(current->minimumSizeHint());
    current->adjustSize();
  }
  FitSidePanelWidth();
}

void MainWindow::on_channel_combobox_currentIndexChanged(int index) {
  // Closing a file empties the list; with no job that is no choice worth a log line.
  if (!current_job_) return;
  LogStep(QStringLiteral("Select channel: idx=%1").arg(index));
  // The size is cast to int so that -1 compares as a negative number. The list and the job's
  // spectrograms share one order, so the index serves both.
  if (index < 0 || index >= static_cast<int>(current_job_->gui_spectrograms.size())) return;
  const Spectrogram* spectrogram = current_job_->gui_spectrograms[index];
  if (in_spectrogram_report_) {
    ShowSelectedSpectrogram(spectrogram);
  } else {
    ShowChosenSpectrogram(spectrogram);
  }
}

void MainWindow::on_color_map_comboBox_currentIndexChanged(int index) {
  LogStep(QStringLiteral("Select color map: idx=%1").arg(index));
  if (index == -1) return;
  // The colour map is chosen before the spectrogram is shown again below, so that the redraw comes
  // after the change.
  SelectTileColorMap();
  const int channel = ui_->channel_combobox->currentIndex();
  if (channel < 0 || !current_job_ || channel >= static_cast<int>(current_job_->gui_spectrograms.size())) return;
  ShowChosenSpectrogram(current_job_->gui_spectrograms[channel]);
  preferences_->color_map_idx = index;
}
