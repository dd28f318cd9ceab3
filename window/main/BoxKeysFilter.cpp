#include "window/main/BoxKeysFilter.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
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

bool IsPlainEscape(const QKeyEvent* key) { return IsPlain(key) && key->key() == Qt::Key_Escape; }

// The list inside a list box's popup, which has the keys while the popup is open.
bool IsPopupList(const QObject* object) {
  const auto* list = qobject_cast<const QAbstractItemView*>(object);
  return list && qobject_cast<const QComboBox*>(list->window()->parentWidget());
}

// Return, Enter, Tab and Shift+Tab (Backtab).
bool EndsEdit(const QKeyEvent* key) {
  if (key->key() == Qt::Key_Backtab) return true;
  return IsPlain(key) && (IsReturn(key) || key->key() == Qt::Key_Tab);
}

// The events a Return key sends, in their order.
void PressReturn(QObject* receiver) {
  for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress}) {
    QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &key);
  }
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

void BoxKeysFilter::WatchList(QComboBox* box) {
  box->installEventFilter(this);
  // The popup is a window of its own, made here if not yet there; its list has the keys.
  box->view()->installEventFilter(this);
  box->view()->window()->installEventFilter(this);
}

void BoxKeysFilter::ListClosed(QComboBox* box, const QWidget* popup) {
  // Unless the click that closed it gave the focus to another control.
  const QWidget* focus = QApplication::focusWidget();
  if (home_ && (!focus || focus == box || popup->isAncestorOf(focus))) home_->setFocus(Qt::OtherFocusReason);
}

bool BoxKeysFilter::eventFilter(QObject* watched, QEvent* event) {
  // However a list's popup closes (a choice, Escape, a click outside), the list is done with.
  if (event->type() == QEvent::Hide && watched->isWidgetType()) {
    auto* popup = static_cast<QWidget*>(watched);
    auto* box = qobject_cast<QComboBox*>(popup->parentWidget());
    if (box && popup->isWindow()) ListClosed(box, popup);
    return QObject::eventFilter(watched, event);
  }
  auto* spin_box = qobject_cast<QAbstractSpinBox*>(watched);
  // Only the closed list: an open one's popup has the keys, and its Escape closes it.
  auto* list_box = qobject_cast<QComboBox*>(watched);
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
    if (IsPlain(key) && IsReturn(key)) {
      event->accept();
      // An open list chooses its highlighted item as it sees this event.
      if (IsPopupList(watched)) return QObject::eventFilter(watched, event);
      return true;
    }
    // In an open list Escape is the popup's, which closes it and does nothing else.
    if (IsPlainEscape(key) && (spin_box || IsPopupList(watched) || (list_box && home_))) {
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress && IsPlainEscape(static_cast<QKeyEvent*>(event))) {
    if (spin_box) {
      DropEdit(spin_box);
      return true;
    }
    // A list has taken its choice already: Escape only leaves it, so that the arrows and
    // letters typed next are not choices in it.
    if (list_box && home_) {
      home_->setFocus(Qt::OtherFocusReason);
      return true;
    }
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
  if (event->type() == QEvent::KeyPress && IsPopupList(watched) && EndsEdit(static_cast<QKeyEvent*>(event))) {
    // Return and Enter have chosen the highlighted item already, and Tab chooses it as a
    // Return does; the list's closing then hands the keys home.
    if (!IsReturn(static_cast<QKeyEvent*>(event))) PressReturn(watched);
    return true;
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
