/*
 * Carries out an edit by handing an action's stored parameters to the job's notes, its beats or
 * the job itself. ApplyAction comes here both for a first run and for a redo, so the two take the
 * same path. The action is only read, which lets it be run again after each undo. Kinds that hold
 * a single edit use the first entry of their list and do nothing when it is empty.
 */
#include "model/undo/ActionQueue.h"
#include "model/job/TranscriptionJob.h"

// Runs the edit of each action kind again from its stored parameters.
void ActionQueue::RunRedo(const UndoRedoAction& action) {
  // Without a job nothing is edited, though ApplyAction has already logged the step.
  if (job_ == nullptr) return;
  NoteData& notes = job_->note_data;
  BeatsAnalyzer& beats = job_->beats_analyzer;
  switch (action.type) {
    case INITIALIZE: break;
    case CHANGE_NOTES:
      // Removal comes first because its indices address the list before add_notes goes in; adding
      // first could make them point at other notes.
      if (!action.remove_note_idxs.empty())
        notes.RemoveNotes(action.remove_note_idxs, action.adapt_thresholds);
      if (!action.add_notes.empty()) notes.AddNotes(action.add_notes, action.adapt_thresholds);
      break;
    case NOTE_SET_START_TIME:
      // The pairs hold the new value first and the note index second, while the setter takes the
      // index first.
      if (!action.start_positions.empty())
        notes.SetStartPosition(action.start_positions.front().second,
                               action.start_positions.front().first);
      break;
    case NOTE_SET_STOP_TIME: notes.SetStopTimes(action.stop_times); break;
    case NOTE_SET_GROUP:
      if (!action.groups.empty())
        notes.SetGroup(action.groups.front().second, action.groups.front().first);
      break;
    case NOTE_SET_LOCK:
      if (!action.locks.empty())
        notes.SetLocked(action.locks.front().second, action.locks.front().first);
      break;
    case NOTE_SET_VOLUME:
      // Unlike the kinds that read only the front entry, this one applies each stored pair, in
      // list order.
      for (const auto& volume : action.volumes) notes.SetVolume(volume.second, volume.first);
      break;
    case MOVE_OR_CLONE_NOTES:
      if (!action.note_moves.empty()) {
        const NoteMoveParams& move = action.note_moves.front();
        notes.MoveOrCloneNotes(move.note_idxs, move.key_delta, move.grid_delta, move.clone,
                               true);
      }
      break;
    case SMALLEST_NOTES_PER_QUARTER:
      // `first` is the new grid size, `second` the old one. The call goes through the job, not the
      // notes, because the job's setter also updates the export grid.
      if (!action.smallest_notes_per_quarter_changes.empty())
        job_->SetSmallestNotesPerQuarter(action.smallest_notes_per_quarter_changes.front().first);
      break;
    case SET_TRIPLETS: notes.SetTriplets(action.triplets); break;
    case BEAT_MOVE:
      if (!action.beat_moves.empty()) {
        const BeatMoveParams& move = action.beat_moves.front();
        beats.MoveBeats(move.beat_idx, move.time, move.rigid,
                        {move.earlier_anchor, move.later_anchor}, move.beat_idxs, move.note_idxs,
                        true);
      }
      break;
    case DOUBLE_MEASURES:
      if (!action.double_measures.empty())
        beats.DoubleMeasures(action.double_measures.front().second,
                             action.double_measures.front().first);
      break;
    case HALVE_MEASURES:
      if (!action.halve_measures.empty()) beats.HalveMeasures(action.halve_measures.front());
      break;
    case DELETE_MEASURE:
      if (!action.delete_measures.empty()) beats.DeleteMeasure(action.delete_measures.front());
      break;
    case SHIFT_BEATS:
      if (!action.shift_beats.empty()) beats.ShiftBeats(action.shift_beats.front());
      break;
    // new_beats is the edit's result; the action's `beats` is the snapshot that undo puts back, so
    // the two must not be swapped.
    case SET_BEATS: beats.SetBeats(action.new_beats); break;
    case TIME_SIGNATURE_TOP:
      // beat_idx is a signed int, so it must not be negative: the cast would turn -1 into a huge
      // index.
      if (!action.time_signature_tops.empty())
        beats.SetTimeSignatureTop(size_t(action.time_signature_tops.front().beat_idx),
                                  action.time_signature_tops.front().value);
      break;
    case TIME_SIGNATURE_BOTTOM:
      if (!action.time_signature_bottoms.empty())
        beats.SetTimeSignatureBottom(size_t(action.time_signature_bottoms.front().beat_idx),
                                     action.time_signature_bottoms.front().value);
      break;
    case TEMPO:
      if (!action.tempos.empty())
        beats.SetTempo(size_t(action.tempos.front().beat_idx), action.tempos.front().value);
      break;
    case KEY_SIGNATURE:
      if (!action.key_signatures.empty())
        beats.SetKeySignature(size_t(action.key_signatures.front().beat_idx),
                              action.key_signatures.front().value);
      break;
  }
}
