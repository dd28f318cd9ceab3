// The piano keyboard beside the plots: 88 keys on the plots' key-axis scale, their hidden
// highlights and the names of the C keys; lighting a played key; and the keyboard's mouse:
// a click plays the key under the pointer, a drag along the keys selects their notes over the
// whole song.
#include <QGraphicsPolygonItem>
#include <QPen>
#include <QTimer>

#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"
#include "model/pitch/NoteNames.h"
#include "model/util/PathText.h"

namespace {

// Pitch classes count from A: A#, C#, D#, F# and G# are black.
bool IsBlackKey(int key) {
  const int pc = key % 12;
  return pc % 5 == 1 || pc % 5 == 4;
}

KeyboardSide::Shape ShapeOf(int key) {
  if (key == 0) return KeyboardSide::kLowest;
  if (key == 87) return KeyboardSide::kHighest;
  switch (key % 12) {
    case 0: case 5: case 10: return KeyboardSide::kBetween;     // A, D, G
    case 2: case 7: return KeyboardSide::kBlackBelow;           // B, E
    case 3: case 8: return KeyboardSide::kBlackAbove;           // C, F
    default: return KeyboardSide::kBlack;
  }
}

// The outlines in key-local coordinates: u along the key axis around the key's centre, v
// along the key from the back (0). Over the back part every key is one pitch wide; over the
// front a white key widens by a pitch towards each black neighbour; the end keys reach ten
// pitches into the margin.
std::array<QPolygonF, 6> KeyShapes(double p, double black, double depth) {
  const double h = p / 2;
  std::array<QPolygonF, 6> shapes;
  shapes[KeyboardSide::kBetween] = QPolygonF({{-h, black}, {-h, 0}, {h, 0}, {h, black},
                                              {p, black}, {p, depth}, {-p, depth}, {-p, black},
                                              {-h, black}});
  shapes[KeyboardSide::kBlackBelow] = QPolygonF({{-h, black}, {-h, 0}, {h, 0}, {h, black},
                                                 {h, depth}, {-p, depth}, {-p, black},
                                                 {-h, black}});
  shapes[KeyboardSide::kBlackAbove] = QPolygonF({{-h, black}, {-h, 0}, {h, 0}, {h, black},
                                                 {p, black}, {p, depth}, {-h, depth},
                                                 {-h, black}});
  shapes[KeyboardSide::kBlack] =
      QPolygonF({{-h, black}, {-h, 0}, {h, 0}, {h, black}, {-h, black}});
  shapes[KeyboardSide::kLowest] = QPolygonF({{-10 * p, depth}, {-10 * p, 0}, {h, 0}, {h, black},
                                             {p, black}, {p, depth}, {-10 * p, depth}});
  shapes[KeyboardSide::kHighest] =
      QPolygonF({{-h, depth}, {-h, 0}, {10 * p, 0}, {10 * p, depth}, {-h, depth}});
  return shapes;
}

}  // namespace

void DisplayManager::DrawKeyboard(KeyboardSide& keyboard, int length_px, bool time_vertical) {
  std::lock_guard<std::recursive_mutex> keys(keyboard.mutex_);
  if (!keyboard.has_geometry_) return;
  RemoveItems(keyboard.key_labels_, keyboard.scene_);
  RemoveItems(keyboard.key_items_, keyboard.scene_);
  RemoveItems(keyboard.key_highlight_items_, keyboard.scene_);
  keyboard.scene_.clear();

  const double p = (keyboard.c8_centre_ - keyboard.a0_centre_) * length_px / 87.0;
  keyboard.a0_centre_px_ = keyboard.a0_centre_ * length_px;
  keyboard.key_pitch_px_ = p;
  const double depth = keyboard.depth_px_;
  keyboard.key_shapes_ = KeyShapes(p, depth * keyboard.black_key_fraction_, depth);

  keyboard.key_items_.reserve(88);
  keyboard.key_highlight_items_.reserve(88);
  // Stacked in creation order, key by key: the key, its highlight, its label.
  for (int key = 0; key < 88; ++key) {
    const QPolygonF& shape = keyboard.key_shapes_[ShapeOf(key)];
    const double x = keyboard.a0_centre_px_ + key * p;
    QGraphicsPolygonItem* item = keyboard.scene_.addPolygon(
        shape, QPen(Qt::black), QBrush(IsBlackKey(key) ? QColor(Qt::black) : QColor("#EEEEEE")));
    item->setPos(x, 0);
    keyboard.key_items_.push_back(item);
    QGraphicsPolygonItem* light = keyboard.scene_.addPolygon(shape, QPen(), QBrush(QColor("#8ac0df")));
    light->setPos(x, 0);
    light->setVisible(false);
    keyboard.key_highlight_items_.push_back(light);
    if (key % 12 != 3 || key == 87) continue;

    // C1 to C7 carry their names, letters or syllables, with the octave.
    const QString text = JoinText(
        keyboard.note_names_ ? keyboard.note_names_->PitchName(key) : QStringLiteral("C"),
        QString::number(NoteNames::Octave(key)));
    auto* label = new QGraphicsTextItem(text);
    label->setDefaultTextColor(Qt::black);
    keyboard.key_labels_.push_back(label);
    keyboard.scene_.addItem(label);
    const double w = label->boundingRect().width(), t = label->boundingRect().height();
    if (time_vertical) {
      // The keyboard lies under the plots, unturned: centred on the key's front part.
      label->setPos(x + p / 4 - w / 2, depth - t);
    } else {
      // The view turns the scene a quarter: the label turns back so that it reads upright.
      label->setRotation(90);
      label->setPos(x + p / 4 + t / 2, depth - w);
    }
  }
  keyboard.scene_.setSceneRect(-keyboard.margin_px_, 0, length_px + 2 * keyboard.margin_px_, depth);
}

