#pragma once
// The time ruler's scale: the step between its labelled ticks and the text of a label.
#include <QString>

// Seconds between labelled ticks for a ruler of `px_per_second`, aiming at `target_px` between
// them: 1 s; a whole number of seconds from 2 up when 1 s would give less than three quarters
// of the target; halved (0.5, 0.25 ...) while a step is wider than the target, but never so
// far that its labels, half a step apart, come closer than `label_px` (the room one label
// needs), for they would run together. 0 when no step exists (a scale of 0 or less, or not
// finite).
double TimelineStepSeconds(double px_per_second, double target_px, double label_px = 0.0);

// A time in seconds with three decimals less trailing zeros, at least one decimal kept:
// 3.0, 3.5, 3.25, 3.125.
QString TimelineTimeText(double seconds);
