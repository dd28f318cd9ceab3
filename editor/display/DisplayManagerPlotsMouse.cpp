// The plots' mouse: the press decides what it grabbed (a beat, a note edge, a note body or
// nothing), moves drive the drags, the selection box, a pasted group and the hover cursor,
// and the release records the gesture or edits by click: add or remove a note, a note drawn
// by dragging to the right, the note menu, the selection.
#include <QCursor>

#include "editor/display/DisplayManager.h"
#include "editor/views/PlotsGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "model/pitch/NoteNames.h"

namespace {

// Turns a press, its moves and its release on the plots into one gesture. The press records what
// was grabbed, where, and with which button and modifiers; the moves read that state to choose a
// drag, and the release commits the drag or treats the gesture as a click. Grabs have an order: a
// beat rules out a selection box, and a note edge rules out the note's body. Pending edits are
// committed at both ends of a gesture, and a commit ends the handling of that event.
constexpr int kStartMode = 0;

}  // namespace

void DisplayManager::OnPlotsMouseDown(double x, double y, Qt::MouseButton button,
                                      Qt::KeyboardModifiers modifiers) {
  Lock lock(mutex_);
  if (!job_ || job_->closed) return;
  // A press that ends a pending edit (above all the click that drops a paste) does nothing
  // else.
  if (CommitPendingActions()) return;
  {
    internal::PlotsManager::Lock plots(plots_manager_.mutex_);
    // Read before this press can open a box of its own; the release uses it to tell a click that
    // merely dismisses a box from one that should also sound a key.
    had_selection_box_ = !plots_manager_.selection_areas_.areas.empty();
  }
  press_modifiers_ = static_cast<int>(modifiers);

  mouse_down_beat_ = BeatAt(x, y);
  if (mouse_down_beat_) {
    const size_t index = job_->beats_analyzer.BeatIndex(mouse_down_beat_);
    // The closing beat opens no measure.
    if (index + 1 < job_->beats.size()) plots_manager_.SelectMeasure(static_cast<int>(index));
    plots_view_->setCursor(Qt::ClosedHandCursor);
  }

  mouse_down_for_edge_ = kNoNote;
  drag_edge_ = 0;
  bool on_edge = false;
  bool locked = false;
  const size_t near = NoteAt(x, y, false);
  if (near != kNoNote) {
    on_edge = NoteEdgeAt(x, near, &drag_edge_);
    Note note;
    {
      NoteData::NoteLock notes(job_->note_data.Lock());
      note = job_->note_data.Notes()[near];
    }
    if (button == edge_button_ && on_edge && !note.locked) {
      mouse_down_for_edge_ = near;
      // The limits are worked out once, at the press, and kept as times for the drag that follows.
      // The flag passed is false only when drag_edge_ is -1.
      const std::pair<NotePosition, NotePosition> limits =
          job_->note_data.EdgeDragLimits(note, drag_edge_ != -1);
      edge_min_time_ = limits.first.time;
      edge_max_time_ = limits.second.time;
    }
  }
  mouse_down_for_move_ = kNoNote;
  const size_t body = NoteAt(x, y, true);
  if (body != kNoNote) {
    NoteData::NoteLock notes(job_->note_data.Lock());
    locked = job_->note_data.Notes()[body].locked;
  }
  // A pointer on an edge zone never grabs the body, even when the edge was refused.
  if (body != kNoNote && button == move_button_ && mouse_down_for_edge_ == kNoNote && !on_edge &&
      (!locked || (modifiers & Qt::ControlModifier))) {
    // A locked note can be grabbed by its body only with Ctrl held, whereas its edges are refused
    // whatever the modifiers.
    mouse_down_for_move_ = body;
  }

  // These fields must be set before UpdateSelectionBox runs below: it measures the drag from
  // press_x_ and press_y_, and a drag_started_ left over from the last gesture would make it
  // resize an old box instead of starting a new one.
  drag_started_ = false;
  beat_dragged_ = false;
  press_x_ = static_cast<int>(x);
  press_y_ = static_cast<int>(y);
  pressed_button_ = button;
  // At the press point the box starts nothing; it begins once the drag passes the tolerance.
  if (button == select_button_ && !mouse_down_beat_) UpdateSelectionBox(x, y);
  QString line = QStringLiteral("Plots mouse down: leftBtn=%1, mods=%2")
                     .arg(button == Qt::LeftButton ? 1 : 0)
                     .arg(static_cast<int>(modifiers));
  if (mouse_down_beat_) {
    line += QStringLiteral(", mouse_down_beat=1, beat_number=%1, beat_time=%2")
                .arg(mouse_down_beat_->number)
                .arg(mouse_down_beat_->time, 0, 'f', 4);
  }
  if (mouse_down_for_edge_ != kNoNote) line += QStringLiteral(", mouse_down_for_edge=1");
  if (mouse_down_for_move_ != kNoNote) line += QStringLiteral(", mouse_down_for_move_=1");
  if (button == select_button_) line += QStringLiteral(", updated selection");
  emit LogStep(line);
}

