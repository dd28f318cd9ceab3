#include "editor/items/NoteGraphicsItem.h"

#include <QPainter>
#include <array>

namespace internal {

namespace {

// One colour per MIDI track, so notes of different groups are told apart at a glance.
const std::array<QColor, 15>& GroupColors() {
  static const std::array<QColor, 15> colors = {
      QColor(255, 255, 255), QColor(255, 214, 102), QColor(120, 220, 120), QColor(255, 140, 140),
      QColor(140, 200, 255), QColor(220, 160, 255), QColor(255, 180, 90),  QColor(160, 255, 220),
      QColor(255, 130, 210), QColor(200, 200, 120), QColor(120, 160, 255), QColor(255, 255, 160),
      QColor(180, 255, 140), QColor(210, 210, 210), QColor(255, 200, 200)};
  return colors;
}

}  // namespace

void NoteGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const auto& colors = GroupColors();
  const size_t index = static_cast<size_t>(std::max(0, group_ - 1)) % colors.size();
  QPen pen(Qt::black);
  if (locked_) pen.setWidth(static_cast<int>(1.5 * ui_scale_ + 0.5));
  painter->setPen(pen);
  painter->setBrush(colors[index]);
  painter->drawRect(rect_.normalized());
}

}  // namespace internal
