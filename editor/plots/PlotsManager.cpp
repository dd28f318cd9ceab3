// Construction, teardown and job binding of the plots manager.
#include "editor/plots/PlotsManager.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QMetaObject>
#include <QPropertyAnimation>

#include "editor/items/BeatGraphicsItem.h"
#include "editor/items/CandidateGraphicsItem.h"
#include "editor/items/NoteGraphicsItem.h"
#include "editor/items/PlaybackLineItem.h"
#include "model/job/TranscriptionJob.h"
#include "model/undo/UndoRedoAction.h"

namespace internal {

PlotsManager::PlotsManager(const Spectrogram* default_spectrogram, const NoteNames* note_names)
    : QObject(nullptr),
      note_names_(note_names),
      default_spectrogram_(default_spectrogram),
      plot_layers_{PlotLayer::Background,      PlotLayer::Spectrogram, PlotLayer::NoteLines,
                   PlotLayer::Candidates,      PlotLayer::Notes,       PlotLayer::HarmonicLines,
                   PlotLayer::PlaybackLine,    PlotLayer::SpectrogramArea,
                   PlotLayer::Beats,           PlotLayer::MeasureHighlight} {
  for (PlotLayer layer : plot_layers_) {
    layer_visible_[layer] = false;
    layer_opacity_[layer] = 1.0;
  }
  layer_visible_[PlotLayer::Background] = true;
  layer_visible_[PlotLayer::Beats] = true;
  layer_visible_[PlotLayer::MeasureHighlight] = true;
  layer_visible_[PlotLayer::SpectrogramArea] = true;
  layer_opacity_[PlotLayer::MeasureHighlight] = 0.35;
  layer_opacity_[PlotLayer::NoteLines] = 0.8;
  // Bottom to top: background, spectrogram, key lines, notes, candidates, playback line,
  // selection, harmonic lines, measure highlight, beats. Note mode later moves beats to 3.
  layer_z_ = {{PlotLayer::Background, 0},     {PlotLayer::Spectrogram, 1},
              {PlotLayer::NoteLines, 2},      {PlotLayer::Candidates, 5},
              {PlotLayer::Notes, 4},          {PlotLayer::HarmonicLines, 8},
              {PlotLayer::PlaybackLine, 6},   {PlotLayer::SpectrogramArea, 7},
              {PlotLayer::Beats, 10},         {PlotLayer::MeasureHighlight, 9}};
  // Decoded once; every candidate item is a scaled copy. Without the resource the pixmap
  // stays null and candidates draw nothing.
  candidate_pixmap_ = QPixmap::fromImage(QImage(QStringLiteral(":/images/candidate_note")));
  spectrogram_ = default_spectrogram_;
}

PlotsManager::~PlotsManager() {
  {
    Lock lock(mutex_);
    disconnect(this, nullptr, nullptr, nullptr);
    disconnect(&scene_, nullptr, nullptr, nullptr);
    blockSignals(true);
  }
  // The animation has no parent and points at a line item of the scene: it goes first.
  delete playback_animation_;
  playback_animation_ = nullptr;
  // The lists only register items; the scene, destroyed last, deletes them once.
}

void PlotsManager::PolishPendingItems() {
  // The scene's own deferred polish, run early; without it (another Qt) removals stay correct,
  // only slower.
  static const bool has_polish =
      QGraphicsScene::staticMetaObject.indexOfMethod("_q_polishItems()") >= 0;
  if (has_polish) QMetaObject::invokeMethod(&scene_, "_q_polishItems", Qt::DirectConnection);
}

TranscriptionJob* PlotsManager::LiveJob() const {
  return job_ && !job_->cancelled ? job_.get() : nullptr;
}

void PlotsManager::SetJob(std::shared_ptr<TranscriptionJob> job) {
  Lock lock(mutex_);
  if (job_ && job_ != job) disconnect(&job_->note_data, nullptr, this, nullptr);
  job_ = std::move(job);
  if (!job_) return;
  NoteData* notes = &job_->note_data;
  // Automatic connections: direct for edits on this thread, queued while the processing
  // thread fills the job. UniqueConnection keeps a job bound twice from redrawing twice.
  const auto unique = Qt::UniqueConnection;
  connect(notes, &NoteData::DataChanged, this, &PlotsManager::DrawNotes, unique);
  connect(notes, &NoteData::DataChanged, this, &PlotsManager::DrawCandidates, unique);
  connect(notes, &NoteData::DataChanged, this, &PlotsManager::UpdateSelectedNotes, unique);
  connect(notes, &NoteData::RedrawNoteIdxs, this, &PlotsManager::OnRedrawNoteIdxs, unique);
  connect(notes, &NoteData::NotesChanged, this, &PlotsManager::UpdateSelectedNotes, unique);
}

void PlotsManager::Clear() {
  Lock lock(mutex_);
  spectrogram_shown_ = false;
  StopPlaybackLine();
  RemoveItems(background_items_);
  RemoveItems(margin_items_);
  RemoveItems(tile_items_);
  RemoveItems(note_line_items_);
  RemoveItems(playback_line_items_);
  RemoveItems(harmonic_line_items_);
  RemoveItems(selection_box_items_);
  RemoveItems(note_items_);
  RemoveItems(candidate_items_);
  RemoveItems(beat_items_);
  RemoveItems(measure_highlight_items_);
  spectrogram_ = default_spectrogram_;
  scene_width_ = 0;
  scene_height_ = 0;
  ClearSelection();
  SetLayerVisible(PlotLayer::SpectrogramArea, false);
  if (job_) disconnect(&job_->note_data, nullptr, this, nullptr);
  job_.reset();
}

}  // namespace internal
