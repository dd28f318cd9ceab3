#pragma once
// One beat of the job on the plots: from the top of the key axis down, the round head with
// the measure and beat number (12.1, 2, 3 ...), badges for a tempo, key or time signature
// that starts at the beat, then the beat line to the bottom; thin grey ticks split the way to
// the next beat into grid steps. The marker that closes the last measure shows the line only.
// Placed at the beat's scene x and y 0; owned by the plots scene. It keeps no pointer to its
// beat or the beat model: everything it shows is copied when it is made.
//
// Other names seen for the same members: measure_label_ (style_), label_radius_
// (badge_radius_), spacing_px_ / interval_width_px_ (beat_width_), subdivision_px_ /
// tick_spacing_px_ (subdivision_spacing_), subdivisions_ (subdivision_count_), key_name_
// (key_text_), *_changed_ (show_*), is_end_ (closing_marker_), SetSpacing (SetIntervalWidth).
#include <QGraphicsItem>
#include <QString>

#include "editor/items/BeatMarkerStyle.h"

class BeatsAnalyzer;
struct Beat;

namespace internal {

class BeatGraphicsItem : public QGraphicsItem {
 public:
  // `beat` null makes the closing marker; `analyzer` is read only during construction.
  BeatGraphicsItem(int height, bool time_vertical, const Beat* beat, int subdivision_count,
                   double pixels_per_second, double scale, const BeatsAnalyzer* analyzer,
                   int measure_display_offset);

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  // The width to the next beat in whole pixels, and the tick spacing for `subdivision_count`.
  void SetIntervalWidth(double pixels_per_second, int subdivision_count, const Beat* beat,
                        const BeatsAnalyzer* analyzer);

  BeatMarkerStyle style_;
  double ui_scale_;
  int height_;
  int badge_radius_;
  bool time_vertical_;
  int subdivision_count_;
  double subdivision_spacing_ = 0.0;
  int beat_width_ = 0;
  int tempo_ = -1;
  QString key_text_;
  int time_signature_top_ = 0;
  int time_signature_bottom_ = 0;
  bool show_time_signature_ = false;
  bool show_key_ = false;
  bool show_tempo_ = false;
  bool closing_marker_ = false;
  // Zoomed out, markers too close to read are thinned: without head (and badges), or without
  // anything; grid ticks closer than a few pixels are left out.
  bool show_head_ = true;
  bool show_line_ = true;

 private:
  // Fills one badge ellipse with the head's gradient, recentred on it.
  void FillBadge(const QRectF& ellipse, QPainter* painter);
};

}  // namespace internal
