#pragma once
// The look of a beat's round head and its measure/beat label, shared by the beat markers of
// the plots and the measure numbers of the time ruler. Sizes, numbers and colours are fixed
// when the record is made; painting only recentres the gradient.
//
// Other names seen for the same record and its parts: MeasureLabel (the record),
// measure_label_ (the item member), diameter_ (marker_width), text_width_ / head length
// (badge_length), text_height_ / head thickness (badge_thickness), text_flags_
// (text_alignment), color_ (base_color), Paint / DrawBadge (DrawHeadAndLabel), DrawCircle
// (DrawHead), DrawLabelText (DrawLabel).
#include <QColor>
#include <QRadialGradient>
#include <QRectF>
#include <QString>

class BeatsAnalyzer;
class QPainter;
struct Beat;

struct BeatMarkerStyle {
  // `beat` may be null (the marker that closes the last measure); the analyzer is read only
  // here and may be null only together with the beat.
  BeatMarkerStyle(const Beat* beat, const BeatsAnalyzer* analyzer, bool time_vertical,
                  double scale, int measure_display_offset);

  // Paints the head at the item origin and, in it, the measure number on downbeats followed,
  // when asked, by "." and the beat number (12.1, 3). Returns the head's extent along the
  // marker line: the thickness with time horizontal, the length with time vertical.
  int DrawHeadAndLabel(bool with_beat_number, QPainter* painter);
  // Fills the ellipse in `rect` with the gradient, recentred on the rectangle, without outline.
  void DrawHead(const QRectF& rect, QPainter* painter, QRadialGradient& gradient) const;
  // Draws `text` in `horizontal` with time horizontal; with time vertical, in a box the size of
  // `horizontal` centred on `vertical`, mirrored and turned so that it reads upright once the
  // view has turned the scene.
  void DrawLabel(const QString& text, const QRectF& horizontal, const QRectF& vertical,
                 int flags, QPainter* painter) const;

  double scale;
  int marker_width;     // diameter of the gradient's circle; the gradient radius is half of it
  int badge_length;     // extent of the head along the time axis (on screen: its width)
  int badge_thickness;  // extent of the head along the marker line
  int text_alignment = 132;  // Qt::AlignCenter
  int measure_number = 0;    // measure index + 1 + display offset; 0 without a beat
  int beat_number = 1;       // 1 for a downbeat and for the closing marker
  bool vertical;
  QRadialGradient gradient;
  QColor base_color;
  QColor light_color;
  QColor text_color = Qt::black;
};

// A whole number of pixels at the UI scale: n px at scale 1 become (int)(n * scale + 0.5).
inline int ScaledPx(double scale, double n) { return static_cast<int>(n * scale + 0.5); }

// Zoomed out, markers `spacing_px` apart would run into one another: only every k-th is
// drawn, k the smallest power of two that puts `needed_px` between those drawn (1 when they
// already have the room, or when there is no spacing to speak of).
inline int ThinningStep(double spacing_px, double needed_px) {
  if (!(spacing_px > 0.0) || !(spacing_px < needed_px)) return 1;
  int k = 1;
  while (k < (1 << 20) && k * spacing_px < needed_px) k *= 2;
  return k;
}
