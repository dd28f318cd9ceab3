// What the editor reports to the window: keys to sound, the cursor readout, selections and
// wheel zoom.
#include <QMessageBox>
#include <cmath>

#include "app/manager/JobManager.h"
#include "editor/display/DisplayManager.h"
#include "editor/playback/PlaybackManager.h"
#include "model/job/TranscriptionJob.h"
#include "model/pitch/PitchSpelling.h"
#include "model/tables/PianoKeys.h"
#include "model/util/SystemStatus.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

namespace {

// Answers the editor's reports in the side panel: it sounds keys, writes the cursor readout,
// counts notes and turns wheel movement into zoom. Zooming only moves the two sliders; their value
// handlers do the scaling and store the result, so wheel and slider share one path. The readout
// and the count work from the current job where there is one and manage without it.
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// One wheel event moves a zoom slider by three pages, never onto its very end.
void StepZoomSlider(QSlider* slider, int component) {
  // A wheel event may move along one axis only. Without this return the test below would take 0 as
  // a step down.
  if (component == 0) return;
  const int step = 3 * slider->pageStep();
  int value = slider->value() + (component > 0 ? step : -step);
  value = std::max(value, 0);
  // With a maximum of 100 and a page of 10, a step up from 80 reaches 110 and is held at 99; a
  // step down from 20 reaches -10 and is held at 0.
  value = std::min(value, slider->maximum() - 1);
  slider->setValue(value);
}

}  // namespace

void MainWindow::PlayNote(int key_idx) {
  LogStep(QStringLiteral("Play note: key=%1").arg(key_idx));
  playback_manager_->PlayNote(key_idx);
}

void MainWindow::DisplayCoords(double frequency, double time_value, int closest_key_idx, bool time_only,
                               bool frequency_only) {
  Ui_MainWindow& f = *ui_;
  if (time_only) {
    f.note_name_label->clear();
    f.frequency_label->clear();
  } else {
    int key_signature = 0;
    if (current_job_ && current_job_->notes_ready && !current_job_->beats.empty()) {
      // Note names follow the key at the first beat for the whole piece, even where the key
      // changes later. Until notes and beats are there, signature 0 is used.
      key_signature = current_job_->beats_analyzer.KeySignatureOfBeat(&current_job_->beats.front());
    }
    const std::string name = note_names_.Spelling(closest_key_idx, key_signature).Text();
    // Key 0 is the A below the first C, so adding 9 makes the octave number change at each C: key
    // 2 gives 11 / 12 = 0, key 3 gives 12 / 12 = 1 and key 39, middle C, gives 4.
    f.note_name_label->setText(Text(name) + QStringLiteral(" %1").arg((closest_key_idx + 9) / 12));
    // A frequency of 0 means the caller has only a key, so the key's own frequency is shown.
    if (frequency == 0.0) frequency = key_frequencies[closest_key_idx];
    // Rounds to one decimal: 261.626 becomes 2616.76, is cut to 2616 and shown as 261.6.
    const double rounded = static_cast<int>(frequency * 10.0 + 0.5) / 10.0;
    f.frequency_label->setText(QStringLiteral("%1 Hz").arg(rounded, 4, 'g', 6));
  }
  if (frequency_only) {
    // Over the keyboard there is no time to show, so the label gives the key's number counted from
    // 1: index 39 reads 40.
    f.time_label->setText(QStringLiteral("%1 %2").arg(Text(strings_->GUI_PIANO_KEY)).arg(closest_key_idx + 1));
  } else {
    f.time_label->setText(QString::number(time_value, 'f', 3) + QStringLiteral(" s"));
  }
  // Only a finished job's message is cleared; one still running keeps its message while the cursor
  // moves.
  if (current_job_ && current_job_->finished) ShowStatusMessage(QString());
}

void MainWindow::UpdateNoteCount() {
  const auto& plots = display_manager_->plots_manager_;
  const bool has_box = !plots.selection_areas_.areas.empty();
  ui_->selection_image_label->setVisible(has_box);
  if (!current_job_) return;
  // With a selection box the count covers the notes inside it, which may be x0; without one it
  // covers the whole job.
  const size_t count = has_box ? plots.selected_notes_.size() : current_job_->note_data.Notes().size();
  ui_->note_count_label->setText(QStringLiteral("x%1").arg(count));
  // A longer number can need a wider panel.
  FitSidePanelWidth();
}

void MainWindow::Zoom(int x_degree_eighths, int y_degree_eighths) {
  StepZoomSlider(ui_->horizontal_zoom_slider, x_degree_eighths);
  StepZoomSlider(ui_->vertical_zoom_slider, y_degree_eighths);
}

void MainWindow::on_contribute_button_clicked() {
  if (!current_job_) return;
  const auto answer = QMessageBox::question(this, Text(strings_->GUI_WINDOW_TITLE_CONTRIBUTE),
                                            Text(strings_->CONTRIBUTE_TRANSCRIPTION_PROMPT),
                                            QMessageBox::Yes | QMessageBox::No);
  // The job is handed on only after a clear Yes; closing the box counts as No.
  if (answer == QMessageBox::Yes) emit ContributeJobUpload(current_job_);
}
