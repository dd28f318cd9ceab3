// Following playback and the job's models. Playback is reached only through the three
// OnPlayback* functions, which the window connects (queued) to the playback engine.
#include <QMetaObject>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QWidget>
#include <cmath>

#include "editor/display/DisplayManager.h"
#include "editor/display/ScrollAnimation.h"
#include "editor/items/PlaybackLineItem.h"
#include "editor/playback/PositionReport.h"
#include "editor/views/PlotsGraphicsView.h"
#include "model/job/TranscriptionJob.h"

void DisplayManager::StopScrollAnimation() {
  if (!scroll_animation_) return;
  scroll_animation_->stop();
  scroll_animation_->deleteLater();
  scroll_animation_ = nullptr;
}

void DisplayManager::OnPlaybackPosition(qlonglong position_ms, qlonglong stop_time_ms,
                                        double playback_rate, qint64 heard_at_ns) {
  Lock lock(mutex_);
  if (!job_) {
    OnPlaybackStopped();
    return;
  }
  // Playback runs: any stop from now on is a real one.
  tap_restart_pending_ = false;
  // Kept for taps: the output's played position, from the moment the engine took it, so a
  // report that waited in a busy queue does not make the taps late.
  heard_position_ms_ = position_ms;
  heard_rate_ = playback_rate;
  heard_taken_by_engine_ = heard_at_ns >= 0;
  heard_at_ns_ = heard_taken_by_engine_ ? heard_at_ns : SteadyNowNs();
  const qint64 shown_ms = position_ms - playback_line_offset_ms_;
  const double t = shown_ms / 1000.0;
  VisibleBounds visible;
  VisibleSceneRect(visible);
  const double t_left = plots_manager_.XToTime(visible.left);
  const double t_right = plots_manager_.XToTime(visible.right);
  const double half = (t_right - t_left) * 0.5;
  StopScrollAnimation();
  if (show_playback_line_) {
    plots_manager_.AnimatePlaybackLine(shown_ms, stop_time_ms, playback_rate);
    // Jump by whole windows: the played time becomes the earliest visible time.
    if (t > t_right || t < t_left) CenterOnTime(t + half);
  } else if (playback_rate > 0.0) {
    // The view glides so that the played time stays at its left edge.
    scroll_animation_ = new ScrollAnimation(this);
    scroll_animation_->setDuration(
        static_cast<int>((stop_time_ms - position_ms + 1) / playback_rate));
    scroll_animation_->setStartValue(QVariant(t + half));
    scroll_animation_->setEndValue(
        QVariant((stop_time_ms - playback_line_offset_ms_) / 1000.0 + half));
    scroll_animation_->start(QAbstractAnimation::KeepWhenStopped);
  }

  // The keys of the notes sounding at the position heard, offset or not.
  const double heard = position_ms / 1000.0;
  std::vector<const Note*> sounding;
  {
    NoteData::NoteLock notes_lock = job_->note_data.Lock();
    for (const Note& note : job_->note_data.Notes()) {
      if (note.StartPosition().time <= heard && note.StopPosition().time > heard) {
        sounding.push_back(&note);
      }
    }
    HighlightKeys(keyboard_, sounding);
  }
}

void DisplayManager::OnPlaybackPaused() {
  Lock lock(mutex_);
  {
    // The line stays where it stopped; the next report replaces the stopped animation.
    internal::PlotsManager::Lock plots(plots_manager_.mutex_);
    if (plots_manager_.playback_animation_) plots_manager_.playback_animation_->stop();
  }
  heard_position_ms_ = -1;
  HighlightKeys(keyboard_, {});
  StopScrollAnimation();
}

void DisplayManager::HighlightKeys(KeyboardSide& keyboard, const std::vector<const Note*>& notes) {
  for (QGraphicsPolygonItem* item : keyboard.key_highlight_items_) item->setVisible(false);
  for (const Note* note : notes) {
    if (note->key >= 0 && static_cast<size_t>(note->key) < keyboard.key_highlight_items_.size()) {
      keyboard.key_highlight_items_[note->key]->setVisible(true);
    }
  }
}

void DisplayManager::PlaybackRange(int region, double& start, double& stop) {
  Lock lock(mutex_);
  if (region == 2 && HasSelectionBox()) {
    const SpectrogramArea bounds = plots_manager_.selection_areas_.Bounds();
    start = bounds.start;
    stop = bounds.stop;
    return;
  }
  VisibleBounds visible;
  VisibleSceneRect(visible);
  start = plots_manager_.XToTime(visible.left);
  // What the vertical scroll bar covers is not in view.
  const QScrollBar* bar = plots_view_->verticalScrollBar();
  stop = plots_manager_.XToTime(visible.right - (bar->isVisible() ? bar->width() : 0) - 2);
}

void DisplayManager::OnNotesReady() {
  Lock lock(mutex_);
  RedrawBeats();
  plots_manager_.DrawNotes();
  // The note search announces its candidates before the notes count as ready, so the redraw
  // that followed found none to draw: draw them now, or they would stay hidden until an edit.
  plots_manager_.DrawCandidates();
}

void DisplayManager::RefreshAfterPreferences() {
  Lock lock(mutex_);
  DrawKeyboard(keyboard_, static_cast<int>(key_extent_px_), time_vertical_);
  if (!job_) return;
  RedrawBeats();
  plots_manager_.DrawNotes();
}

void DisplayManager::OnNotesModified() {
  if (note_menu_.refresh && note_menu_.is_open && note_menu_.is_open()) note_menu_.refresh();
}
