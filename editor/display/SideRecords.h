#pragma once
// The DisplayManager's two side scenes with their drawing state: plain records whose first
// member is the scene. Their item lists only register items; the scene owns them and,
// destroyed last, deletes what is still in it.
#include <QGraphicsPolygonItem>
#include <QGraphicsTextItem>
#include <QPolygonF>
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "editor/plots/PlotLayer.h"
#include "editor/scenes/SideScene.h"

class NoteNames;
class QGraphicsLineItem;
class QGraphicsRectItem;
namespace internal {
class BeatNumberGraphicsItem;
}

// The piano keyboard, keys along the scene's x axis (key 0 at the low end) on the plots'
// key-axis scale, y across the keys from 0 at the back (where black keys start) to depth_px_
// at the front. Its recursive mutex_ is taken after the display's; only the key-highlight
// expiry takes it alone.
// Member names (others seen for the same thing in brackets): depth_px_ (thickness_px_),
// highlight_serial_ (play_serial_, press_count_), key_pitch_px_ (key_px_), a0_centre_px_
// (a0_px_), key_highlight_items_ (highlight_items_), key_labels_ (label_items_).
struct KeyboardSide {
  // The six key outlines, in the order of key_shapes_.
  enum Shape { kBetween = 0, kBlackBelow, kBlackAbove, kBlack, kLowest, kHighest };

  explicit KeyboardSide(const NoteNames* note_names) : note_names_(note_names) {}
  ~KeyboardSide() { QObject::disconnect(&scene_, nullptr, nullptr, nullptr); }
  KeyboardSide(const KeyboardSide&) = delete;
  KeyboardSide& operator=(const KeyboardSide&) = delete;

  SideScene scene_;
  int margin_px_ = 100;
  int depth_px_ = 80;
  double ui_scale_ = 1.0;
  uint64_t highlight_serial_ = 0;
  double black_key_fraction_ = 0.7;
  bool has_geometry_ = false;
  double a0_centre_ = 0.0;
  double c8_centre_ = 0.0;
  double key_pitch_px_ = 0.0;
  double a0_centre_px_ = 0.0;
  std::array<QPolygonF, 6> key_shapes_;
  const NoteNames* note_names_;
  std::vector<QGraphicsPolygonItem*> key_items_;
  std::vector<QGraphicsPolygonItem*> key_highlight_items_;
  std::vector<QGraphicsTextItem*> key_labels_;
  std::recursive_mutex mutex_;
};

// The time ruler, time along the scene's x axis on the plots' scale. Touched only under the
// display's mutex. Ticks and labels exist only for the span around what the view shows
// (ticks_from_x_ .. ticks_to_x_), so a long song at a close zoom costs no more than a short
// one; the band and the measure numbers cover the whole song.
// Member names (others seen for the same thing in brackets): time_labels_ (label_items_),
// tick_lines_ (tick_items_), ruler_background_ (background_items_), measure_numbers_
// (measure_number_items_), active_ (enabled_).
struct TimelineSide {
  TimelineSide() = default;
  ~TimelineSide() {
    QObject::disconnect(&scene_, nullptr, nullptr, nullptr);
    for (QGraphicsTextItem* label : spare_labels_) delete label;
  }
  TimelineSide(const TimelineSide&) = delete;
  TimelineSide& operator=(const TimelineSide&) = delete;

  SideScene scene_;
  std::vector<QGraphicsTextItem*> time_labels_;
  // Labels taken off the ruler, out of its scene, with their texts: a text item costs far
  // more to make than to move, and a zoom step shows most of the same times again.
  std::vector<QGraphicsTextItem*> spare_labels_;
  std::vector<QString> spare_texts_;
  // Takes time_labels_ [from, to) off the ruler into the spares.
  void ParkLabels(size_t from, size_t to);
  // A spare label out of the scene, one showing `text` if there is one, else null.
  QGraphicsTextItem* TakeSpareLabel(const QString& text);
  std::vector<QGraphicsLineItem*> tick_lines_;
  std::vector<QGraphicsRectItem*> ruler_background_;
  std::vector<internal::BeatNumberGraphicsItem*> measure_numbers_;
  std::map<PlotLayer, bool> layer_visible_;
  bool active_ = false;
  double start_time_ = 0.0;
  double stop_time_ = 0.0;
  double ui_scale_ = 1.0;
  int length_px_ = 0;
  int margin_before_px_ = 0;
  int margin_after_px_ = 0;
  bool time_horizontal_ = true;
  double px_per_second_ = 0.0;
  double step_seconds_ = 0.0;  // 0: no ticks can be drawn
  double ticks_from_x_ = 0.0;
  double ticks_to_x_ = -1.0;  // below ticks_from_x_: no span drawn yet
  int64_t first_tick_step_ = 0;  // the step whose items open tick_lines_ and time_labels_
  // While a zoom moves the view back to its kept point: ticks drawn where the view was
  // would be thrown away at once.
  bool ticks_held_ = false;
};
