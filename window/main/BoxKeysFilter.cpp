#include "window/main/BoxKeysFilter.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>

namespace {

bool IsShortcutOf(const QAction* action, const QKeyEvent* key) {
  const QKeySequence pressed(key->key() | static_cast<int>(key->modifiers()));
  for (const QKeySequence& shortcut : action->shortcuts()) {
    if (shortcut.matches(pressed) == QKeySequence::ExactMatch) return true;
  }
  return false;
}

}  // namespace

bool BoxKeysFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Not taking the override leaves the key to the window's shortcut.
    if (IsShortcutOf(undo_, key) || IsShortcutOf(redo_, key)) {
      event->ignore();
      return true;
    }
    // Taking it keeps the key with the box, whatever shortcut it also is.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      event->accept();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
