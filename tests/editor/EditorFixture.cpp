#include "tests/editor/EditorFixture.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "editor/views/PlotsGraphicsView.h"
#include "editor/views/SideGraphicsView.h"
#include "model/job/TranscriptionJob.h"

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
  lower_row->addItem(spacer_);
  lower_row->addWidget(below_view_);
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
  job->start_time = 0.0;
  job->stop_time = seconds;
  std::vector<Beat> beats;
  int number = 1;
  for (double t = 0.0; t <= seconds + 1e-9; t += 0.5) {
    beats.emplace_back(number, t, number == 1 && t == 0.0 ? 4 : 0, number == 1 && t == 0.0 ? 4 : 0,
                       t == 0.0 ? 120 : 0, t == 0.0 ? 0 : Beat::kKeyUnchanged);
    number = number % 4 + 1;
  }
  // The list closes with a downbeat.
  while (beats.back().number != 1) {
    const double t = beats.back().time + 0.5;
    beats.emplace_back(number, t);
    number = number % 4 + 1;
  }
  job->beats = beats;
  job->beats_analyzer.UpdateMeasures();
  job->beats_ready = true;
  Spectrogram& s = job->spectrogram;
  s.time_step = 0.01;
  s.Init(0.0, seconds, 4.0);
  for (int b = 0; b < s.bin_count; ++b) {
    for (int f = 0; f < s.frame_count; ++f) s.data[b][f] = static_cast<float>(f) / s.frame_count;
  }
  s.ComputeLevels();
  job->spectrogram_ready = true;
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
