// The plots' geometry and their standing layers: margins, background, spectrogram tiles, key
// lines, harmonic guide lines and the playback line.
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QImage>
#include <QTransform>
#include <QPen>
#include <QPropertyAnimation>
#include <algorithm>
#include <new>

#include "editor/colors/ColorMap.h"
#include "editor/items/BeatGraphicsItem.h"
#include "editor/items/CandidateGraphicsItem.h"
#include "editor/items/FixedLineItem.h"
#include "editor/items/NoteGraphicsItem.h"
#include "editor/items/PlaybackLineItem.h"
#include "editor/plots/PlotsManager.h"
#include "editor/plots/SpectrogramTiles.h"
#include "model/job/Spectrogram.h"

namespace internal {

void PlotsManager::BuildSpectrogramTiles(const Spectrogram* spectrogram, const ColorMap* map) {
  Lock lock(mutex_);
  ++tiles_made_in_place_;
  TakeSpectrogramTiles(spectrogram, MakeSpectrogramTileImages(*spectrogram, *map, TileFrames()));
}

int PlotsManager::TileFrames() const { return SpectrogramTileFrames(max_pixels_per_cell_); }

void PlotsManager::TakeSpectrogramTiles(const Spectrogram* spectrogram, std::vector<QImage> images) {
  Lock lock(mutex_);
  // Built aside and swapped in at the end: running out of memory half way leaves the old
  // tiles and the old geometry in place, never a mixture.
  std::vector<QPixmap> tiles;
  tiles.reserve(images.size());
  for (QImage& image : images) {
    const bool had_pixels = !image.isNull();
    tiles.push_back(QPixmap::fromImage(std::move(image), Qt::AutoColor));
    if (had_pixels && tiles.back().isNull()) throw std::bad_alloc();
  }
  tile_pixmaps_.swap(tiles);
  spectrogram_ = spectrogram;
  spectrogram_shown_ = true;
}

void PlotsManager::DrawPlots(int scene_height, int scene_width, int margin_before,
                             int margin_after, bool time_vertical) {
  Lock lock(mutex_);
  scene_height_ = scene_height;
  scene_width_ = scene_width;
  time_vertical_ = time_vertical;
  const int bins = std::max(1, spectrogram_->bin_count);
  const int frames = std::max(1, spectrogram_->frame_count);
  pixels_per_bin_ = static_cast<double>(scene_height) / bins;
  pixels_per_frame_ = static_cast<double>(scene_width) / frames;
  first_key_bin_ = spectrogram_->bin_count * spectrogram_->a0_position;
  if (!spectrogram_shown_) {
    scene_.setSceneRect(0, 0, scene_width, scene_height);
    return;
  }
  SetMargins(margin_before, margin_after);
  DrawBackground();
  DrawNoteLines();

  StopPlaybackLine();
  RemoveItems(playback_line_items_);
  auto* line = new PlaybackLineItem(0, 0, 0, scene_height);
  line->setPen(QPen(QColor("#9cffc5"), 3));
  scene_.addItem(line);
  ApplyLayer(PlotLayer::PlaybackLine, line);
  playback_line_items_.push_back(line);

  RemoveItems(harmonic_line_items_);
  // Ten guides, the first through the pointer, the others where its harmonics 2..10 lie.
  for (int i = 0; i < 10; ++i) {
    QGraphicsLineItem* guide =
        scene_.addLine(0, 0, harmonic_line_length_, -1, QPen(Qt::white, 3));
    ApplyLayer(PlotLayer::HarmonicLines, guide);
    harmonic_line_items_.push_back(guide);
  }
  PlaceHarmonicLines(harmonic_x_, harmonic_y_);

  DrawSelectionBoxes();
  DrawCandidates();
  DrawNotes();
  DrawBeats();
  DrawMeasureHighlight();
}

void PlotsManager::SetMargins(int margin_before, int margin_after) {
  Lock lock(mutex_);
  if (!spectrogram_shown_) return;
  scene_left_ = -margin_before;
  scene_right_ = scene_width_ + margin_after;
  scene_.setSceneRect(scene_left_, 0, scene_right_ - scene_left_, scene_height_);
  RemoveItems(margin_items_);
  const QColor dark(50, 50, 50);
  for (const QRectF& r : {QRectF(scene_left_, 0, -scene_left_, scene_height_),
                          QRectF(scene_width_, 0, scene_right_ - scene_width_, scene_height_)}) {
    QGraphicsRectItem* item = scene_.addRect(r, QPen(dark), QBrush(dark));
    // Margins keep full opacity whatever the Background layer's opacity.
    item->setZValue(layer_z_[PlotLayer::Background]);
    margin_items_.push_back(item);
  }
}

void PlotsManager::DrawBackground() {
  RemoveItems(background_items_);
  const QColor grey(100, 100, 100);
  QGraphicsRectItem* background =
      scene_.addRect(QRectF(0, 0, scene_width_, scene_height_), QPen(grey), QBrush(grey));
  background->setOpacity(layer_opacity_[PlotLayer::Background]);
  background->setZValue(layer_z_[PlotLayer::Background]);
  background_items_.push_back(background);

  RemoveItems(tile_items_);
  tile_items_.reserve(tile_pixmaps_.size());
  // Each tile keeps one pixel per frame and bin and is scaled by its item's transform, with
  // the same unsmoothed sampling a scaled copy would have: a zoom step then costs no pixel
  // work, and painting scales only what is visible. Scaled copies of a five-minute song at
  // the largest zoom would take about a gigabyte.
  const QTransform scale = QTransform::fromScale(pixels_per_frame_, pixels_per_bin_);
  int frames_before = 0;
  for (const QPixmap& tile : tile_pixmaps_) {
    QGraphicsPixmapItem* item = scene_.addPixmap(tile);
    item->setTransformationMode(Qt::FastTransformation);
    item->setTransform(scale);
    item->setPos(frames_before * pixels_per_frame_, 0);
    ApplyLayer(PlotLayer::Spectrogram, item);
    tile_items_.push_back(item);
    frames_before += tile.width();
  }
}

void PlotsManager::DrawNoteLines() {
  RemoveItems(note_line_items_);
  note_line_items_.reserve(88);
  // A line under every key row; solid white between each B and the C above it, so that the
  // octaves read at a glance, dashed pale cyan elsewhere.
  const QPen octave_pen(QColor(255, 255, 255, 229), 1);
  QPen key_pen(QColor(119, 213, 215, 224), 1);
  key_pen.setDashPattern({6, 4});
  for (int key = 0; key < 88; ++key) {
    const double y = KeyToY(key - 0.5);
    auto* line = new FixedLineItem(QLineF(0, y, scene_width_, y), key % 12 == 3 ? octave_pen : key_pen);
    scene_.addItem(line);
    ApplyLayer(PlotLayer::NoteLines, line);
    note_line_items_.push_back(line);
  }
}

void PlotsManager::PlaceHarmonicLines(double x, double y) {
  Lock lock(mutex_);
  harmonic_x_ = x;
  harmonic_y_ = y;
  const std::vector<double>& offsets = spectrogram_->harmonic_offsets;
  for (size_t i = 0; i < harmonic_line_items_.size(); ++i) {
    const double offset = i < offsets.size() ? offsets[i] : 0.0;
    harmonic_line_items_[i]->setPos(x - harmonic_line_length_ * 0.5,
                                    y - offset * pixels_per_bin_);
    ApplyLayer(PlotLayer::HarmonicLines, harmonic_line_items_[i]);
  }
  scene_.update();
}

void PlotsManager::HideHarmonicLines() {
  Lock lock(mutex_);
  for (QGraphicsLineItem* line : harmonic_line_items_) line->setVisible(false);
  scene_.update();
}

void PlotsManager::AnimatePlaybackLine(qint64 start_ms, qint64 stop_ms, double playback_rate) {
  Lock lock(mutex_);
  if (playback_line_items_.empty() || playback_rate <= 0.0) return;
  StopPlaybackLine();
  PlaybackLineItem* line = playback_line_items_.front();
  auto x_of = [this](double t) {
    return spectrogram_->time_step != 0.0
               ? (t - spectrogram_->start_time) / spectrogram_->time_step * pixels_per_frame_
               : 0.0;
  };
  playback_animation_ = new QPropertyAnimation(line, "pos");
  playback_animation_->setDuration(static_cast<int>((stop_ms - start_ms + 1) / playback_rate));
  playback_animation_->setStartValue(QPointF(x_of(start_ms / 1000.0), 0));
  playback_animation_->setEndValue(QPointF(x_of(stop_ms / 1000.0), 0));
  // The line moves, the view does not: repaint the scene at every step.
  connect(playback_animation_, &QVariantAnimation::valueChanged, playback_animation_,
          [this] { scene_.update(); }, Qt::DirectConnection);
  playback_animation_->start(QAbstractAnimation::KeepWhenStopped);
  line->setVisible(true);
}

void PlotsManager::StopPlaybackLine() {
  Lock lock(mutex_);
  if (!playback_animation_) return;
  playback_animation_->stop();
  delete playback_animation_;
  playback_animation_ = nullptr;
}

}  // namespace internal
