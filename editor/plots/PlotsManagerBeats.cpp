// Beat markers, their moves while beats are dragged, and the highlight of the selected
// measure.
#include <QGraphicsRectItem>
#include <QLinearGradient>

#include "editor/items/BeatGraphicsItem.h"
#include "editor/plots/PlotsManager.h"
#include "model/job/TranscriptionJob.h"

namespace internal {

namespace {

// Grid steps in one beat: a quarter holds `smallest_per_quarter` steps, a beat is a
// 1/bottom note. 0 when the bottom is unknown.
int SubdivisionCount(int smallest_per_quarter, int bottom) {
  if (bottom <= 0) return 0;
  return static_cast<int>(smallest_per_quarter * 4.0 / bottom + 0.5);
}

}  // namespace

MarkerThinning ThinMarkers(const std::vector<Beat>& beats, double pixels_per_second,
                           double scale) {
  MarkerThinning thinning;
  if (beats.size() < 2 || !(pixels_per_second > 0.0)) return thinning;
  const double gap = ScaledPx(scale, 6);
  const double beat_px =
      (beats.back().time - beats.front().time) * pixels_per_second / (beats.size() - 1);
  thinning.beat_lines = beat_px >= gap;
  thinning.beat_heads = beat_px >= ScaledPx(scale, 30) + ScaledPx(scale, 4);
  const Beat* first = nullptr;
  const Beat* last = nullptr;
  size_t downbeats = 0;
  for (const Beat& beat : beats) {
    if (beat.number != 1) continue;
    if (!first) first = &beat;
    last = &beat;
    ++downbeats;
  }
  if (downbeats < 2) return thinning;
  const double measure_px = (last->time - first->time) * pixels_per_second / (downbeats - 1);
  thinning.line_step = ThinningStep(measure_px, gap);
  thinning.head_step = ThinningStep(measure_px, ScaledPx(scale, 50) + ScaledPx(scale, 4));
  return thinning;
}

double PlotsManager::PixelsPerSecond() const {
  const double step = spectrogram_ ? spectrogram_->time_step : 0.0;
  return step > 0.0 ? pixels_per_frame_ / step : 0.0;
}

void PlotsManager::DrawBeats() {
  Lock lock(mutex_);
  RemoveItems(beat_items_);
  TranscriptionJob* job = LiveJob();
  if (!job || !job->beats_ready || !spectrogram_shown_) return;
  const std::vector<Beat>& beats = job->beats;
  const BeatsAnalyzer& analyzer = job->beats_analyzer;
  const int smallest = job->note_data.SmallestNotesPerQuarter();
  const double pps = PixelsPerSecond();
  const MarkerThinning thinning = ThinMarkers(beats, pps, ui_scale_);
  beat_items_.reserve(beats.size());
  int measure = -1;
  for (size_t i = 0; i < beats.size(); ++i) {
    const bool closing = i + 1 == beats.size();
    const Beat* beat = closing ? nullptr : &beats[i];
    const int count =
        closing ? 0 : SubdivisionCount(smallest, analyzer.TimeSignatureOfBeat(beat).second);
    auto* item = new BeatGraphicsItem(scene_height_, time_vertical_, beat, count, pps, ui_scale_,
                                      &analyzer, job->measure_display_offset);
    if (beats[i].number == 1) ++measure;
    if (!closing) {
      const bool downbeat = beats[i].number == 1;
      item->show_head_ = downbeat ? measure % thinning.head_step == 0 : thinning.beat_heads;
      // A measure whose head is thinned out draws no line of its own either: the line would
      // cross the heads that are drawn. Where beat lines have room it is one of them.
      item->show_line_ = downbeat ? (item->show_head_ && measure % thinning.line_step == 0) || thinning.beat_lines
                                  : thinning.beat_lines;
    }
    ApplyLayer(PlotLayer::Beats, item);
    item->setPos(TimeToX(beats[i].time), 0);
    beat_items_.push_back(item);
    scene_.addItem(item);
  }
}

void PlotsManager::RepositionBeats(std::set<size_t> beat_idxs) {
  Lock lock(mutex_);
  TranscriptionJob* job = LiveJob();
  if (!job || beat_idxs.empty()) return;
  const bool selected_moved =
      selected_measure_ >= 0 && beat_idxs.count(static_cast<size_t>(selected_measure_)) > 0;
  // The interval before the first moved beat ends at a moved beat: its width changes too.
  const size_t first = *beat_idxs.begin();
  if (first > 0) beat_idxs.insert(first - 1);
  const std::vector<Beat>& beats = job->beats;
  const BeatsAnalyzer& analyzer = job->beats_analyzer;
  const int smallest = job->note_data.SmallestNotesPerQuarter();
  const double pps = PixelsPerSecond();
  for (size_t i : beat_idxs) {
    if (i >= beats.size() || i >= beat_items_.size()) continue;
    BeatGraphicsItem* marker = beat_items_[i];
    if (i + 1 < beats.size()) {
      const int count = SubdivisionCount(smallest, analyzer.TimeSignatureOfBeat(&beats[i]).second);
      marker->SetIntervalWidth(pps, count, &beats[i], &analyzer);
    }
    marker->setPos(TimeToX(beats[i].time), 0);
  }
  if (selected_moved && !measure_highlight_items_.empty() &&
      static_cast<size_t>(selected_measure_) < beats.size()) {
    measure_highlight_items_.front()->setPos(TimeToX(beats[selected_measure_].time), 0);
  }
}

const Beat* PlotsManager::SelectedMeasureBeat() {
  Lock lock(mutex_);
  if (!job_ || selected_measure_ < 0 ||
      static_cast<size_t>(selected_measure_) >= job_->beats.size()) {
    return nullptr;
  }
  return &job_->beats[selected_measure_];
}

void PlotsManager::DrawMeasureHighlight() {
  Lock lock(mutex_);
  RemoveItems(measure_highlight_items_);
  const Beat* beat = SelectedMeasureBeat();
  if (!beat) return;
  const int width = ScaledPx(ui_scale_, 30);
  const int top = ScaledPx(ui_scale_, 5);
  const int left = -(width / 2);
  // Opaque on the beat line, fading out towards both edges.
  QLinearGradient gradient(left, 0, 0, 0);
  QColor glow("#fff669");
  glow.setAlpha(0);
  gradient.setColorAt(0, glow);
  glow.setAlpha(128);
  gradient.setColorAt(0.7, glow);
  glow.setAlpha(255);
  gradient.setColorAt(1, glow);
  gradient.setSpread(QGradient::ReflectSpread);
  QGraphicsRectItem* bar =
      scene_.addRect(QRectF(left, top, width, scene_height_), QPen(Qt::NoPen), QBrush(gradient));
  bar->setPos(TimeToX(beat->time), 0);
  ApplyLayer(PlotLayer::MeasureHighlight, bar);
  measure_highlight_items_.push_back(bar);
}

void PlotsManager::SelectMeasure(int beat_index) {
  Lock lock(mutex_);
  // Any value is kept; readers check it against the beat list.
  selected_measure_ = beat_index;
  DrawMeasureHighlight();
  scene_.update();
  emit BeatSelected();
}

}  // namespace internal
