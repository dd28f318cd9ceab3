// Following playback and the job's models. Playback is reached only through the three
// OnPlayback* functions, which the window connects (queued) to the playback engine.
#include <QMetaObject>
#include <QWidget>
#include <cmath>

#include "editor/display/DisplayManager.h"
#include "editor/display/ScrollAnimation.h"
#include "editor/items/PlaybackLineItem.h"
#include "model/job/TranscriptionJob.h"

void DisplayManager::StopScrollAnimation() {
  if (!scroll_animation_) return;
  scroll_animation_->stop();
  scroll_animation_->deleteLater();
  scroll_animation_ = nullptr;
}

void DisplayManager::OnPlaybackPosition(qlonglong position_ms, qlonglong stop_time_ms,
                                        double playback_rate) {
  Lock lock(mutex_);
  if (!job_) {
    OnPlaybackStopped();
    return;
  }
  const double t = (position_ms - playback_line_offset_ms_) / 1000.0;
  VisibleBounds visible;
  VisibleSceneRect(visible);
  const double t_left = plots_manager_.XToTime(visible.left);
  const double t_right = plots_manager_.XToTime(visible.right);
  const double half = (t_right - t_left) * 0.5;
  StopScrollAnimation();
  if (show_playback_line_) {
    plots_manager_.AnimatePlaybackLine(position_ms - playback_line_offset_ms_,
                                       stop_time_ms - playback_line_offset_ms_, playback_rate);
    // Jump by whole windows: the played time becomes the earliest visible time.
    if (t > t_right || t < t_left) CenterOnTime(t + half);
    return;
  }
  if (!(playback_rate > 0.0)) return;
  scroll_animation_ = new ScrollAnimation(this);
  scroll_animation_->setDuration(static_cast<int>((stop_time_ms - position_ms + 1) / playback_rate));
  scroll_animation_->setStartValue(QVariant(t + half));
  scroll_animation_->setEndValue(QVariant((stop_time_ms - playback_line_offset_ms_) / 1000.0 + half));
  scroll_animation_->start(QAbstractAnimation::KeepWhenStopped);
}

void DisplayManager::OnPlaybackPaused() {
  Lock lock(mutex_);
  plots_manager_.StopPlaybackLine();
  StopScrollAnimation();
}

void DisplayManager::OnPlaybackStopped() {
  Lock lock(mutex_);
  if (pending_tapping_) {
    pending_tapping_.reset();
    tap_count_ = 0;
    emit StoppedBeatTapping();
  }
  plots_manager_.StopPlaybackLine();
  {
    internal::PlotsManager::Lock plots(plots_manager_.mutex_);
    for (internal::PlaybackLineItem* line : plots_manager_.playback_line_items_) {
      static_cast<QGraphicsLineItem*>(line)->setVisible(false);
    }
  }
  StopScrollAnimation();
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
