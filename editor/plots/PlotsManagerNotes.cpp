// Note and candidate items: rebuilt whole when the job's notes change, or note by note after
// a beat move. Every pass over a note list holds the note lock for the whole pass.
#include <QGraphicsScene>
#include <algorithm>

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
    // A note before the first beat (measure -1) is spelled in the first measure's key.
    const int measure = std::max(0, note.StartPosition().measure);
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
  // The row from key - 0.5 up to key + 0.5, between the times of the start and stop grid
  // positions (a triplet note's own third).
  const double x0 = TimeToX(note.StartPosition().time);
  const double x1 = TimeToX(note.StopPosition().time);
  const double ya = KeyToY(note.key - 0.5);
  const double yb = KeyToY(note.key + 0.5);
  auto* item = new NoteGraphicsItem(QRectF(x0, ya, x1 - x0, yb - ya), NoteName(note));
  item->time_vertical_ = time_vertical_;
  item->key_ = note.key;
  item->start_time_ = note.start_time;
  item->probability_ = note.probability;
  item->in_triplet_ = note.InTriplet();
  item->locked_ = note.locked;
  item->group_ = note.group;
  item->triplet_index_ = item->in_triplet_ ? note.triplet_index : -1;
  item->ui_scale_ = ui_scale_;
  // Styled before it joins the scene, where every change would mark it for repainting.
  ApplyLayer(PlotLayer::Notes, item);
  scene_.addItem(item);
  return item;
}

const QPixmap& PlotsManager::CandidatePixmap(int width, int height) {
  if (width <= 0 || height <= 0) {
    scaled_candidate_pixmap_ = QPixmap();
  } else if (scaled_candidate_pixmap_.size() != QSize(width, height)) {
    scaled_candidate_pixmap_ =
        candidate_pixmap_.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  return scaled_candidate_pixmap_;
}

void PlotsManager::MakeCandidateItem(const Note& candidate) {
  // Centred on the middle of the candidate's grid cell.
  const NotePosition& start = candidate.StartPosition();
  const double x = TimeToX(start.time + 0.5 * start.step_seconds);
  // Two and a half key rows high, so that the head fills the row and the stem rises above.
  const double height = (KeyToY(candidate.key - 0.5) - KeyToY(candidate.key + 0.5)) / 0.4;
  QPixmap pixmap;
  if (!candidate_pixmap_.isNull()) {
    pixmap = CandidatePixmap(
        static_cast<int>(height / candidate_pixmap_.height() * candidate_pixmap_.width()),
        static_cast<int>(height));
  }
  auto* item = new CandidateGraphicsItem(pixmap, candidate.probability);
  if (time_vertical_) {
    // The view turns and mirrors the scene; this stands the picture upright again.
    QTransform t = item->transform();
    t.rotate(90);
    t.scale(-1, 1);
    item->setTransform(t);
  }
  // The anchor, 0.37 picture widths above the lower edge, inside the head, lies on the key's
  // centre line.
  const int w = pixmap.width(), h = pixmap.height();
  item->setOffset(-(w / 2), -(h - 0.37 * w));
  item->setPos(x, KeyToY(candidate.key));
  ApplyLayer(PlotLayer::Candidates, item, &item->probability_);
  scene_.addItem(item);
  candidate_items_.push_back(item);
}

void PlotsManager::DrawNotes() {
  Lock lock(mutex_);
  RemoveItems(note_items_);
  TranscriptionJob* job = LiveJob();
  if (!job || !job->notes_ready) return;
  NoteData::NoteLock notes_lock = job->note_data.Lock();
  const std::vector<Note>& notes = job->note_data.Notes();
  note_items_.reserve(notes.size());
  for (const Note& note : notes) note_items_.push_back(MakeNoteItem(note));
  // From now on the job can be edited.
  job->notes_drawn = true;
  scene_.update();
}

void PlotsManager::DrawCandidates() {
  Lock lock(mutex_);
  TranscriptionJob* job = LiveJob();
  if (!job) return;
  RemoveItems(candidate_items_);
  if (!job->notes_ready) return;
  NoteData::NoteLock notes_lock = job->note_data.Lock();
  const std::vector<Note>& candidates = job->note_data.Candidates();
  candidate_items_.reserve(candidates.size());
  for (const Note& candidate : candidates) MakeCandidateItem(candidate);
}

void PlotsManager::OnRedrawNoteIdxs(std::set<size_t> note_idxs) {
  Lock lock(mutex_);
  TranscriptionJob* job = LiveJob();
  if (!job) return;
  NoteData::NoteLock notes_lock = job->note_data.Lock();
  const std::vector<Note>& notes = job->note_data.Notes();
  // The new items are made before the old ones go, so the scene never lacks a note.
  std::vector<NoteGraphicsItem*> replaced;
  for (size_t index : note_idxs) {
    // The callers name only drawn notes; anything else is skipped rather than trusted.
    if (index >= notes.size() || index >= note_items_.size()) continue;
    replaced.push_back(note_items_[index]);
    note_items_[index] = MakeNoteItem(notes[index]);
  }
  ::RemoveItems(replaced, scene_);
}

}  // namespace internal
