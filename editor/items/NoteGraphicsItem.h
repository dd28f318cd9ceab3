#pragma once
// One note of the job: a rectangle over the note's key row from its start to its stop, filled
// in its group's colour and labelled with its spelled pitch. The rectangle may have a negative
// height (key rows are measured upward). Owned by the plots scene; holds no pointer to the
// note, so undo can never leave it dangling.
#include <QGraphicsItem>
#include <QRectF>
#include <string>

namespace internal {

class NoteGraphicsItem : public QGraphicsItem {
 public:
  NoteGraphicsItem() = default;

  QRectF boundingRect() const override { return rect_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  QRectF rect_;
  std::string label_;
  bool time_vertical_ = false;
  bool in_triplet_ = false;
  bool locked_ = false;
  int group_ = 1;
  int triplet_index_ = -1;
  int key_ = 0;
  double start_time_ = 0.0;
  double probability_ = 0.0;
  double ui_scale_ = 1.0;
};

}  // namespace internal
