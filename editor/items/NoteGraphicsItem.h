#pragma once
// One accepted note of the job: a rectangle over the note's key row from its start to its
// stop, filled with a gradient in its group's colour, outlined in black (thicker when locked)
// and labelled with its spelled pitch and its third of a triplet. Built once by the plots
// manager and never changed: any change of the note makes a new item. It keeps copies of the
// note's values, never a pointer, so an undo cannot leave it dangling. Owned by the plots
// scene; GUI thread only.
#include <QColor>
#include <QGraphicsItem>
#include <QRectF>
#include <string>

namespace internal {

class NoteGraphicsItem : public QGraphicsItem {
 public:
  // The rectangle in plots-scene coordinates, kept as given: its height is negative, because
  // scene y grows downward while keys grow upward.
  NoteGraphicsItem(const QRectF& rect, std::string label)
      : rect_(rect), label_(std::move(label)) {}
  ~NoteGraphicsItem() override = default;

  QRectF boundingRect() const override { return rect_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  // The fill colour of a group: groups 1..15 have their own, others wrap around.
  static QColor GroupColor(int group);
  // The darker shade along the row's edges.
  static QColor DarkerShade(const QColor& color);
  // " name", and " k/3" after it for a note in a triplet.
  QString LabelText() const;

  QRectF rect_;
  std::string label_;
  bool time_vertical_ = false;
  int key_ = 0;
  double start_time_ = 0.0;
  double probability_ = 0.0;
  bool in_triplet_ = false;
  bool locked_ = false;
  int group_ = 1;
  int triplet_index_ = -1;
  double ui_scale_ = 1.0;

 private:
  // The label's fitted font size (0 until the first paint) and, across time, its centring
  // offset: measured once, as nothing they depend on ever changes.
  mutable int label_px_ = 0;
  mutable double label_centring_ = 0.0;

  void PaintLabelAlongTime(QPainter* painter, const QString& text) const;
  void PaintLabelAcrossTime(QPainter* painter, const QString& text) const;
};

}  // namespace internal
