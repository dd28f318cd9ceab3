#include "window/main/BoxKeysFilter.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

namespace {

bool IsShortcutOf(const QAction* action, const QKeyEvent* key) {
  const QKeySequence pressed(key->key() | static_cast<int>(key->modifiers()));
  for (const QKeySequence& shortcut : action->shortcuts()) {
    if (shortcut.matches(pressed) == QKeySequence::ExactMatch) return true;
  }
  return false;
}

bool IsPlain(const QKeyEvent* key) { return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier; }

bool IsReturn(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// Return, Enter, Tab and Shift+Tab (Backtab).
bool EndsEdit(const QKeyEvent* key) {
  if (key->key() == Qt::Key_Backtab) return true;
  return IsPlain(key) && (IsReturn(key) || key->key() == Qt::Key_Tab);
}

}  // namespace

bool BoxKeysFilter::IsWindowKey(const QKeyEvent* key) const {
  for (const QAction* action : window_keys_) {
    if (IsShortcutOf(action, key)) return true;
  }
  return false;
}

void BoxKeysFilter::DropEdit(QAbstractSpinBox* box) {
  // A box that takes each typed digit at once (the playback offset) has taken the typing
  // already: it goes back to its value at the focus. The others have taken nothing yet and
  // show their value again, which the document holds (an undo meanwhile included).
  const QVariant value = box == focused_box_ && box->keyboardTracking() ? value_at_focus_ : box->property("value");
  if (value.isValid()) box->setProperty("value", value);
  if (home_) home_->setFocus(Qt::OtherFocusReason);
}

bool BoxKeysFilter::eventFilter(QObject* watched, QEvent* event) {
  auto* spin_box = qobject_cast<QAbstractSpinBox*>(watched);
  if (event->type() == QEvent::FocusIn && spin_box) {
    focused_box_ = spin_box;
    value_at_focus_ = spin_box->property("value");
  }
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Not taking the override leaves the key to the window's shortcut.
    if (IsWindowKey(key)) {
      event->ignore();
      return true;
    }
    // Taking it keeps the key with the box, whatever shortcut it also is.
    if (IsPlain(key) && (IsReturn(key) || (spin_box && key->key() == Qt::Key_Escape))) {
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress && spin_box && IsPlain(static_cast<QKeyEvent*>(event)) &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    DropEdit(spin_box);
    return true;
  }
  // A click on a spin box's arrows is a whole edit too, not the start of typing: the next
  // single key is a command, not text for the box (a stray `1` landed in the time signature).
  if (event->type() == QEvent::MouseButtonRelease && home_ && !delivering_) {
    auto* box = qobject_cast<QAbstractSpinBox*>(watched);
    const QLineEdit* text = box ? box->findChild<QLineEdit*>() : nullptr;
    const QPoint at = static_cast<QMouseEvent*>(event)->pos();
    if (text && box->rect().contains(at) && !text->geometry().contains(at)) {
      // After the box has seen the release, which ends its stepping.
      delivering_ = true;
      QCoreApplication::sendEvent(box, event);
      delivering_ = false;
      home_->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress && home_ && EndsEdit(static_cast<QKeyEvent*>(event))) {
    // The typed value first, as the box takes it on Return; the focus change then finds
    // nothing left to take.
    if (auto* box = qobject_cast<QAbstractSpinBox*>(watched)) box->interpretText();
    home_->setFocus(Qt::OtherFocusReason);
    return true;
  }
  return QObject::eventFilter(watched, event);
}
