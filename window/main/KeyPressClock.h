#pragma once
// How long ago the key being handled was pressed. A busy machine hands a key to the window
// late, and a tap read then would lie late in the song by as much: the key event's own time
// (the window system's clock in milliseconds, which on X and Wayland is the steady clock the
// program reads too) tells how late. Installed on the application, it notes each key press.
#include <QObject>
#include <cstdint>

class KeyPressClock : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Seconds since the key now being handled was pressed: 0 when no key is being handled
  // (a click), or when its time cannot be told (another clock, or more than a second ago).
  double SecondsSincePress() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The last key press: its event time, and when the program saw it (steady clock, ns).
  unsigned long pressed_ms_ = 0;
  int64_t seen_ns_ = -1;
};
