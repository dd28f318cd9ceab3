// The piano keyboard beside the plots: 88 keys on the plots' key-axis scale, their hidden
// highlights and the labels of the C keys, and lighting a played key.
#include <QFont>
#include <QGraphicsPolygonItem>
#include <QPen>
#include <QTimer>

#include "editor/display/DisplayManager.h"
#include "model/pitch/NoteNames.h"

namespace {

bool IsBlackKey(int key) {
  switch (key % 12) {
    case 1: case 4: case 6: case 9: case 11: return true;
    default: return false;
  }
}

// A white key's outline: its own semitone at the back (where black keys lie, y 0 up to the
// black-key depth) and, at the front, half way into each black neighbour.
QPolygonF WhiteKey(double pitch, double down, double up, double black_depth, double depth) {
  const double h = pitch / 2;
  return QPolygonF({QPointF(-h, 0), QPointF(h, 0), QPointF(h, black_depth),
                    QPointF(up, black_depth), QPointF(up, depth), QPointF(-down, depth),
                    QPointF(-down, black_depth), QPointF(-h, black_depth)});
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
  keyboard.key_pitch_px_ = p;
  keyboard.a0_centre_px_ = keyboard.a0_centre_ * length_px;
  const double depth = keyboard.depth_px_;
  const double black = keyboard.black_key_fraction_ * depth;
  keyboard.outline_between_ = WhiteKey(p, p, p, black, depth);
  keyboard.outline_below_ = WhiteKey(p, p, p / 2, black, depth);
  keyboard.outline_above_ = WhiteKey(p, p / 2, p, black, depth);
  keyboard.outline_black_ = QPolygonF(QRectF(-p / 2, 0, p, black));
  keyboard.outline_lowest_ = WhiteKey(p, p / 2, p, black, depth);
  keyboard.outline_highest_ = WhiteKey(p, p / 2, p / 2, black, depth);

  keyboard.key_items_.reserve(88);
  keyboard.key_highlight_items_.reserve(88);
  const QPen outline(QColor(60, 60, 60));
  for (int key = 0; key < 88; ++key) {
    const QPolygonF* shape = &keyboard.outline_black_;
    if (!IsBlackKey(key)) {
      const int pc = key % 12;
      if (key == 0) shape = &keyboard.outline_lowest_;
      else if (key == 87) shape = &keyboard.outline_highest_;
      else if (pc == 2 || pc == 7) shape = &keyboard.outline_below_;  // B, E
      else if (pc == 3 || pc == 8) shape = &keyboard.outline_above_;  // C, F
      else shape = &keyboard.outline_between_;
    }
    const double x = keyboard.a0_centre_px_ + key * p;
    const bool is_black = IsBlackKey(key);
    QGraphicsPolygonItem* item = keyboard.scene_.addPolygon(
        *shape, outline, QBrush(is_black ? QColor(30, 30, 30) : QColor(245, 245, 245)));
    item->setPos(x, 0);
    item->setZValue(is_black ? 2 : 0);
    keyboard.key_items_.push_back(item);
    QGraphicsPolygonItem* light =
        keyboard.scene_.addPolygon(*shape, outline, QBrush(QColor(255, 170, 40)));
    light->setPos(x, 0);
    light->setZValue(is_black ? 3 : 1);
    light->setVisible(false);
    keyboard.key_highlight_items_.push_back(light);
  }

  // The C keys from C1 to C7 carry their names, read upright in either orientation.
  QFont font;
  font.setPixelSize(std::max(6, std::min(static_cast<int>(depth * 0.18), static_cast<int>(p * 1.6))));
  for (int key = 3; key <= 75; key += 12) {
    const QString name = keyboard.note_names_ ? keyboard.note_names_->KeyName(key)
                                              : QStringLiteral("C%1").arg(NoteNames::Octave(key));
    auto* label = new QGraphicsTextItem(name);
    label->setFont(font);
    label->setDefaultTextColor(QColor(40, 40, 40));
    const QRectF r = label->boundingRect();
    const double x = keyboard.a0_centre_px_ + key * p;
    if (time_vertical) {
      label->setPos(x - r.width() / 2, depth - r.height());
    } else {
      // The view is turned a quarter to the left: turn the label back.
      label->setTransform(QTransform().rotate(90));
      label->setPos(x + r.height() / 2, depth - r.width());
    }
    label->setZValue(4);
    keyboard.scene_.addItem(label);
    keyboard.key_labels_.push_back(label);
  }
  keyboard.scene_.setSceneRect(-keyboard.margin_px_, 0, length_px + 2 * keyboard.margin_px_, depth);
}

void DisplayManager::PlayKey(int key_idx) {
  Lock lock(mutex_);
  if (key_idx < 0 || key_idx > 87) return;
  {
    std::lock_guard<std::recursive_mutex> keys(keyboard_.mutex_);
    if (keyboard_.has_geometry_ && keyboard_.key_highlight_items_.size() == 88) {
      const uint64_t serial = ++keyboard_.highlight_serial_;
      for (size_t k = 0; k < 88; ++k) {
        keyboard_.key_highlight_items_[k]->setVisible(static_cast<int>(k) == key_idx);
      }
      // The newest highlight wins: an older timer finds the serial changed and leaves it.
      KeyboardSide* keyboard = &keyboard_;
      QTimer::singleShot(900, &keyboard_.scene_, [keyboard, serial, key_idx] {
        std::lock_guard<std::recursive_mutex> keys(keyboard->mutex_);
        if (keyboard->highlight_serial_ != serial) return;
        if (keyboard->key_highlight_items_.size() == 88) {
          keyboard->key_highlight_items_[key_idx]->setVisible(false);
        }
      });
    }
  }
  emit PlayNoteSignal(key_idx);
}