void DisplayManager::OnPlotsMouseMove(double x, double y, Qt::KeyboardModifiers) {
  Lock lock(mutex_);
  {
    internal::PlotsManager::Lock plots(plots_manager_.mutex_);
    if (!plots_manager_.spectrogram_shown_) return;
  }
  // The box opens (and counts as the drag) once the pointer passes the tolerance.
  if (pressed_button_ == select_button_ && !mouse_down_beat_) UpdateSelectionBox(x, y);
  if (mouse_down_beat_ && job_) {
    plots_view_->setCursor(Qt::ClosedHandCursor);
    // A beat drag has no threshold: the first move starts it.
    if (!drag_started_) StartBeatDrag();
    drag_started_ = true;
    DragBeats(x);
  }
  // One drag at most runs per move: an edge goes before a body, and a pasted group follows the
  // pointer only when neither is held.
  if (mouse_down_for_edge_ != kNoNote && drag_edge_ != 0) {
    DragNoteEdge(x, y);
  } else if (mouse_down_for_move_ != kNoNote) {
    DragNotes(x, y);
  } else if (pending_paste_ && job_) {
    FollowPaste(x);
  }
  // The cursor follows what lies under the pointer only while no button is down, so a drag keeps
  // the cursor it began with.
  if (pressed_button_ == Qt::NoButton && !mouse_down_beat_ && mouse_down_for_edge_ == kNoNote && job_ &&
      job_->IsEditable()) {
    plots_view_->setCursor(HoverCursor(x, y));
  }
  UpdateMouseCoords(x, y, false, false);
}

// Needs job_ to be set, which the caller checks. A note under the pointer goes before a beat, and
// its edge zone before the rest of it, matching what a press there would grab first among the
// note's parts.
Qt::CursorShape DisplayManager::HoverCursor(double x, double y) {
  const size_t note = NoteAt(x, y, false);
  if (note == kNoNote) return BeatAt(x, y) ? Qt::OpenHandCursor : Qt::ArrowCursor;
  if (NoteEdgeAt(x, note, nullptr)) return time_vertical_ ? Qt::SizeVerCursor : Qt::SizeHorCursor;
  NoteData::NoteLock lock(job_->note_data.Lock());
  const Note& n = job_->note_data.Notes()[note];
  if (n.triplet) return Qt::PointingHandCursor;
  // The first grid step is where a click removes the note.
  const NotePosition& start = n.StartPosition();
  // With a start at 2.0 s and a step of 0.125 s, the hand shows for pointer times below 2.125 s.
  if (plots_manager_.XToTime(x) < start.time + start.step_seconds) return Qt::PointingHandCursor;
  return Qt::ArrowCursor;
}

// Reports the pointer's frequency, time and key to the window. Frequency stays 0 when no
// spectrogram is shown or the bin falls outside its table. The timeline calls this with time_only
// and a y of 0, so the receiver needs the flags to know which values count, and the harmonic lines
// move only for the plots. It takes mutex_ again while the move handlers hold it, so that mutex
// has to be recursive.
void DisplayManager::UpdateMouseCoords(double x, double y, bool frequency_only, bool time_only) {
  Lock lock(mutex_);
  double frequency = 0.0;
  {
    internal::PlotsManager::Lock plots(plots_manager_.mutex_);
    if (plots_manager_.spectrogram_shown_ && plots_manager_.spectrogram_) {
      const int bin = plots_manager_.YToBin(y);
      const std::vector<double>& frequencies = plots_manager_.spectrogram_->frequencies;
      if (bin >= 0 && bin < static_cast<int>(frequencies.size())) frequency = frequencies[bin];
    }
  }
  const double time = plots_manager_.XToTime(x);
  const int key = plots_manager_.YToKeyIndex(y);
  if (!frequency_only && !time_only) plots_manager_.PlaceHarmonicLines(x, y);
  emit DisplayCoords(frequency, time, key, time_only, frequency_only);
}

void DisplayManager::OnMouseLeftScene() {
  Lock lock(mutex_);
  plots_manager_.HideHarmonicLines();
}

