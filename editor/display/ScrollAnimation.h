#pragma once
// Moves the plots view along with playback while the playback line is off: animates a song
// time in seconds and centres the view on it at every step. No parent; the DisplayManager
// that it moves makes, stops and releases it, and never lets it outlive itself.
#include <QVariantAnimation>

class DisplayManager;

class ScrollAnimation : public QVariantAnimation {
 public:
  explicit ScrollAnimation(DisplayManager* display_manager);

 protected:
  void updateCurrentValue(const QVariant& value) override;

 private:
  DisplayManager* const display_manager_;
};
