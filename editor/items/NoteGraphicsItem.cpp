#include "editor/items/NoteGraphicsItem.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <array>
#include <cmath>
#include <cstdlib>

namespace internal {

namespace {

// Light colours for the first seven groups, so that the label stays readable, then strong ones.
const std::array<QColor, 15>& GroupColors() {
  static const std::array<QColor, 15> colors = {
      QColor("#baeaf8"), QColor("#f8e2ba"), QColor("#f8baba"), QColor("#cbf8ba"),
      QColor("#c8baf8"), QColor("#f8baee"), QColor("#f8f7ba"), QColor("#00f5d8"),
      QColor("#00bef5"), QColor("#f59e00"), QColor("#f20000"), QColor("#43f500"),
      QColor("#6161ff"), QColor("#f500cd"), QColor("#f2ee00")};
  return colors;
}

// Labels below this pixel size cannot be read anyway; they are clipped instead.
constexpr int kSmallestFontPx = 5;
constexpr int kLabelFlags = Qt::AlignLeft | Qt::AlignVCenter;

}  // namespace

QColor NoteGraphicsItem::GroupColor(int group) {
  // The remainder keeps the dividend's sign: group 0 takes entry 1, group -1 entry 2.
  return GroupColors()[std::abs((group - 1) % 15)];
}

QColor NoteGraphicsItem::DarkerShade(const QColor& c) {
  return QColor(static_cast<int>(c.red() * 0.715 + 0.5), static_cast<int>(c.green() * 0.782 + 0.5),
                static_cast<int>(c.blue() * 0.85887 + 0.5), 255);
}

QString NoteGraphicsItem::LabelText() const {
  QString text = QStringLiteral(" ") + QString::fromStdString(label_);
  if (in_triplet_) text += QStringLiteral(" %1/3").arg(triplet_index_ + 1);
  return text;
}

void NoteGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QColor color = GroupColor(group_);
  // Along the key axis only, reflected: dark at both long edges, the full colour on the
  // middle line of the row.
  QLinearGradient gradient(0, rect_.bottom(), 0, rect_.center().y());
  gradient.setSpread(QGradient::ReflectSpread);
  gradient.setColorAt(0, DarkerShade(color));
  gradient.setColorAt(1, color);
  if (locked_) {
    QPen pen;
    pen.setWidth(static_cast<int>(ui_scale_ * 1.5 + 0.5));
    pen.setColor(QColor("#000000"));
    painter->setPen(pen);
  } else {
    painter->setPen(QColor(Qt::black));
  }
  painter->setBrush(gradient);
  painter->drawRects(&rect_, 1);

  const QString text = LabelText();
  painter->setPen(QColor(Qt::black));
  if (time_vertical_) {
    PaintLabelAcrossTime(painter, text);
  } else {
    PaintLabelAlongTime(painter, text);
  }
}

void NoteGraphicsItem::PaintLabelAlongTime(QPainter* painter, const QString& text) const {
  QFont font;
  if (label_px_ == 0) {
    // Fitted once: the item never changes, so neither does the size its label takes.
    int size = std::max(kSmallestFontPx, static_cast<int>(std::abs(rect_.height()) - 2));
    font.setPixelSize(size);
    painter->setFont(font);
    const double width = painter->boundingRect(rect_, kLabelFlags, text).width();
    if (width > rect_.width() - 2) {
      size = std::max(kSmallestFontPx, static_cast<int>(size * ((rect_.width() - 2) / width)));
    }
    label_px_ = size;
  }
  font.setPixelSize(label_px_);
  painter->setFont(font);
  painter->drawText(rect_.translated(1, 0), kLabelFlags, text);
}

void NoteGraphicsItem::PaintLabelAcrossTime(QPainter* painter, const QString& text) const {
  // The view shows time upward; the label is turned back so that it reads left to right
  // across the key column, whatever the note's length.
  const double across = std::abs(rect_.height()) - 2;
  QFont font;
  if (label_px_ == 0) {
    int size = std::max(kSmallestFontPx, static_cast<int>(across * 0.75));
    font.setPixelSize(size);
    painter->setFont(font);
    double width = painter->boundingRect(rect_, kLabelFlags, text).width();
    if (width > across) {
      size = std::max(kSmallestFontPx, static_cast<int>(size * (across / width)));
      font.setPixelSize(size);
      painter->setFont(font);
    }
    width = painter->boundingRect(rect_, kLabelFlags, text).width();
    label_px_ = size;
    label_centring_ = (across - width) * 0.5;
  }
  font.setPixelSize(label_px_);
  painter->setFont(font);
  const double x = rect_.x(), y = rect_.y();
  const QTransform before = painter->transform();
  QTransform turned = before;
  turned.translate(x - 2, y - label_centring_);
  turned.scale(-1, 1);
  turned.rotate(270);
  turned.translate(-x, -y);
  painter->setTransform(turned);
  painter->drawText(rect_, kLabelFlags, text);
  painter->setTransform(before);
}

}  // namespace internal
