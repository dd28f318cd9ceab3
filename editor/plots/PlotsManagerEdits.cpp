// Note edits made by the plots manager itself.
#include "editor/plots/PlotsManager.h"
#include "model/job/TranscriptionJob.h"

namespace internal {

void PlotsManager::DeleteNotes(const std::vector<Note*>& notes) {
  Lock lock(mutex_);
  TranscriptionJob* job = LiveJob();
  if (!job || !job->IsEditable()) return;
  std::shared_ptr<UndoRedoAction> action = job->MakeAction(CHANGE_NOTES);
  action->adapt_thresholds = true;
  // By index: the action outlives the list the pointers point into.
  action->remove_note_idxs = job->note_data.IndicesOf(notes);
  if (action->remove_note_idxs.empty()) return;
  job->actions.DoAction(action);
}

}  // namespace internal
