#pragma once
// A small song for the note-menu tests: four measures of 4/4 at 120 (beats 0.5 s apart) with
// three notes on the grid, and the English texts of the checkout.
#include <QDir>
#include <memory>
#include <vector>

#include "app/language/LanguageStrings.h"
#include "model/job/TranscriptionJob.h"

namespace notemenu_test {

inline std::shared_ptr<TranscriptionJob> MakeSongJob() {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  for (int m = 0; m < 4; ++m)
    for (int b = 0; b < 4; ++b) job->beats.emplace_back(b + 1, m * 2.0 + b * 0.5);
  job->beats[0] = Beat(1, 0.0, 4, 4, 120, 0);
  job->beats.emplace_back(1, 8.0);
  job->beats_analyzer.UpdateMeasures();
  return job;
}

inline Note Placed(TranscriptionJob& job, int key, double start, double stop, float probability = 0.9f) {
  Note note(key, start, stop);
  note.probability = probability;
  note.start = job.note_data.PositionAtTime(start, 0);
  job.note_data.SetStopPosition(stop, note);
  return note;
}

// C4 at 0.5 s, E4 at 1.0 s and G4 at 1.5 s, each an eighth long; no undo step, saved state.
inline std::shared_ptr<TranscriptionJob> MakeJobWithNotes() {
  auto job = MakeSongJob();
  job->note_data.SetNotes({}, {Placed(*job, 39, 0.5, 0.75), Placed(*job, 43, 1.0, 1.25),
                               Placed(*job, 46, 1.5, 1.75)});
  job->SetHasUnsavedChanges(false, false);
  return job;
}

inline LanguageStrings& English() {
  static LanguageStrings strings(QDir(QStringLiteral(PX_SOURCE_DIR "/resources/languages")),
                                 QStringLiteral("English"));
  return strings;
}

// What the job's queue last reported, and how many steps it can undo (found by undoing them
// all and redoing them again).
class QueueWatch {
 public:
  explicit QueueWatch(TranscriptionJob& job) : job_(job) {
    connection_ = QObject::connect(&job.actions, &ActionQueue::EnabledActionsChanged, [this](bool undo, bool redo) {
      undo_ = undo;
      redo_ = redo;
    });
  }
  ~QueueWatch() { QObject::disconnect(connection_); }
  QueueWatch(const QueueWatch&) = delete;
  QueueWatch& operator=(const QueueWatch&) = delete;
  bool CanUndo() const { return undo_; }
  bool CanRedo() const { return redo_; }
  int UndoSteps() {
    int steps = 0;
    while (undo_) {
      job_.actions.Undo();
      ++steps;
    }
    for (int i = 0; i < steps; ++i) job_.actions.Redo();
    return steps;
  }

 private:
  TranscriptionJob& job_;
  bool undo_ = false;
  bool redo_ = false;
  QMetaObject::Connection connection_;
};

}  // namespace notemenu_test
