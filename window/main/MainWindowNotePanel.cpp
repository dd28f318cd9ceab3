// The note panel's grid box: which smallest note the job's grid uses and which are allowed.
#include <QComboBox>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

void MainWindow::UpdateSmallestNoteCombo() {
  if (!current_job_) return;
  const NoteData& notes = current_job_->note_data;
  // A grid coarser than the shortest beat of any time signature cannot be chosen.
  const int minimum = notes.MinSmallestNotesPerQuarter();
  const int in_force = notes.SmallestNotesPerQuarter();
  QComboBox* box = ui_->smallest_note_combobox;
  auto* model = qobject_cast<QStandardItemModel*>(box->model());
  int per_quarter = 1;
  for (int i = 0; i < box->count(); ++i, per_quarter *= 2) {
    if (per_quarter == in_force) {
      const QSignalBlocker block(box);
      box->setCurrentIndex(i);
    }
    if (QStandardItem* item = model ? model->item(i) : nullptr) item->setEnabled(per_quarter >= minimum);
  }
  display_manager_->OnRedrawBeats();
}
