// The note selection: areas of keys and times, the notes whose key and start lie in them,
// and the triplet state of those notes.
#include <QGraphicsRectItem>

#include "editor/plots/PlotsManager.h"
#include "model/job/TranscriptionJob.h"

namespace internal {

void PlotsManager::DrawSelectionBoxes() {
  Lock lock(mutex_);
  RemoveItems(selection_box_items_);
  const QColor color(198, 219, 255, 130);
  for (const SpectrogramArea& area : selection_areas_.areas) {
    // The area's own (fractional) key bounds: it covers what the drag covered.
    const double left = TimeToX(area.start);
    const double top = KeyToY(area.key_high);
    QGraphicsRectItem* box =
        scene_.addRect(QRectF(left, top, TimeToX(area.stop) - left, KeyToY(area.key_low) - top),
                       QPen(color, 3), QBrush(color));
    ApplyLayer(PlotLayer::SpectrogramArea, box);
    selection_box_items_.push_back(box);
  }
}

void PlotsManager::RedrawSelectionBoxes() {
  Lock lock(mutex_);
  if (spectrogram_shown_) DrawSelectionBoxes();
}

void PlotsManager::ClearSelection() {
  Lock lock(mutex_);
  selection_areas_ = SpectrogramAreaList();
  selected_notes_.clear();
  selected_triplets_.clear();
  triplet_action_.reset();
  RemoveItems(selection_box_items_);
  scene_.update();
  emit SelectionChanged();
}

void PlotsManager::SelectAll() {
  Lock lock(mutex_);
  selection_areas_ = SpectrogramAreaList();
  // Keys -1 to 88 and the whole scene, margins included: every note of the job lies inside.
  const QRectF r = scene_.sceneRect();
  selection_areas_.Add(SpectrogramArea(-1.0, 88.0, XToTime(static_cast<int>(r.left() - 0.01)),
                                       XToTime(static_cast<int>(r.right() + 0.01))));
  UpdateSelectedNotes();
  SetLayerVisible(PlotLayer::SpectrogramArea, true);
  RedrawSelectionBoxes();
  emit SelectionChanged();
}

void PlotsManager::UpdateSelectedNotes() {
  Lock lock(mutex_);
  selected_notes_.clear();
  if (job_ && !selection_areas_.areas.empty()) {
    NoteData::NoteLock notes_lock = job_->note_data.Lock();
    const std::vector<Note>& notes = job_->note_data.Notes();
    std::set<size_t> inside;
    // A note counts by its key and its start, a triplet note by the start of its third.
    for (size_t i = 0; i < notes.size(); ++i) {
      if (selection_areas_.Contains(notes[i].key, notes[i].StartPosition().time)) inside.insert(i);
    }
    selected_notes_ = job_->note_data.NotesAt(inside);
  }
  UpdateTripletState();
  emit SelectionChanged();
}

void PlotsManager::UpdateTripletState() {
  selected_triplets_.clear();
  triplet_action_.reset();
  TranscriptionJob* job = LiveJob();
  if (!job) return;
  for (Note* note : selected_notes_) {
    if (note->triplet) selected_triplets_.insert(note->triplet);
  }
  if (selected_triplets_.empty() && !selected_notes_.empty()) {
    triplet_action_ = job->note_data.MakeTripletAction(selected_notes_, false);
  }
}

}  // namespace internal
