// Note and candidate items: rebuilt whole when the job's notes change, or note by note after
// a beat move. Every pass over a note list holds the note lock for the whole pass.
#include <QGraphicsScene>

#include "editor/items/CandidateGraphicsItem.h"
#include "editor/items/NoteGraphicsItem.h"
#include "editor/plots/PlotsManager.h"
#include "model/job/Spectrogram.h"
#include "model/job/TranscriptionJob.h"
#include "model/pitch/NoteNames.h"

namespace internal {

std::string PlotsManager::NoteName(const Note& note) {
  Lock lock(mutex_);
  int fifths = 0;
  if (job_) {
    const std::vector<int32_t>& keys = job_->beats_analyzer.measure_key_signatures_;
    const int measure = note.StartPosition().measure;
    if (measure >= 0 && measure < static_cast<int>(keys.size())) {
      fifths = keys[measure];
    } else {
      emit LogStep(QStringLiteral("ERROR: PlotsManager::NoteName measure_idx=%1, "
                                  "measure_key_signatures_.size()=%2")
                       .arg(measure)
                       .arg(keys.size()));
    }
  }
  if (!note_names_) return std::string();
  return note_names_->Spelling(note.key, fifths).Text();
}

NoteGraphicsItem* PlotsManager::MakeNoteItem(const Note& note) {
  auto* item = new NoteGraphicsItem();
  const double x = TimeToX(note.StartPosition().time);
  const double y = KeyToY(note.key - 0.5);
  item->rect_ = QRectF(x, y, TimeToX(note.StopPosition().time) - x, KeyToY(note.key + 0.5) - y);
  item->label_ = NoteName(note);
  item->time_vertical_ = time_vertical_;
  item->ui_scale_ = ui_scale_;
  item->key_ = note.key;
  item->start_time_ = note.start_time;
  item->probability_ = note.probability;
  item->group_ = note.group;
  item->locked_ = note.locked;
  item->in_triplet_ = note.InTriplet();
  item->triplet_index_ = item->in_triplet_ ? note.triplet_index : -1;
  scene_.addItem(item);
  ApplyLayer(PlotLayer::Notes, item);
  return item;
}

void PlotsManager::MakeCandidateItem(const Note& candidate) {
  const double row = std::abs(KeyToY(candidate.key + 0.5) - KeyToY(candidate.key - 0.5));
  QPixmap pixmap;
  if (!candidate_pixmap_.isNull() && row > 0.0) {
    pixmap = candidate_pixmap_.scaledToHeight(std::max(1, static_cast<int>(2.5 * row)),
                                              Qt::SmoothTransformation);
  }
  auto* item = new CandidateGraphicsItem(pixmap, candidate.probability);
  // The head sits at the bottom of the picture: put the picture's bottom on the key row's
  // lower edge.
  item->setPos(TimeToX(candidate.StartPosition().time), KeyToY(candidate.key - 0.5) - pixmap.height());
  // The vertical view mirrors and turns the scene; the same transform turns the picture back.
  if (time_vertical_) {
    QTransform t;
    t.scale(-1, 1);
    t.rotate(270);
    item->setTransform(t);
  }
  scene_.addItem(item);
  ApplyLayer(PlotLayer::Candidates, item, candidate.probability);
  candidate_items_.push_back(item);
}

void PlotsManager::DrawNotes() {
  Lock lock(mutex_);
  RemoveItems(note_items_);
  TranscriptionJob* job = LiveJob();
  if (!job || !job->notes_ready || !spectrogram_shown_) return;
  NoteData::NoteLock notes_lock = job->note_data.Lock();
  const std::vector<Note>& notes = job->note_data.Notes();
  note_items_.reserve(notes.size());
  for (const Note& note : notes) note_items_.push_back(MakeNoteItem(note));
  job->notes_drawn = true;
  scene_.update();
}

void PlotsManager::DrawCandidates() {
  Lock lock(mutex_);
  TranscriptionJob* job = LiveJob();
  if (!job) return;
  RemoveItems(candidate_items_);
  if (!job->notes_ready || !spectrogram_shown_) return;
  NoteData::NoteLock notes_lock = job->note_data.Lock();
  const std::vector<Note>& candidates = job->note_data.Candidates();
  candidate_items_.reserve(candidates.size());
  for (const Note& candidate : candidates) MakeCandidateItem(candidate);
}

void PlotsManager::OnRedrawNoteIdxs(std::set<size_t> note_idxs) {
  Lock lock(mutex_);
  TranscriptionJob* job = LiveJob();
  if (!job || !spectrogram_shown_) return;
  NoteData::NoteLock notes_lock = job->note_data.Lock();
  const std::vector<Note>& notes = job->note_data.Notes();
  std::vector<NoteGraphicsItem*> replaced;
  for (size_t index : note_idxs) {
    if (index >= notes.size() || index >= note_items_.size()) continue;
    replaced.push_back(note_items_[index]);
    note_items_[index] = MakeNoteItem(notes[index]);
  }
  ::RemoveItems(replaced, scene_);
  scene_.update();
}

}  // namespace internal
