#include "editor/display/TimelineScale.h"

#include <algorithm>
#include <cmath>

double TimelineStepSeconds(double px_per_second, double target_px, double label_px) {
  // No step exists without a positive, finite scale; the ruler then shows its band only.
  if (!(px_per_second > 0.0) || !std::isfinite(px_per_second) || !(target_px > 0.0)) return 0.0;
  double step = 1.0;
  const double least = 0.75 * target_px;
  if (least > px_per_second) {
    // The smallest whole number of seconds from 2 up that gives at least `least` pixels.
    step = std::max(2.0, std::ceil(least / px_per_second));
    if (!std::isfinite(step)) return 0.0;
    // Rounding may leave the quotient one off; beyond 2^53 whole numbers no longer step by 1.
    if (step < 9e15) {
      while (step > 2.0 && (step - 1.0) * px_per_second >= least) step -= 1.0;
      while (step * px_per_second < least) step += 1.0;
    }
  } else if (px_per_second > target_px) {
    while (step * px_per_second > target_px) step *= 0.5;
    while (step < 1.0 && 0.5 * step * px_per_second < label_px) step *= 2.0;
  }
  return step;
}

QString TimelineTimeText(double seconds) {
  QString text = QString::number(seconds, 'f', 3);
  // Three decimals, trailing zeros dropped down to one decimal: 3.0, 3.5, 3.25, 3.125.
  for (int i = 0; i < 2; ++i) {
    if (text.endsWith(QLatin1Char('0'))) text.chop(1);
  }
  return text;
}
