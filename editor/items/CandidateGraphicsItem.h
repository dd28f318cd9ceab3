#pragma once
// One candidate note (a detection below the note threshold): a scaled copy of the candidate
// picture. Keeps the candidate's probability so that the threshold can show or hide it
// without a redraw. Owned by the plots scene.
#include <QGraphicsPixmapItem>

namespace internal {

class CandidateGraphicsItem : public QGraphicsPixmapItem {
 public:
  CandidateGraphicsItem(const QPixmap& pixmap, double probability)
      : QGraphicsPixmapItem(pixmap), probability_(probability) {}

  double probability_;
};

}  // namespace internal
