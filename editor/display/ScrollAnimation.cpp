/*
 * Hands each song time that Qt interpolates to the display manager.
 */
#include "editor/display/ScrollAnimation.h"

#include "editor/display/DisplayManager.h"

ScrollAnimation::ScrollAnimation(DisplayManager* display_manager)
    : QVariantAnimation(nullptr), display_manager_(display_manager) {}

void ScrollAnimation::updateCurrentValue(const QVariant& value) {
  // A value that cannot convert to double arrives as 0.0 seconds.
  display_manager_->CenterOnTime(value.toDouble());
}
