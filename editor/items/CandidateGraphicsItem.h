#pragma once
// One candidate note (a detection below the note threshold): a scaled copy of the candidate
// picture. Keeps the candidate's probability so that the candidate threshold can show or hide
// it without a redraw. Owned by the plots scene; GUI thread only.
#include <QGraphicsPixmapItem>

namespace internal {

class CandidateGraphicsItem : public QGraphicsPixmapItem {
 public:
  CandidateGraphicsItem(const QPixmap& pixmap, float probability)
      : QGraphicsPixmapItem(pixmap), probability_(probability) {}
  ~CandidateGraphicsItem() override = default;

  float probability_;
};

}  // namespace internal
