#pragma once
// Rectangles in the editor's key-and-time plane that select notes by key and start time.
// Plain values with public members, copied freely; no locking.
#include <vector>

#include <QMetaType>

struct SpectrogramArea {
  bool whole = true;  // the whole plane; the bounds are then ignored
  double key_low = 0.0;
  double key_high = 0.0;
  double start = 0.0;  // seconds
  double stop = 0.0;   // seconds

  SpectrogramArea() = default;
  SpectrogramArea(double key_low, double key_high, double start, double stop)
      : whole(false), key_low(key_low), key_high(key_high), start(start), stop(stop) {}

  // Bounds are inclusive; a NaN bound contains nothing.
  bool Contains(int key, double time) const;
};

// A union of rectangles with their bounding rectangle. The editor edits `areas` directly
// while a selection box is dragged and then calls RecomputeBounds.
struct SpectrogramAreaList {
  std::vector<SpectrogramArea> areas;
  SpectrogramArea bounds;

  void Add(const SpectrogramArea& area);
  SpectrogramArea Bounds() const { return bounds; }
  bool Contains(int key, double time) const;
  void RecomputeBounds();
};

Q_DECLARE_METATYPE(SpectrogramArea)
