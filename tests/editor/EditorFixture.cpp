/*
 * Sets up real widgets for the controller and small jobs for it to show. The constructor lays out
 * and shows the window and runs the event loop before it creates the controller, which therefore
 * starts on views that already have their sizes. The destructor releases the controller first,
 * while the views and strings it was given still exist. Jobs are made separately, and a test hands
 * them over itself.
 */
#include "tests/editor/EditorFixture.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "editor/views/PlotsGraphicsView.h"
#include "editor/views/SideGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "tests/editor/ShownJob.h"

namespace editor_test {

EditorFixture::EditorFixture(QSize size) {
  below_view_ = new SideGraphicsView(&window_);
  beside_view_ = new SideGraphicsView(&window_);
  plots_view_ = new PlotsGraphicsView(&window_);
  auto* column = new QVBoxLayout(&window_);
  column->setContentsMargins(0, 0, 0, 0);
  auto* view_row = new QHBoxLayout();
  view_row->addWidget(beside_view_);
  view_row->addWidget(plots_view_);
  auto* lower_row = new QHBoxLayout();
  spacer_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The layout takes ownership of the spacer; spacer_ only refers to it.
  lower_row->addItem(spacer_);
  lower_row->addWidget(below_view_);
  // With stretch 1 against 0, spare height goes to the plots.
  column->addLayout(view_row, 1);
  column->addLayout(lower_row, 0);
  window_.resize(size);
  window_.show();
  QApplication::processEvents();
  display_ = std::make_unique<DisplayManager>(plots_view_, below_view_, beside_view_, spacer_,
                                              &strings_, &note_names_);
}

EditorFixture::~EditorFixture() { display_.reset(); }

std::shared_ptr<TranscriptionJob> MakeShownJob(double seconds) {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  FillShownJob(*job, seconds);
  return job;
}

void AddNotes(TranscriptionJob& job, const std::vector<std::pair<int, double>>& key_and_start) {
  std::vector<Note> notes;
  for (const auto& [key, start] : key_and_start) {
    Note note(key, start, start + 0.5);
    note.probability = 0.9f;
    notes.push_back(note);
  }
  job.note_data.SetNotes({}, notes);
  job.notes_ready = true;
}

}  // namespace editor_test
