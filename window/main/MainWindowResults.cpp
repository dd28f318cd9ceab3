// What the pipeline reports while a job runs: its audio (with the memory check), its
// spectrograms and its notes, as they arrive; and the message slot.
#include <QComboBox>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QSlider>

#include "app/language/LanguageStrings.h"
#include "app/manager/JobManager.h"
#include "app/manager/MessageBoxTitle.h"
#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"
#include "model/util/SystemStatus.h"
#include "window/forms/MainForm.h"
#include "window/main/AudioMemoryCheck.h"
#include "window/main/ChoiceTiles.h"
#include "window/main/MainWindow.h"
#include "window/main/PreparedTiles.h"

void MainWindow::AudioReady(std::shared_ptr<TranscriptionJob> job) {
  LogStep(QStringLiteral("Audio loaded: duration=%1").arg(job->duration));
  if (job && job == current_job_) emit PreparePlayback();
  int available = -1;
  if (!MemoryStatusMb(nullptr, &available, nullptr)) return;
  const AudioMemoryCheck check = CheckAudioMemory(job->duration, available, job_manager_->crash_found_);
  LogStep(QStringLiteral("RAM audio ratio: %1 MB/s").arg(check.available_per_second, 0, 'f', 3));
  if (check.too_little) Message(strings_->LOW_MEMORY + check.detail.toStdString(), true);
}

void MainWindow::SpectrogramReady(bool display_to_user, bool add_to_gui, const Spectrogram* spectrogram,
                                  std::shared_ptr<TranscriptionJob> job) {
  LogStep(QStringLiteral("Spectrogram ready, name=") + spectrogram->name);
  // Tiles made for this report and not taken go with it.
  struct DropUntaken {
    PreparedTiles& tiles;
    const Spectrogram* spectrogram;
    ~DropUntaken() { tiles.Drop(spectrogram); }
  } drop_untaken{*prepared_tiles_, spectrogram};
  const QScopedValueRollback<bool> in_report(in_spectrogram_report_, true);
  // A late report of a job that is no longer shown (cancelled, or closed for the next one):
  // its picture must not reach the editor, which would keep it past the job's end.
  if (job && job != current_job_) return;
  QComboBox* channels = ui_->channel_combobox;
  const bool was_empty = channels->count() == 0;
  const Spectrogram* shown_before = display_manager_->shown_spectrogram_;
  if (add_to_gui) channels->addItem(spectrogram->name);
  // The first entry of the list selects itself, which shows it: not again below.
  const bool shown_by_list = shown_before != spectrogram && display_manager_->shown_spectrogram_ == spectrogram;
  if (!display_to_user) return;
  const bool first_picture = display_manager_->shown_spectrogram_ == nullptr;
  const double view_start = first_picture ? 0.0 : display_manager_->TimeAtViewStart();
  if (add_to_gui && channels->isVisible()) {
    channels->setCurrentIndex(channels->count() - 1);
  } else if (!shown_by_list) {
    ShowSelectedSpectrogram(spectrogram);
  }
  const bool time_vertical = display_manager_->IsTimeVertical();
  QSlider* time_slider = time_vertical ? ui_->vertical_zoom_slider : ui_->horizontal_zoom_slider;
  if (was_empty) {
    // The first picture of a file opens at two pixels per frame.
    const double f = display_manager_->ZoomFractionForPixels(2.0, time_vertical);
    time_slider->setValue(static_cast<int>(time_slider->maximum() * f));
    // The zoom keeps the view's middle in place; the song's view begins at its start, and a
    // picture that replaces the first one begins where the view began.
    if (first_picture) {
      display_manager_->ShowSongStart();
    } else {
      display_manager_->BeginViewAt(view_start);
    }
  }
  // A finer spectrogram has more cells: scale the sliders down so the view keeps its size.
  if (!current_job_ || !current_job_->find_notes) return;
  if (!(current_job_->freq_resolution > 4.0 || current_job_->time_step < 10)) return;
  if (spectrogram != &current_job_->spectrogram) return;
  const double key_factor = spectrogram->bins_per_key > 0 ? 4.0 / spectrogram->bins_per_key : 1.0;
  const double time_factor = spectrogram->time_step * 1000.0 / 10.0;
  QSlider* horizontal = ui_->horizontal_zoom_slider;
  QSlider* vertical = ui_->vertical_zoom_slider;
  horizontal->setValue(static_cast<int>(horizontal->value() * (time_vertical ? key_factor : time_factor)));
  vertical->setValue(static_cast<int>(vertical->value() * (time_vertical ? time_factor : key_factor)));
}

namespace {

// The map at the list's index, the first where the index is out of range; none without maps.
const ColorMap* MapAt(const std::vector<ColorMap>& maps, int index) {
  if (maps.empty()) return nullptr;
  return &maps[index >= 0 && index < static_cast<int>(maps.size()) ? index : 0];
}

}  // namespace

void MainWindow::ShowSelectedSpectrogram(const Spectrogram* spectrogram) {
  const ColorMap* map = MapAt(display_manager_->ColorMaps(), ui_->color_map_comboBox->currentIndex());
  if (!map) return;
  // What a choice was still waiting for would come after this newer picture.
  if (choice_tiles_) choice_tiles_->Forget();
  std::vector<QImage> tiles;
  if (prepared_tiles_ && prepared_tiles_->Take(spectrogram, map, tiles)) {
    display_manager_->SetSpectrogram(spectrogram, map, &tiles);
  } else {
    display_manager_->SetSpectrogram(spectrogram, map);
  }
}

void MainWindow::ShowChosenSpectrogram(const Spectrogram* spectrogram) {
  const ColorMap* map = MapAt(display_manager_->ColorMaps(), ui_->color_map_comboBox->currentIndex());
  if (!map || !current_job_) return;
  // Without a worker thread they are made here.
  if (!choice_tiles_ || !choice_tiles_->Ask(current_job_, spectrogram, map, current_job_->thread_count)) {
    ShowSelectedSpectrogram(spectrogram);
  }
}

void MainWindow::SelectTileColorMap() {
  if (!prepared_tiles_ || !display_manager_) return;
  prepared_tiles_->SetColorMap(MapAt(display_manager_->ColorMaps(), ui_->color_map_comboBox->currentIndex()));
}

void MainWindow::NotesReady(std::shared_ptr<TranscriptionJob>) {
  LogStep(QStringLiteral("Notes ready"));
  display_manager_->OnNotesReady();
  ShowKeysOfNotes();
  // From the moment the notes can be edited, the editor draws the candidates the slider shows.
  ApplyCandidateThreshold();
  UpdateNoteCount();
}

void MainWindow::ShowString(QString message, QString title) {
  LogStep(QStringLiteral("Show message: title=") + title + QStringLiteral(", message=") + message);
  QMessageBox box(this);
  box.setText(message);
  SetMessageBoxTitle(box, title);
  box.exec();
}
