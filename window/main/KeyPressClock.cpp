#include "window/main/KeyPressClock.h"

#include <QEvent>
#include <QKeyEvent>

#include "editor/playback/PositionReport.h"

namespace {

// A key seen this long ago is not the one being handled (the tap came from a click).
constexpr int64_t kSameKeyNs = 250'000'000;
// A key older than this was not pressed on the steady clock.
constexpr uint32_t kLongestDelayMs = 1000;

}  // namespace

double KeyPressClock::SecondsSincePress() const {
  const int64_t now_ns = SteadyNowNs();
  if (seen_ns_ < 0 || now_ns - seen_ns_ > kSameKeyNs) return 0.0;
  // The window system's milliseconds wrap at 32 bits.
  const uint32_t now_ms = static_cast<uint32_t>(now_ns / 1'000'000);
  const uint32_t delay_ms = now_ms - static_cast<uint32_t>(pressed_ms_);
  return delay_ms <= kLongestDelayMs ? delay_ms / 1000.0 : 0.0;
}

bool KeyPressClock::eventFilter(QObject* watched, QEvent* event) {
  // A shortcut sees its key first as the override offered to the focused widget.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!key->isAutoRepeat()) {
      pressed_ms_ = key->timestamp();
      seen_ns_ = SteadyNowNs();
    }
  }
  return QObject::eventFilter(watched, event);
}