void DisplayManager::PlayKey(int key_idx) {
  Lock lock(mutex_);
  {
    std::lock_guard<std::recursive_mutex> keys(keyboard_.mutex_);
    if (keyboard_.has_geometry_) {
      const uint64_t serial = ++keyboard_.highlight_serial_;
      // The pressed key alone is lit, also over keys that playback had lit; an index outside
      // the keys darkens them all.
      for (size_t k = 0; k < keyboard_.key_highlight_items_.size(); ++k) {
        keyboard_.key_highlight_items_[k]->setVisible(static_cast<int>(k) == key_idx);
      }
      // The newest press wins: an older timer finds the serial changed and leaves the light
      // alone. The timer lives with the keyboard's scene, so it never outlives the display.
      KeyboardSide* keyboard = &keyboard_;
      QTimer::singleShot(900, &keyboard_.scene_, [keyboard, serial, key_idx] {
        std::lock_guard<std::recursive_mutex> keys(keyboard->mutex_);
        if (!keyboard->has_geometry_ || keyboard->highlight_serial_ != serial) return;
        if (key_idx < 0 || static_cast<size_t>(key_idx) >= keyboard->key_highlight_items_.size()) {
          return;
        }
        keyboard->key_highlight_items_[key_idx]->setVisible(false);
        keyboard->scene_.update(QRectF());
      });
    }
  }
  emit PlayNoteSignal(key_idx);
}

int DisplayManager::KeyboardKeyAt(double x, double y) {
  std::lock_guard<std::recursive_mutex> keys(keyboard_.mutex_);
  // In front of the black keys only white keys can be under the pointer.
  const bool front = y > keyboard_.depth_px_ * keyboard_.black_key_fraction_;
  int best = 0;
  double best_distance = 9999999.0;
  for (int key = 0; key < 88; ++key) {
    if (front && IsBlackKey(key)) continue;
    const double d = std::abs(x - (key * keyboard_.key_pitch_px_ + keyboard_.a0_centre_px_));
    // Centres grow with the key: the first one not nearer ends the search (ties stay low).
    if (!(d < best_distance)) break;
    best = key;
    best_distance = d;
  }
  return best;
}

void DisplayManager::OnKeyboardMouseDown(double x, double, Qt::MouseButton button,
                                         Qt::KeyboardModifiers modifiers) {
  Lock lock(mutex_);
  if (!job_ || !job_->spectrogram_ready) return;
  // A threshold change still under way becomes its own undo step before a selection starts.
  job_->note_data.FinishThresholdSlider();
  // The press stands at the plots' left edge on the key under the pointer, so that a drag
  // along the keys spans the whole song.
  press_x_ = static_cast<int>(plots_manager_.scene_.sceneRect().left() - 0.01);
  press_y_ = static_cast<int>(plots_manager_.scene_height_ - x);
  pressed_button_ = button;
  press_modifiers_ = static_cast<int>(modifiers);
  drag_started_ = false;
  UpdateSelectionBox(press_x_, press_y_);
}

void DisplayManager::OnKeyboardMouseMove(double x, double) {
  Lock lock(mutex_);
  const double y = plots_manager_.scene_height_ - x;
  UpdateMouseCoords(0, y, true, false);
  if (!job_ || !job_->spectrogram_ready || press_x_ == -1) return;
  if (drag_started_ || std::abs(y - press_y_) >= drag_threshold_px_) {
    UpdateSelectionBox(plots_manager_.scene_.sceneRect().right() + 0.01, y);
  }
}

void DisplayManager::OnKeyboardMouseUp(double x, double y, Qt::MouseButton button) {
  Lock lock(mutex_);
  if (!drag_started_) PlayKey(KeyboardKeyAt(x, y));
  if (!job_ || !job_->spectrogram_ready) return;
  if (button == pressed_button_ && drag_started_) {
    UpdateSelectionBox(plots_manager_.TimeToX(job_->stop_time), plots_manager_.scene_height_ - x);
  }
  press_x_ = -1;
  press_y_ = -1;
  pressed_button_ = Qt::NoButton;
}