void DisplayManager::OnPlotsMouseUp(double x, double y, Qt::MouseButton button) {
  Lock lock(mutex_);
  {
    internal::PlotsManager::Lock plots(plots_manager_.mutex_);
    if (!plots_manager_.spectrogram_shown_) return;
  }
  if (!job_) return;
  if (beat_dragged_) ++job_->beat_drag_count;
  // Must be read before CloseNoteMenu, or the release could not tell that this click was the one
  // closing the menu.
  const bool menu_was_open = note_menu_.is_open && note_menu_.is_open();
  CloseNoteMenu();
  // Taken before the commit, so that it describes the gesture as it stood when the button came up.
  const bool had_beat = mouse_down_beat_ != nullptr;
  const bool committed = CommitPendingActions();
  if (had_beat || committed) {
    emit LogStep(QStringLiteral("Plots mouse up: had_mouse_down_beat=%1, had_actions=%2")
                     .arg(had_beat ? 1 : 0)
                     .arg(committed ? 1 : 0));
    pressed_button_ = Qt::NoButton;
    press_x_ = press_y_ = -1;
    plots_view_->setCursor(Qt::ArrowCursor);
    return;
  }
  // Nothing was pending, so a body pressed without being dragged is let go here; otherwise later
  // moves would still drag it.
  mouse_down_for_move_ = kNoNote;
  if (plots_manager_.SelectedMeasureBeat()) {
    plots_manager_.SelectMeasure(-1);
    emit BeatSelected();
  }
  // The larger of the two axis distances counts, not the diagonal: 3 across and 4 down give 4.
  // Below click_limit_px_ the gesture is a click.
  const double moved = std::max(std::abs(x - press_x_), std::abs(y - press_y_));
  const bool click = moved < click_limit_px_;
  const int key = plots_manager_.YToKeyIndex(y);

  bool menu_shown = false;
  if (button == menu_button_ && button == pressed_button_ && click) {
    const size_t note = NoteAt(x, y, true);
    if (note != kNoNote && note_menu_.open) {
      emit LogStep(QStringLiteral("Plots mouse up: showing note menu"));
      // The pointer handed to the menu points into the note list, so the list stays locked while
      // the title is built and the menu is opened.
      NoteData::NoteLock notes(job_->note_data.Lock());
      const Note* n = &job_->note_data.Notes()[note];
      const QString title =
          QString::fromStdString(plots_manager_.NoteName(*n)) + QString::number(NoteNames::Octave(n->key));
      note_menu_.open(n, title, job_, ui_scale_, QCursor::pos());
      menu_shown = true;
    }
  }

  bool handled = false;
  if (button == select_button_ && button == pressed_button_) {
    if (drag_started_) {
      UpdateSelectionBox(x, y);
      emit LogStep(QStringLiteral("Plots mouse up: selection updated, SelectedNotes=%1")
                       .arg(SelectedNotes().size()));
      handled = true;
    } else if (!menu_was_open && !menu_shown) {
      // A click with the selection button clears the selection, and sounds the key only if no box
      // was there at the press. With a menu open before or just shown, the selection is left
      // alone.
      plots_manager_.ClearSelection();
      emit SelectionChanged();
      if (!had_selection_box_) PlayKey(key);
      emit LogStep(QStringLiteral("Plots mouse up: selection cleared"));
      handled = true;
    }
  }

  // The note's start comes from the press and its end from the release. Both must lie on the same
  // key, and a drag to the left (t1 not above t0) edits nothing.
  const double t0 = plots_manager_.XToTime(press_x_);
  const double t1 = plots_manager_.XToTime(x);
  const int key0 = plots_manager_.YToKeyIndex(press_y_);
  // The click that closes the note menu does nothing else: the musician aimed at the menu.
  if (button == add_button_ && button == pressed_button_ && !menu_was_open && key == key0 &&
      job_->beats_ready &&
      job_->IsEditable() && !job_->beats.empty() && job_->note_data.FirstPosition().time <= t0 &&
      t0 < job_->beats.back().time && (click || t1 > t0)) {
    // The start is a position from the note data, not the raw pointer time; the FirstPosition test
    // above keeps presses before the first one out.
    const NotePosition at = job_->note_data.PositionAtOrBefore(t0);
    handled = true;
    // Ctrl is judged as it was at the press, so releasing the key early still only plays the note.
    if (click && (press_modifiers_ & Qt::ControlModifier)) {
      emit LogStep(QStringLiteral("Ctrl + Click: play note, key_idx=%1").arg(key));
      PlayKey(key);
    } else if (click) {
      // A click passes 0.0 where a drawn note passes its end time. The result picks the branch:
      // true is logged as an added note and sounds the key, false as a removed one and stays
      // silent.
      if (job_->note_data.ToggleNoteAt(at, key, 0.0)) {
        emit LogStep(QStringLiteral("Plots mouse up: added note, key_idx=%1, time=%2").arg(key).arg(at.time));
        PlayKey(key);
      } else {
        emit LogStep(QStringLiteral("Plots mouse up: removed note, key_idx=%1, time=%2").arg(key).arg(at.time));
      }
    } else if (job_->note_data.ToggleNoteAt(at, key, t1)) {
      emit LogStep(QStringLiteral("Plots mouse up: click + drag added note: %1").arg(key));
      PlayKey(key);
    } else {
      emit LogStep(QStringLiteral("Plots mouse up: click + drag did nothing"));
    }
  }
  if (!handled) emit LogStep(QStringLiteral("Plots mouse up"));
  // Both coordinates at -1 mean that no press is under way, and UpdateSelectionBox then returns
  // without touching the boxes.
  press_x_ = press_y_ = -1;
  pressed_button_ = Qt::NoButton;
}
