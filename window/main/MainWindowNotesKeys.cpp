// The keys a recording's notes use brought into view once they are found: a waltz's bass two
// octaves below middle C must not lie below the first view.
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

void MainWindow::ShowKeysOfNotes() {
  // A project opens with the view it was saved with.
  if (!current_job_ || current_job_->IsPvxdFile()) return;
  const Spectrogram* shown = display_manager_->shown_spectrogram_;
  if (!shown) return;
  int lowest = 88, highest = -1;
  for (const Note& note : current_job_->note_data.NotesCopy()) {
    if (note.key < 0 || note.key > 87) continue;
    lowest = std::min(lowest, int(note.key));
    highest = std::max(highest, int(note.key));
  }
  if (highest < 0) return;
  VisibleBounds view;
  display_manager_->VisibleSceneRect(view);
  if (display_manager_->KeyLowerEdge(lowest) >= view.low && display_manager_->KeyUpperEdge(highest) <= view.high)
    return;
  const bool time_vertical = display_manager_->IsTimeVertical();
  QSlider* key_slider = time_vertical ? ui_->horizontal_zoom_slider : ui_->vertical_zoom_slider;
  const int bins_per_key = std::max(1, int(std::lround(shown->bins_per_key)));
  // A key to spare on either side.
  const double wanted = double(display_manager_->KeyAxisPixels()) / ((highest - lowest + 3) * bins_per_key);
  if (wanted < display_manager_->PixelsPerBin()) {
    const double f = display_manager_->ZoomFractionForPixels(wanted, !time_vertical);
    const int value = key_slider->minimum() + int(std::floor((key_slider->maximum() - key_slider->minimum()) * f));
    key_slider->setValue(std::min(value, key_slider->value()));
  }
  const double middle = (display_manager_->KeyLowerEdge(lowest) + display_manager_->KeyUpperEdge(highest)) / 2;
  display_manager_->CenterOnKey(middle);
}
